#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace EGUIX {

// Conversions between the GUI's text forms: UTF-8 (what is stored), 16-bit
// characters (what wide fonts draw) and Latin-1 (what scripts give). Only
// characters up to 0x7FF survive a round trip through UTF-8 here: longer
// encodings are not written, and decoding stops at a character it cannot read.

// The character at `text`, advancing `text` past it; 0 at the end, for a bad
// lead byte and for a missing or bad continuation byte.
uint16_t DecodeUtf8Char(const char*& text);
// Decodes until the text ends, a character decodes to 0, or size - 1
// characters are written; always terminates a buffer of size > 0. Answers
// the number of characters written.
size_t Utf8ToWide(const char* text, uint16_t* buffer, size_t size);
// Encodes until the text ends or the next character would not fit with the
// terminator; characters above 0x7FF are skipped. Always terminates a buffer
// of size > 0. Answers the number of bytes written.
size_t WideToUtf8(const uint16_t* text, char* buffer, size_t size);
// Bytes above 127 become two bytes; null gives an empty text.
std::string Latin1ToUtf8(const char* text);
// Characters from 256 upward are dropped; decoding stops as Utf8ToWide does.
std::string Utf8ToLatin1(const char* text);

}  // namespace EGUIX
