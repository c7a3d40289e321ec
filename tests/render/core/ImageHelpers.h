#pragma once

#include "render/core/RwError.h"
#include "render/core/RwImage.h"

#include <cstdint>
#include <vector>

namespace RenderTest {

// An allocated image; 32-bit pixels are given as red, green, blue, alpha
// bytes row by row, indexed ones as one index byte per pixel.
RwImage* MakeImage(int32_t width, int32_t height, int32_t depth, const std::vector<uint8_t>& pixels = {});
// The pixels row by row without the stride's padding.
std::vector<uint8_t> PixelBytes(const RwImage* image);
// The pending engine error, which is reset.
RwError TakeError();

}  // namespace RenderTest

// Palette entries compare byte by byte (found by argument lookup in tests).
inline bool operator==(const RwRGBA& a, const RwRGBA& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}
