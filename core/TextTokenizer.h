#pragma once

#include <cstddef>
#include <cstdint>

namespace EGUIX {

// Cuts a text into words for drawing. Separators are blank, tab, line feed
// and carriage return. A token is the next run of other characters, at most
// 199 of them (a longer run goes on in the next token); leading separators
// are skipped, and when a line feed is among them the token is the line-break
// word "@cr" and reading resumes just past that line feed.

// Token buffers hold this many characters with the terminator.
inline constexpr size_t TextTokenSize = 200;

struct CTextTokenizerA {
    const char* position = nullptr;
};

struct CTextTokenizerW {
    const uint16_t* position = nullptr;
};

// The next token into `buffer` (terminated; `size` 2 or more, at most
// TextTokenSize used); false at the end of the text.
bool GetNextTextTokenA(CTextTokenizerA& tokenizer, char* buffer, size_t size);
bool GetNextTextTokenW(CTextTokenizerW& tokenizer, uint16_t* buffer, size_t size);

}  // namespace EGUIX
