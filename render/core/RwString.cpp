/*
 * Fills the engine's table of text functions and implements those whose handling of case, null and
 * the terminator must not depend on the C library or its locale. The remaining entries are small
 * wrappers around the standard library, which give each table slot a function with exactly the
 * expected signature. RwEngineSetStringFunctions needs a current engine instance; the other public
 * functions work without one.
 */
#include "render/core/RwString.h"

#include "render/core/RwEngine.h"

#include <cstdio>
#include <cstring>

namespace {

// The platform runtime's functions, behind signatures of our own.
int Format(char* buffer, const char* format, ...) {
    // Writes without a size limit, so buffer must hold the whole formatted text and its
    // terminator.
    va_list arguments;
    va_start(arguments, format);
    int result = std::vsprintf(buffer, format, arguments);
    va_end(arguments);
    return result;
}

int FormatList(char* buffer, const char* format, va_list arguments) {
    return std::vsprintf(buffer, format, arguments);
}

char* Copy(char* destination, const char* source) {
    return std::strcpy(destination, source);
}

// Leaves destination without a terminator when source has count or more characters; the caller
// must then add one.
char* CopyAtMost(char* destination, const char* source, size_t count) {
    return std::strncpy(destination, source, count);
}

char* Append(char* destination, const char* source) {
    return std::strcat(destination, source);
}

// count limits the characters taken from source; the terminator comes on top, so destination needs
// room for its present text, count and one more byte.
char* AppendAtMost(char* destination, const char* source, size_t count) {
    return std::strncat(destination, source, count);
}

char* FindText(const char* text, const char* wanted) {
    return const_cast<char*>(std::strstr(text, wanted));
}

int Compare(const char* a, const char* b) {
    return std::strcmp(a, b);
}

int CompareAtMost(const char* a, const char* b, size_t count) {
    return std::strncmp(a, b, count);
}

size_t Length(const char* text) {
    return std::strlen(text);
}

// Writes terminators into text and keeps its place in state shared by all users of strtok, so two
// texts cannot be split in alternation. A null text continues the previous one.
char* Token(char* text, const char* separators) {
    return std::strtok(text, separators);
}

int Scan(const char* text, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int result = std::vsscanf(text, format, arguments);
    va_end(arguments);
    return result;
}

// A-Z folded to a-z; every other byte unchanged.
unsigned char FoldCase(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

}  // namespace

RwBool RwEngineSetStringFunctions() {
    // The entries are matched by position with the fields of RwStringFunctions. Several neighbours
    // share a signature, such as findLastChar and findChar, so swapping them would still compile.
    g_rwEngineInstance->stringFunctions = RwStringFunctions{
        Format, FormatList, Copy, CopyAtMost, Append, AppendAtMost, RwStringFindLastChar, RwStringFindChar,
        FindText, Compare, CompareAtMost, RwStringCompareNoCase, Length, RwStringToUpper, RwStringToLower,
        Token, Scan};
    return 1;
}

char* RwStringFindChar(const char* text, int character) {
    // Narrowed to char so that a value such as 0xE9 matches its byte even where char is signed.
    const char wanted = static_cast<char>(character);
    for (const char* p = text;; ++p) {
        // Tested before the end of the text, which is what lets a search for 0 return the
        // terminator.
        if (*p == wanted)
            return const_cast<char*>(p);
        if (*p == '\0')
            return nullptr;
    }
}

// Walks the whole text and keeps the latest match: for '/' in "a/b/c" the result points at index
// 3.
char* RwStringFindLastChar(const char* text, int character) {
    const char wanted = static_cast<char>(character);
    const char* found = nullptr;
    for (const char* p = text;; ++p) {
        if (*p == wanted)
            found = p;
        if (*p == '\0')
            return const_cast<char*>(found);
    }
}

int RwStringCompareNoCase(const char* a, const char* b) {
    // A null text counts as equal to anything, so a caller that must tell null apart has to test
    // for it first.
    if (!a || !b)
        return 0;
    for (;; ++a, ++b) {
        const unsigned char fa = FoldCase(static_cast<unsigned char>(*a));
        const unsigned char fb = FoldCase(static_cast<unsigned char>(*b));
        // "B" against "a" gives 98 - 97 = 1. Bytes from 0x80 up turn negative here, so 0xE9 counts
        // as -23 and sorts before the ASCII letters.
        if (fa != fb)
            return static_cast<int8_t>(fa) - static_cast<int8_t>(fb);
        if (fa == '\0')
            return 0;
    }
}

// Only the 26 ASCII letters are shifted, so the length stays the same and bytes of multi-byte
// characters are untouched. The text must be writable.
char* RwStringToUpper(char* text) {
    if (!text)
        return text;
    for (char* p = text; *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - ('a' - 'A'));
    return text;
}

char* RwStringToLower(char* text) {
    if (!text)
        return text;
    for (char* p = text; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p + ('a' - 'A'));
    return text;
}

// Looks at two characters at most. An empty path is not absolute, and path[1] is read only after a
// letter, so the terminator is never passed. "C:name" counts as absolute, while "/name" does not.
RwBool RwFileNameIsAbsolute(const char* path) {
    const unsigned char first = static_cast<unsigned char>(path[0]);
    if (first == '\\')
        return 1;
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    return letter && path[1] == ':';
}
