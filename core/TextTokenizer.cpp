/*
 * Splits a text into words and line breaks, one per call, with one template for byte and 16-bit
 * characters. The tokenizer's position is the only state: a successful call stores where the next
 * one resumes, and at the end it rests on the terminator, so further calls return false too.
 */
#include "core/TextTokenizer.h"

namespace EGUIX {

namespace {

bool IsSeparator(uint32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

template <class Char>
bool NextToken(const Char*& position, Char* buffer, size_t size) {
    if (!position || !buffer || size < 2)
        return false;
    const Char* p = position;
    while (*p && IsSeparator(*p)) {
        // Each line feed ends a call, so "a", two line feeds and "b" give "a", "@cr", "@cr", "b".
        if (*p == '\n') {
            position = p + 1;
            const char lineBreak[] = "@cr";
            size_t i = 0;
            for (; lineBreak[i] && i + 1 < size; ++i)
                buffer[i] = Char(lineBreak[i]);
            buffer[i] = 0;
            return true;
        }
        ++p;
    }
    if (!*p) {
        position = p;
        return false;
    }
    // At least 1, as size is 2 or more, so a word always moves the position on. With size 200, a
    // run of 250 characters gives 199 and then 51.
    const size_t limit = (size < TextTokenSize ? size : TextTokenSize) - 1;
    size_t count = 0;
    while (*p && !IsSeparator(*p) && count < limit)
        buffer[count++] = *p++;
    buffer[count] = 0;
    position = p;
    return true;
}

}  // namespace

bool GetNextTextTokenA(CTextTokenizerA& tokenizer, char* buffer, size_t size) {
    return NextToken(tokenizer.position, buffer, size);
}

bool GetNextTextTokenW(CTextTokenizerW& tokenizer, uint16_t* buffer, size_t size) {
    return NextToken(tokenizer.position, buffer, size);
}

}  // namespace EGUIX
