#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Framework {

// A cursor image of the program's own resources, a small text file:
//
//   cursor <width> <height> <hot x> <hot y>
//   <height rows of <width> characters: '.' clear, 'X' black, 'O' white>
//
// Width a multiple of 8 from 8 to 64, height 1 to 64, the hot spot inside the
// image. Lines end in "\n" or "\r\n"; lines starting with '#' are skipped.
// The masks are the system's: rows of width / 8 bytes, top row first, the
// leftmost pixel in the high bit; AND 1 marks a clear pixel, XOR 1 a white one.
struct CCursorImage {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<uint8_t> andMask;
    std::vector<uint8_t> xorMask;
};

// False (and `image` untouched) for anything that is not such a file.
bool ReadCursorImage(const char* bytes, size_t size, CCursorImage& image);

}  // namespace Framework
