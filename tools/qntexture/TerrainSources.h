#pragma once

#include "tools/qntexture/TextureSources.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The terrain's procedural pictures: ground tiles tinted by tileable value
// noise, and the 4 x 4 transition atlases whose alpha covers the corners of a
// patch. Header-only, like the other sources, so that tests can sample the
// atlas the terrain regions address.
//
// Atlas layout: tile (column s & 3, row (s >> 2) & 3) belongs to the corner
// mask s, counting rows from the top. Inside a tile the bits are 1 for the
// top-left corner, 2 for the top right, 8 for the bottom left and 4 for the
// bottom right; a patch samples its tile inset by 1/32 of the tile on every
// side, so alpha reaches 0 and 255 exactly at that inset.
namespace QNTexture {

namespace TerrainNoise {

inline uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

inline float Smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

// Value noise in 0-1 over `cells` lattice cells across the unit square,
// wrapping at its edges.
inline float Lattice(float u, float v, uint32_t cells, uint32_t seed) {
    const float x = u * float(cells);
    const float y = v * float(cells);
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const uint32_t x0 = uint32_t(int64_t(fx) % int64_t(cells) + cells) % cells;
    const uint32_t y0 = uint32_t(int64_t(fy) % int64_t(cells) + cells) % cells;
    const uint32_t x1 = (x0 + 1) % cells;
    const uint32_t y1 = (y0 + 1) % cells;
    const float tx = Smooth(x - fx);
    const float ty = Smooth(y - fy);
    auto at = [seed](uint32_t a, uint32_t b) { return float(Hash(a, b, seed) & 0xFFFF) / 65535.0f; };
    const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * tx;
    const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * tx;
    return top + (bottom - top) * ty;
}

// Octaves from 4 cells up to 64, each half as strong as the one before; 0-1.
inline float Fractal(float u, float v, uint32_t seed) {
    float sum = 0.0f;
    float weight = 1.0f;
    float total = 0.0f;
    for (uint32_t cells = 4; cells <= 64; cells *= 2) {
        sum += weight * Lattice(u, v, cells, seed + cells);
        total += weight;
        weight *= 0.5f;
    }
    return sum / total;
}

inline uint32_t Mix(uint32_t from, uint32_t to, float t, int shift) {
    const float a = float(from >> shift & 0xFF);
    const float b = float(to >> shift & 0xFF);
    return uint32_t(std::lround(std::clamp(a + (b - a) * t, 0.0f, 255.0f)));
}

// A tile coordinate (0-1 from its top left) as a place on the patch: 0 and 1
// at the patch's corners, which a patch samples inset by 1/32 of the tile.
inline float OnPatch(float t) {
    const float inset = 1.0f / 32.0f;
    return (t - inset) / (1.0f - 2.0f * inset);
}

// The part of a corner mask present at (u, v) on the patch, blended smoothly
// between the corners; the masks of one patch's corners add up to 1 everywhere.
inline float Coverage(uint32_t mask, float u, float v) {
    const float fu = Smooth(std::clamp(u, 0.0f, 1.0f));
    const float fv = Smooth(std::clamp(v, 0.0f, 1.0f));
    float c = 0.0f;
    c += (mask & 1) ? (1.0f - fu) * (1.0f - fv) : 0.0f;
    c += (mask & 2) ? fu * (1.0f - fv) : 0.0f;
    c += (mask & 8) ? (1.0f - fu) * fv : 0.0f;
    c += (mask & 4) ? fu * fv : 0.0f;
    return c;
}

}  // namespace TerrainNoise

// A tileable ground picture: fractal noise between a dark and a light colour
// (0xRRGGBB), its contrast raised by `contrast` (1 keeps it).
inline Picture Ground(uint32_t size, uint32_t dark, uint32_t light, uint32_t seed, float contrast) {
    using namespace TerrainNoise;
    Picture p = Blank(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float u = (float(x) + 0.5f) / float(size);
            const float v = (float(y) + 0.5f) / float(size);
            const float n = std::clamp((Fractal(u, v, seed) - 0.5f) * contrast + 0.5f, 0.0f, 1.0f);
            Put(p, x, y, Mix(dark, light, n, 16), Mix(dark, light, n, 8), Mix(dark, light, n, 0));
        }
    return p;
}

// The 4 x 4 transition atlas. `rugged` frays the edges with noise that wraps
// at the patch's sides (so neighbouring patches still meet) and darkens the
// colour along them for atlases that modulate; otherwise the colour is white
// and the coverage of a patch's corners adds up to 255.
inline Picture TransitionAtlas(uint32_t size, bool rugged) {
    using namespace TerrainNoise;
    Picture p = Blank(size, size);
    const uint32_t tile = std::max(1u, size / 4);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const uint32_t mask = std::min(x / tile, 3u) | std::min(y / tile, 3u) << 2;
            const float u = OnPatch((float(x % tile) + 0.5f) / float(tile));
            const float v = OnPatch((float(y % tile) + 0.5f) / float(tile));
            float alpha = Coverage(mask, u, v);
            float shade = 1.0f;
            if (rugged) {
                const float fray = (Fractal(u, v, 7) - 0.5f) * 4.0f * alpha * (1.0f - alpha);
                alpha = Smooth(std::clamp((alpha + fray - 0.2f) / 0.6f, 0.0f, 1.0f));
                shade = 1.0f - 0.45f * 4.0f * alpha * (1.0f - alpha);
            }
            const uint32_t grey = uint32_t(std::lround(255.0f * shade));
            Put(p, x, y, grey, grey, grey, uint32_t(std::lround(255.0f * alpha)));
        }
    return p;
}

// A terrain picture by its source name ("grass", "sand", "rock", "snow",
// "black", "transitions", "ruggedtransitions"); empty for another name.
inline Picture TerrainSource(const std::string& name, uint32_t size) {
    if (name == "grass")
        return Ground(size, 0x2E5A1C, 0x7FAE48, 11, 1.6f);
    if (name == "sand")
        return Ground(size, 0xA89060, 0xE8D8A8, 12, 1.3f);
    if (name == "rock")
        return Ground(size, 0x4A4440, 0xA8A098, 13, 2.2f);
    if (name == "snow")
        return Ground(size, 0xC8D4E2, 0xFFFFFF, 14, 1.2f);
    if (name == "black")
        return Ground(size, 0x000000, 0x000000, 15, 1.0f);
    if (name == "transitions")
        return TransitionAtlas(size, false);
    if (name == "ruggedtransitions")
        return TransitionAtlas(size, true);
    return Picture{};
}

// A picture of the sample or the terrain sources by name; empty for an unknown name.
inline Picture AnySource(const std::string& name, uint32_t size, uint32_t seed = 1) {
    Picture picture = Source(name, size, seed);
    return picture.rgba.empty() ? TerrainSource(name, size) : picture;
}

}  // namespace QNTexture
