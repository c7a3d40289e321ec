/*
 * Builds a complete DDS file by appending to one byte vector, so the order of the calls is the
 * layout of the file. WriteDds puts out the header, the palette for P8, then the levels from
 * largest to smallest; WriteDdsCube puts out the header and then the faces in the order given.
 * Both hand pixels to Level, which goes through 4x4 blocks for the DXT formats and texel by texel
 * for the others. The palette is made once, from the full-size picture, and shared by its smaller
 * levels.
 */
#pragma once

#include "tools/qntexture/TextureSources.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Writes ".dds" files of our own from pictures: DXT1 (opaque, or with
// transparent texels where alpha < 128), DXT5 through a simple block encoder
// (end points from each block's per-channel minimum and maximum), A8R8G8B8,
// R5G6B5 and P8 (a palette of the picture's first 256 distinct colours), each
// with a chain of halved levels when asked, and cube maps of six faces.
// Little-endian, the 124-byte header after the magic "DDS ". Header-only.
namespace QNTexture {

enum class DdsFormat { Dxt1, Dxt5, A8R8G8B8, R5G6B5, P8 };

namespace DdsDetail {

// Shifting puts the low byte first whatever the host's byte order: 0x20534444 goes out as 44 53 44
// 20.
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Drops the low bits without rounding: (255, 128, 8) gives 31, 32 and 1, packed as 0xFC01.
inline uint32_t To565(const uint8_t* c) {
    return uint32_t(c[0] >> 3) << 11 | uint32_t(c[1] >> 2) << 5 | uint32_t(c[2] >> 3);
}

// The dropped low bits come back as zero, so white returns as (248, 252, 248). ColourBlock
// measures distances against these values, not the original end points.
inline void From565(uint32_t c, int out[3]) {
    out[0] = int((c >> 8) & 0xF8);
    out[1] = int((c >> 3) & 0xFC);
    out[2] = int((c << 3) & 0xFF);
}

// The 4x4 block at (bx, by), edge texels repeated.
inline void Block(const Picture& p, uint32_t bx, uint32_t by, uint8_t texels[16][4]) {
    for (uint32_t i = 0; i < 16; ++i) {
        // Clamping fills blocks that hang over the edge: with width 6, block 1 reads columns 4, 5,
        // 5, 5. The picture must not be empty, or width - 1 would wrap.
        const uint32_t x = std::min(bx * 4 + i % 4, p.width - 1);
        const uint32_t y = std::min(by * 4 + i / 4, p.height - 1);
        std::copy(p.At(x, y), p.At(x, y) + 4, texels[i]);
    }
}

inline int Distance(const uint8_t* t, const int c[3]) {
    const int dr = t[0] - c[0];
    const int dg = t[1] - c[1];
    const int db = t[2] - c[2];
    return dr * dr + dg * dg + db * db;
}

// A colour block; `punchThrough` uses the three-colour mode with index 3 for alpha < 128.
inline void ColourBlock(uint8_t texels[16][4], bool punchThrough, std::vector<uint8_t>& out) {
    uint8_t low[3] = {255, 255, 255};
    uint8_t high[3] = {0, 0, 0};
    bool transparent = false;
    for (int i = 0; i < 16; ++i) {
        // Transparent texels stay out of the range, so their hidden colour can't pull the end
        // points away from the visible ones.
        if (punchThrough && texels[i][3] < 128) {
            transparent = true;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], texels[i][c]);
            high[c] = std::max(high[c], texels[i][c]);
        }
    }
    uint32_t c0 = To565(high);
    uint32_t c1 = To565(low);
    // The starting values cross only if no texel was counted. Equal end points then select
    // three-colour mode, and all sixteen indices become 3.
    if (low[0] > high[0])  // every texel transparent
        c0 = c1 = 0;
    // Four-colour mode needs c0 > c1, three-colour mode c0 <= c1.
    if (transparent ? c0 > c1 : c0 < c1)
        std::swap(c0, c1);
    int colours[4][3];
    From565(c0, colours[0]);
    From565(c1, colours[1]);
    // The decoder picks the mode from this same comparison, so it must be made after the swap. An
    // opaque block of one colour has c0 == c1 and is not `four`.
    const bool four = c0 > c1;
    for (int c = 0; c < 3; ++c) {
        colours[2][c] = four ? (2 * colours[0][c] + colours[1][c]) / 3 : (colours[0][c] + colours[1][c]) / 2;
        colours[3][c] = four ? (colours[0][c] + 2 * colours[1][c]) / 3 : 0;
    }
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t best = 0;
        if (transparent && texels[i][3] < 128) {
            best = 3;
        } else {
            // Without four colours, index 3 means transparent in DXT1, so an opaque texel must not
            // be offered it. The strict comparison below keeps the lower index on a tie, so a
            // one-colour block stays at index 0.
            const int candidates = four ? 4 : 3;
            for (int k = 1; k < candidates; ++k)
                if (Distance(texels[i], colours[k]) < Distance(texels[i], colours[best]))
                    best = uint32_t(k);
        }
        indices |= best << (2 * i);
    }
    Put16(out, c0);
    Put16(out, c1);
    Put32(out, indices);
}

