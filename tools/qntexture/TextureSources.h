#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Small procedural pictures for the sample textures: checks, gradients,
// stripes, seeded noise, a crate and a selection ring, as RGBA rows top first.
// Header-only, so that the tests and fuzz seeds make the same pictures.
namespace QNTexture {

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;

    uint8_t* At(uint32_t x, uint32_t y) { return rgba.data() + 4 * (size_t(y) * width + x); }
    const uint8_t* At(uint32_t x, uint32_t y) const { return rgba.data() + 4 * (size_t(y) * width + x); }
};

inline Picture Blank(uint32_t width, uint32_t height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.assign(size_t(width) * height * 4, 0);
    return p;
}

inline void Put(Picture& p, uint32_t x, uint32_t y, uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
    uint8_t* at = p.At(x, y);
    at[0] = uint8_t(r);
    at[1] = uint8_t(g);
    at[2] = uint8_t(b);
    at[3] = uint8_t(a);
}

// Squares of `cell` pixels in two colours (0xRRGGBB).
inline Picture Checks(uint32_t width, uint32_t height, uint32_t cell, uint32_t even, uint32_t odd) {
    Picture p = Blank(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c = ((x / cell + y / cell) % 2) ? odd : even;
            Put(p, x, y, c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF);
        }
    return p;
}

// Left to right from one colour to the other; alpha from top (opaque) to bottom when `fade`.
inline Picture Gradient(uint32_t width, uint32_t height, uint32_t from, uint32_t to, bool fade) {
    Picture p = Blank(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t t = width > 1 ? x * 255 / (width - 1) : 0;
            auto mix = [&](int shift) {
                return ((from >> shift & 0xFF) * (255 - t) + (to >> shift & 0xFF) * t) / 255;
            };
            const uint32_t alpha = fade && height > 1 ? 255 - y * 255 / (height - 1) : 255;
            Put(p, x, y, mix(16), mix(8), mix(0), alpha);
        }
    return p;
}

// Diagonal stripes of `band` pixels.
inline Picture Stripes(uint32_t width, uint32_t height, uint32_t band, uint32_t a, uint32_t b) {
    Picture p = Blank(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c = ((x + y) / band) % 2 ? b : a;
            Put(p, x, y, c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF);
        }
    return p;
}

// Grey-green value noise from a seed (a small linear congruential generator).
inline Picture Noise(uint32_t width, uint32_t height, uint32_t seed) {
    Picture p = Blank(width, height);
    uint32_t state = seed * 2654435761u + 1;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const uint32_t v = 96 + (state >> 24) % 96;
            Put(p, x, y, v * 3 / 4, v, v / 2);
        }
    return p;
}

// Planks with a darker frame and a cross brace.
inline Picture Crate(uint32_t size) {
    Picture p = Blank(size, size);
    const uint32_t frame = size / 8 ? size / 8 : 1;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const bool edge = x < frame || y < frame || x >= size - frame || y >= size - frame;
            const uint32_t d = x > y ? x - y : y - x;
            const bool brace = d < frame || (x + y + 1 > size - frame && x + y + 1 < size + frame);
            const bool seam = (y % (size / 4 ? size / 4 : 1)) == 0;
            if (edge || brace)
                Put(p, x, y, 96, 64, 32);
            else if (seam)
                Put(p, x, y, 128, 88, 48);
            else
                Put(p, x, y, 184, 136, 80);
        }
    return p;
}

// A bright ring on transparent texels.
inline Picture Ring(uint32_t size) {
    Picture p = Blank(size, size);
    const int32_t c = int32_t(size) / 2;
    const int32_t outer = c * c;
    const int32_t inner = (c * 3 / 4) * (c * 3 / 4);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const int32_t dx = int32_t(x) - c;
            const int32_t dy = int32_t(y) - c;
            const int32_t r = dx * dx + dy * dy;
            if (r < outer && r >= inner)
                Put(p, x, y, 64, 255, 64, 255);
        }
    return p;
}

// A warm glow fading from the centre to transparent at the edge.
inline Picture Aura(uint32_t size) {
    Picture p = Blank(size, size);
    const float c = float(size) / 2.0f;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f - c) / c;
            const float dy = (float(y) + 0.5f - c) / c;
            const float d = dx * dx + dy * dy;
            if (d < 1.0f)
                Put(p, x, y, 255, 220, 120, uint32_t(255.0f * (1.0f - d)));
        }
    return p;
}

// Tufts of grass and pebbles scattered on transparent texels, the ground
// details models lay under them (the same picture for every seed).
inline Picture Tufts(uint32_t size) {
    Picture p = Blank(size, size);
    uint32_t state = 12345;
    const auto next = [&state](uint32_t range) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % range;
    };
    const uint32_t count = size / 2;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t cx = int32_t(next(size)), cy = int32_t(next(size));
        const int32_t radius = 1 + int32_t(next(size / 16 + 1));
        const bool pebble = next(4) == 0;
        for (int32_t y = cy - radius; y <= cy + radius; ++y)
            for (int32_t x = cx - radius; x <= cx + radius; ++x) {
                const int32_t dx = x - cx, dy = y - cy;
                if (x < 0 || y < 0 || x >= int32_t(size) || y >= int32_t(size) || dx * dx + dy * dy > radius * radius)
                    continue;
                if (pebble)
                    Put(p, uint32_t(x), uint32_t(y), 150, 140, 120, 230);
                else
                    Put(p, uint32_t(x), uint32_t(y), 60, 110 + uint32_t(dy + radius) * 8, 40, 220);
            }
    }
    return p;
}

