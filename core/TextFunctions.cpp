/*
 * Copies, joins, compares and formats byte texts, with writes kept within a stated buffer size.
 * BoundedLength measures for the copying and appending functions, so the search for a terminator
 * stops at their limit. The append functions find the end of the text and hand the remaining space
 * to the plain copy or format function. StrDup and StrAlloc allocate with new[], which Free
 * matches with delete[].
 */
#include "core/TextFunctions.h"

#include <cstdio>
#include <cstring>

namespace QN {

namespace {

size_t BoundedLength(const char* text, size_t maxCount) {
    size_t length = 0;
    while (length < maxCount && text[length] != '\0')
        ++length;
    return length;
}

}  // namespace

void StrCopy(char* dst, size_t size, const char* src, size_t maxCount) {
    if (!dst || size == 0)
        return;
    if (!src) {
        dst[0] = '\0';
        return;
    }
    // size - 1 keeps a byte for the terminator and cannot wrap, as size 0 has returned above.
    const size_t limit = maxCount < size - 1 ? maxCount : size - 1;
    const size_t length = BoundedLength(src, limit);
    // memmove lets src and dst overlap, as when a text is shifted within its own buffer.
    std::memmove(dst, src, length);
    dst[length] = '\0';
}

void StrAppend(char* dst, size_t size, const char* src, size_t maxCount) {
    if (!dst || size == 0)
        return;
    const size_t used = BoundedLength(dst, size);
    if (used >= size)
        return;  // not terminated inside the buffer
    // At least one byte is left here. With size 8 and "abc" in dst, StrCopy gets 5 bytes and adds
    // up to 4 characters.
    StrCopy(dst + used, size - used, src, maxCount);
}

char* StrDup(const char* src, size_t maxLength) {
    if (!src)
        return nullptr;
    const size_t length = BoundedLength(src, maxLength);
    char* copy = new char[length + 1];
    std::memcpy(copy, src, length);
    copy[length] = '\0';
    return copy;
}

char* StrAlloc(size_t size) {
    if (size == 0)
        size = 1;
    char* buffer = new char[size];
    buffer[0] = '\0';
    buffer[size - 1] = '\0';
    return buffer;
}

void Free(char* text) {
    delete[] text;
}

bool StrEqualNoCase(const char* a, const char* b) {
    if (!a || !b)
        return a == b;
    for (; *a && *b; ++a, ++b) {
        if (ToLowerAscii(*a) != ToLowerAscii(*b))
            return false;
    }
    // At least one text has ended, and they are equal only if both have: "ab" against "abc"
    // compares 0 with "c".
    return *a == *b;
}

void StrToLower(char* text) {
    if (!text)
        return;
    for (; *text; ++text)
        *text = ToLowerAscii(*text);
}

void StrReplaceChar(char* text, char from, char to) {
    if (!text)
        return;
    // The step to the next byte follows the replacement, so even with `to` 0 the loop runs on to
    // the original terminator.
    for (; *text; ++text) {
        if (*text == from)
            *text = to;
    }
}

void StrFormat(char* dst, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    StrFormatV(dst, size, format, args);
    va_end(args);
}

void StrFormatV(char* dst, size_t size, const char* format, va_list args) {
    if (!dst || size == 0)
        return;
    if (!format) {
        dst[0] = '\0';
        return;
    }
    std::vsnprintf(dst, size, format, args);
}

void StrAppendFormatV(char* dst, size_t size, const char* format, va_list args) {
    if (!dst || size == 0)
        return;
    const size_t used = BoundedLength(dst, size);
    if (used >= size)
        return;
    StrFormatV(dst + used, size - used, format, args);
}

}  // namespace QN