// An interpolated alpha block in the eight-value mode (or all one value).
inline void AlphaBlock(uint8_t texels[16][4], std::vector<uint8_t>& out) {
    // Maximum first and minimum second gives a0 >= a1; a0 > a1 is what selects the eight-value
    // mode.
    uint8_t a0 = 0;
    uint8_t a1 = 255;
    for (int i = 0; i < 16; ++i) {
        a0 = std::max(a0, texels[i][3]);
        a1 = std::min(a1, texels[i][3]);
    }
    int alphas[8] = {a0, a1};
    // Entries 2 to 7 step from a0 towards a1, in the order the format numbers them. With 255 and
    // 0, entry 2 is 6 * 255 / 7 = 218 and entry 7 is 36.
    for (int k = 1; k <= 6; ++k)
        alphas[1 + k] = ((7 - k) * a0 + k * a1) / 7;
    uint64_t bits = 0;
    // With a0 == a1 the loop is skipped and the indices stay 0, which reads as a0. Otherwise
    // sixteen 3-bit indices fill the low 48 bits, the six bytes written below.
    for (int i = 0; i < 16 && a0 > a1; ++i) {
        uint64_t best = 0;
        for (int k = 1; k < 8; ++k)
            if (std::abs(texels[i][3] - alphas[k]) < std::abs(texels[i][3] - alphas[best]))
                best = uint64_t(k);
        bits |= best << (3 * i);
    }
    out.push_back(a0);
    out.push_back(a1);
    for (int i = 0; i < 6; ++i)
        out.push_back(uint8_t(bits >> (8 * i)));
}

inline void Compressed(const Picture& p, DdsFormat format, std::vector<uint8_t>& out) {
    for (uint32_t by = 0; by < (p.height + 3) / 4; ++by)
        for (uint32_t bx = 0; bx < (p.width + 3) / 4; ++bx) {
            uint8_t texels[16][4];
            Block(p, bx, by, texels);
            // DXT5 stores the alpha block before the colour block, 16 bytes in all; DXT1 has the 8
            // colour bytes alone and carries transparency inside them.
            if (format == DdsFormat::Dxt5)
                AlphaBlock(texels, out);
            ColourBlock(texels, format == DdsFormat::Dxt1, out);
        }
}

// The first 256 distinct colours; others take entry 0.
inline std::vector<uint32_t> PaletteOf(const Picture& p) {
    std::vector<uint32_t> palette;
    for (size_t i = 0; i < p.rgba.size() && palette.size() < 256; i += 4) {
        uint32_t c;
        // The key is the four RGBA bytes as they lie in memory, so colours differing only in alpha
        // take separate entries. Level and WriteDds rely on the same byte order.
        std::copy(p.rgba.begin() + long(i), p.rgba.begin() + long(i) + 4, reinterpret_cast<uint8_t*>(&c));
        if (std::find(palette.begin(), palette.end(), c) == palette.end())
            palette.push_back(c);
    }
    // The file holds a palette of fixed size, 256 entries of 4 bytes, so unused entries are padded
    // with zero.
    palette.resize(256, 0);
    return palette;
}

inline void Level(const Picture& p, DdsFormat format, const std::vector<uint32_t>& palette,
                  std::vector<uint8_t>& out) {
    if (format == DdsFormat::Dxt1 || format == DdsFormat::Dxt5) {
        Compressed(p, format, out);
        return;
    }
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x) {
            const uint8_t* c = p.At(x, y);
            if (format == DdsFormat::A8R8G8B8) {
                // Low byte first, this lands in the file as blue, green, red, alpha.
                Put32(out, uint32_t(c[3]) << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]);
            } else if (format == DdsFormat::R5G6B5) {
                Put16(out, To565(c));
            } else {
                uint32_t v;
                std::copy(c, c + 4, reinterpret_cast<uint8_t*>(&v));
                // Averaging in Halved can make colours the palette lacks, so smaller levels may
                // fall back to entry 0 more often.
                const auto found = std::find(palette.begin(), palette.end(), v);
                out.push_back(uint8_t(found == palette.end() ? 0 : found - palette.begin()));
            }
        }
}