// Half the size (at least 1), each pixel the mean of up to four.
inline Picture Halved(const Picture& in) {
    const uint32_t w = in.width > 1 ? in.width / 2 : 1;
    const uint32_t h = in.height > 1 ? in.height / 2 : 1;
    Picture p = Blank(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int ch = 0; ch < 4; ++ch) {
                uint32_t sum = 0;
                uint32_t n = 0;
                for (uint32_t dy = 0; dy < 2; ++dy)
                    for (uint32_t dx = 0; dx < 2; ++dx) {
                        const uint32_t sx = 2 * x + dx;
                        const uint32_t sy = 2 * y + dy;
                        if (sx < in.width && sy < in.height) {
                            sum += in.At(sx, sy)[ch];
                            ++n;
                        }
                    }
                p.At(x, y)[ch] = uint8_t(sum / n);
            }
    return p;
}

// A soft white dot, brightest in the middle: a snowflake.
inline Picture Flake(uint32_t size) {
    Picture p = Blank(size, size);
    const float c = float(size) / 2.0f;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f - c) / c;
            const float dy = (float(y) + 0.5f - c) / c;
            const float d = dx * dx + dy * dy;
            if (d < 1.0f)
                Put(p, x, y, 255, 255, 255, uint32_t(255.0f * (1.0f - d) * (1.0f - d)));
        }
    return p;
}

// A piece of a lightning bolt: a bright jagged line with a blue glow on
// transparent texels, from the first row to the last. Kind 0 runs straight
// up the middle, kind 1 from the left edge to the middle, kind 2 from the
// right edge to the middle.
inline Picture Bolt(uint32_t size, int kind) {
    Picture p = Blank(size, size);
    const float s = float(size);
    const float startX = kind == 1 ? 0.06f * s : kind == 2 ? 0.94f * s : 0.5f * s;
    const float points[4][2] = {
        {startX, 0.0f}, {0.5f * (startX + 0.5f * s) + 0.12f * s, 0.35f * s},
        {0.5f * (startX + 0.5f * s) - 0.1f * s, 0.7f * s}, {0.5f * s, s}};
    const float glow = 0.09f * s;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            float nearest = s;
            for (int i = 0; i < 3; ++i) {
                const float ax = points[i][0], ay = points[i][1];
                const float bx = points[i + 1][0] - ax, by = points[i + 1][1] - ay;
                float t = ((px - ax) * bx + (py - ay) * by) / (bx * bx + by * by);
                t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
                const float dx = px - ax - t * bx, dy = py - ay - t * by;
                const float d = std::sqrt(dx * dx + dy * dy);
                nearest = d < nearest ? d : nearest;
            }
            if (nearest >= glow)
                continue;
            const float f = 1.0f - nearest / glow;
            const uint32_t core = f > 0.8f ? 255u : uint32_t(180.0f + 75.0f * f);
            Put(p, x, y, core, core, 255, uint32_t(255.0f * f * f));
        }
    return p;
}

inline Picture WaterSource(const std::string& name, uint32_t size, uint32_t seed);

// A picture by its source name ("checks", "gradient", "fade", "stripes",
// "noise", "crate", "ring", "aura", "tufts", "flake", "bolt", "boltleft", "boltright", the water's in
// WaterSources.h); empty for an unknown name.
inline Picture Source(const std::string& name, uint32_t size, uint32_t seed = 1) {
    if (name == "checks")
        return Checks(size, size, size / 8 ? size / 8 : 1, 0xE0E0E0, 0x303030);
    if (name == "gradient")
        return Gradient(size, size, 0x2040C0, 0xC0E0FF, false);
    if (name == "fade")
        return Gradient(size, size, 0xFFFFFF, 0x80C0FF, true);
    if (name == "stripes")
        return Stripes(size, size, size / 8 ? size / 8 : 1, 0xC03030, 0xF0D040);
    if (name == "noise")
        return Noise(size, size, seed);
    if (name == "crate")
        return Crate(size);
    if (name == "ring")
        return Ring(size);
    if (name == "aura")
        return Aura(size);
    if (name == "tufts")
        return Tufts(size);
    if (name == "flake")
        return Flake(size);
    if (name == "bolt")
        return Bolt(size, 0);
    if (name == "boltleft")
        return Bolt(size, 1);
    if (name == "boltright")
        return Bolt(size, 2);
    return WaterSource(name, size, seed);
}

}  // namespace QNTexture

#include "tools/qntexture/WaterSources.h"
