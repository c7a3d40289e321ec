#pragma once

// The water's sample pictures: the frames of the rippling surface, the ice
// and its detail. Included by TextureSources.h, after Picture and its helpers.
#include "tools/qntexture/TextureSources.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace QNTexture {

// Blue-grey ripples, frame `frame` of 16 (the pattern moves a sixteenth of
// its period a frame, so the loop is seamless).
inline Picture Ripple(uint32_t size, uint32_t frame) {
    Picture p = Blank(size, size);
    const double phase = 2.0 * 3.14159265358979 * (frame % 16) / 16.0;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const double u = 2.0 * 3.14159265358979 * x / size, v = 2.0 * 3.14159265358979 * y / size;
            const double wave = (std::sin(2 * u + phase) + std::sin(3 * v - phase) + std::sin(u + v + 2 * phase)) / 3;
            const uint32_t level = uint32_t(190 + 40 * wave);
            Put(p, x, y, level * 3 / 4, level * 7 / 8, level);
        }
    return p;
}

// Pale blue ice with darker cracks along a few diagonals.
inline Picture Ice(uint32_t size) {
    Picture p = Noise(size, size, 7);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            uint8_t* at = p.At(x, y);
            const uint32_t grain = at[0] / 8;
            const bool crack = (x + 2 * y) % (size / 2 ? size / 2 : 1) == 0 || (3 * x + size - y) % size == 0;
            const uint32_t base = crack ? 150 : 215;
            Put(p, x, y, base - 20 + grain, base + grain / 2, base + 25);
        }
    return p;
}

// Grey detail around the middle (128), to be modulated twice over the ice.
inline Picture IceDetail(uint32_t size) {
    Picture p = Noise(size, size, 11);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const uint32_t level = 112 + p.At(x, y)[1] / 8;
            Put(p, x, y, level, level, level);
        }
    return p;
}

// "ripple<n>", "ice" or "icedetail"; empty for another name.
inline Picture WaterSource(const std::string& name, uint32_t size, uint32_t) {
    if (name.rfind("ripple", 0) == 0 && name.size() > 6 && name.size() <= 8 &&
        name.find_first_not_of("0123456789", 6) == std::string::npos)
        return Ripple(size, uint32_t(std::stoul(name.substr(6))));
    if (name == "ice")
        return Ice(size);
    if (name == "icedetail")
        return IceDetail(size);
    return Picture{};
}

}  // namespace QNTexture
