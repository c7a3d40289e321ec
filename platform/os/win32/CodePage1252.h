#pragma once

#include <cstdint>

// Windows-1252, the code page of the game's texts, against Unicode code points.
namespace Win32 {

// The code point of a byte; '?' for the five bytes the code page leaves empty.
uint32_t UnicodeFromCp1252(unsigned char byte);

// The byte of a code point; '?' when the code page has none.
char Cp1252FromUnicode(uint32_t code);

}  // namespace Win32
