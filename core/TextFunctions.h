#pragma once

#include <cstdarg>
#include <cstddef>

// Functions on null-terminated byte texts. Every function that writes into a
// caller's buffer takes the buffer's size in bytes, always leaves a terminated
// text that fits (it truncates), and does nothing for a null buffer or a size
// of 0. Characters are bytes; lower case means ASCII A-Z only.
namespace QN {

// The character in lower case when it is an ASCII capital; any other byte as it is.
constexpr char ToLowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The "unlimited" max count.
inline constexpr size_t AllChars = static_cast<size_t>(-1);

// Copies at most min(size - 1, maxCount) characters of src; null src gives "".
void StrCopy(char* dst, size_t size, const char* src, size_t maxCount = AllChars);
// Appends like StrCopy behind the text in dst; nothing when dst already fills the size.
void StrAppend(char* dst, size_t size, const char* src, size_t maxCount = AllChars);
// A heap copy of at most maxLength characters, freed with Free; null for null.
char* StrDup(const char* src, size_t maxLength = AllChars);
// A heap buffer of `size` bytes (at least 1) whose first and last bytes are 0; freed with Free.
char* StrAlloc(size_t size);
// Frees a text from StrDup or StrAlloc; null is allowed.
void Free(char* text);
// Lower-cases ASCII letters in place; null is allowed.
void StrToLower(char* text);
// True when both texts are equal without regard to ASCII case; null equals only null.
bool StrEqualNoCase(const char* a, const char* b);
// Replaces every byte equal to `from` by `to`; null is allowed.
void StrReplaceChar(char* text, char from, char to);
// printf-style formatting into dst; a null format gives "".
void StrFormat(char* dst, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void StrFormatV(char* dst, size_t size, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
// Formats behind the text in dst; nothing when dst already fills the size.
void StrAppendFormatV(char* dst, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

}  // namespace QN