// Writes the magic and 31 values of 4 bytes, which make the 124 bytes; adding or dropping one
// would shift all pixel data after it.
inline void Header(std::vector<uint8_t>& out, uint32_t width, uint32_t height, uint32_t levels, DdsFormat format,
                   bool cube) {
    Put32(out, 0x20534444);
    Put32(out, 124);
    const bool compressed = format == DdsFormat::Dxt1 || format == DdsFormat::Dxt5;
    uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000 | (compressed ? 0x80000 : 0x8);
    if (levels > 1)
        flags |= 0x20000;
    Put32(out, flags);
    Put32(out, height);
    Put32(out, width);
    const uint32_t bytesPerPixel = format == DdsFormat::A8R8G8B8 ? 4 : format == DdsFormat::R5G6B5 ? 2 : 1;
    const uint32_t blocks = std::max(1u, (width + 3) / 4) * std::max(1u, (height + 3) / 4);
    // Compressed formats give the byte size of the whole top level, the others the bytes in one
    // row: 6 x 6 in DXT1 is 4 blocks of 8, so 32, while A8R8G8B8 gives 24.
    Put32(out, compressed ? blocks * (format == DdsFormat::Dxt1 ? 8 : 16) : width * bytesPerPixel);
    Put32(out, 0);
    Put32(out, levels > 1 ? levels : 0);
    for (int i = 0; i < 11; ++i)
        Put32(out, 0);
    Put32(out, 32);
    // Each case must write exactly seven values after the size 32, padding with zeros where the
    // format has no masks.
    switch (format) {
    case DdsFormat::Dxt1:
    case DdsFormat::Dxt5:
        Put32(out, 0x4);
        Put32(out, format == DdsFormat::Dxt1 ? 0x31545844 : 0x35545844);
        for (int i = 0; i < 5; ++i)
            Put32(out, 0);
        break;
    case DdsFormat::A8R8G8B8:
        Put32(out, 0x41);
        Put32(out, 0);
        Put32(out, 32);
        Put32(out, 0xFF0000);
        Put32(out, 0xFF00);
        Put32(out, 0xFF);
        Put32(out, 0xFF000000);
        break;
    case DdsFormat::R5G6B5:
        Put32(out, 0x40);
        Put32(out, 0);
        Put32(out, 16);
        Put32(out, 0xF800);
        Put32(out, 0x7E0);
        Put32(out, 0x1F);
        Put32(out, 0);
        break;
    case DdsFormat::P8:
        Put32(out, 0x20);
        Put32(out, 0);
        Put32(out, 8);
        for (int i = 0; i < 4; ++i)
            Put32(out, 0);
        break;
    }
    Put32(out, 0x1000 | (levels > 1 || cube ? 0x8 : 0) | (levels > 1 ? 0x400000 : 0));
    Put32(out, cube ? 0xFE00 : 0);
    for (int i = 0; i < 3; ++i)
        Put32(out, 0);
}

}  // namespace DdsDetail

// A DDS file of the picture with `levels` levels (1 for none; halved pictures below).
inline std::vector<uint8_t> WriteDds(const Picture& picture, DdsFormat format, uint32_t levels = 1) {
    std::vector<uint8_t> out;
    DdsDetail::Header(out, picture.width, picture.height, levels, format, false);
    const std::vector<uint32_t> palette =
        format == DdsFormat::P8 ? DdsDetail::PaletteOf(picture) : std::vector<uint32_t>{};
    for (uint32_t c : palette) {
        // In memory the bytes are red, green, blue, alpha; the first three are kept and the fourth
        // is written as 0.
        const auto* bytes = reinterpret_cast<const uint8_t*>(&c);
        out.insert(out.end(), bytes, bytes + 3);
        out.push_back(0);
    }
    Picture level = picture;
    for (uint32_t i = 0; i < levels; ++i) {
        DdsDetail::Level(level, format, palette, out);
        // Each level is halved from the one before, not from the original. A side stops at 1, so
        // asking for more levels than the picture has repeats the 1 x 1 level.
        level = Halved(level);
    }
    return out;
}

// A cube map of six square faces (+X, -X, +Y, -Y, +Z, -Z), one level each.
inline std::vector<uint8_t> WriteDdsCube(const std::vector<Picture>& faces, DdsFormat format) {
    std::vector<uint8_t> out;
    DdsDetail::Header(out, faces[0].width, faces[0].height, 1, format, true);
    for (const Picture& face : faces)
        DdsDetail::Level(face, format, {}, out);
    return out;
}

}  // namespace QNTexture
