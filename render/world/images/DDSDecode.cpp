/*
 * Converts one level of DDS pixel data into an image of red, green, blue and alpha bytes.
 * Block-compressed formats are expanded sixteen texels at a time, with alpha laid over the colours
 * where the format stores it apart; other formats are converted pixel by pixel. Both paths store
 * through the same pixel writer, which relies on its callers to stay within the image. A separate
 * test looks for transparent texels in a single DXT1 block without decoding it.
 */
#include "render/world/images/DDSDecode.h"

#include "render/core/RwImage.h"
#include "render/world/images/DDSHeader.h"

using namespace D3D9;

namespace {

// Assembled low byte first, so neither the alignment of the data nor the host's byte order
// matters.
uint32_t Get16(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8;
}

uint32_t Get32(const uint8_t* at) {
    return Get16(at) | Get16(at + 2) << 16;
}

// Keeps the low eight bits of each argument, which lets callers pass a shifted word without
// masking off the higher channels.
RwRGBA Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return RwRGBA{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
}

// 5-6-5 without refilling the low bits.
RwRGBA Expand565(uint32_t c) {
    // Each channel ends up in the top bits of its byte, so full white 0xFFFF gives 248, 252, 248.
    return Rgba((c >> 8) & 0xF8, (c >> 3) & 0xFC, (c << 3) & 0xFF, 255);
}

// The four colours of a colour block; `dxt1` picks the transparent fourth colour.
void BlockColours(const uint8_t* block, bool dxt1, RwRGBA colours[4]) {
    const uint32_t c0 = Get16(block);
    const uint32_t c1 = Get16(block + 2);
    const RwRGBA a = Expand565(c0);
    const RwRGBA b = Expand565(c1);
    colours[0] = a;
    colours[1] = b;
    // The order of the two raw 16-bit words selects the mode: the first one greater means two
    // blended colours at thirds.
    if (c0 > c1) {
        // Integer division truncates: reds of 248 and 0 give 165 here and 82 for the next colour.
        colours[2] = Rgba((2 * a.red + b.red) / 3, (2 * a.green + b.green) / 3, (2 * a.blue + b.blue) / 3, 255);
        colours[3] = Rgba((a.red + 2 * b.red) / 3, (a.green + 2 * b.green) / 3, (a.blue + 2 * b.blue) / 3, 255);
    } else {
        colours[2] = Rgba((a.red + b.red) / 2, (a.green + b.green) / 2, (a.blue + b.blue) / 2, 255);
        colours[3] = dxt1 ? Rgba(0, 0, 0, 0) : Rgba(0, 255, 255, 0);
    }
}

// Sixteen texels of a colour block, row by row.
bool DecodeColourBlock(const uint8_t* block, bool dxt1, RwRGBA texels[16]) {
    RwRGBA colours[4];
    BlockColours(block, dxt1, colours);
    bool transparent = false;
    for (int i = 0; i < 16; ++i) {
        // Bytes 4 to 7 hold one row each, two bits per texel with the leftmost lowest. Texel 6 is
        // thus in bits 4 and 5 of byte 5.
        const uint32_t index = (block[4 + i / 4] >> (2 * (i % 4))) & 3;
        texels[i] = colours[index];
        // Alpha is 0 just for index 3 of a block whose first colour is not the greater, so other
        // DXT1 blocks report nothing.
        transparent = transparent || (dxt1 && colours[index].alpha == 0);
    }
    return transparent;
}

// Four bits per texel, low half of the byte first. Multiplying by 17 spreads 0 to 15 over the full
// 0 to 255, so 8 becomes 136.
void ExplicitAlpha(const uint8_t* block, RwRGBA texels[16]) {
    for (int i = 0; i < 16; ++i)
        texels[i].alpha = uint8_t(((block[i / 2] >> (4 * (i % 2))) & 0xF) * 17);
}

void InterpolatedAlpha(const uint8_t* block, RwRGBA texels[16]) {
    const uint32_t a0 = block[0];
    const uint32_t a1 = block[1];
    uint32_t alphas[8] = {a0, a1};
    // With the first endpoint greater, six blends lie between the two: 210 and 0 give 180 down to
    // 30. Otherwise there are four, 0 and 100 giving 20 to 80, and the last two codes are fixed at
    // 0 and 255.
    if (a0 > a1) {
        for (uint32_t k = 1; k <= 6; ++k)
            alphas[1 + k] = ((7 - k) * a0 + k * a1) / 7;
    } else {
        for (uint32_t k = 1; k <= 4; ++k)
            alphas[1 + k] = ((5 - k) * a0 + k * a1) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    // The 48 index bits are split into two 24-bit halves of eight texels, so no three-bit index
    // crosses from one to the other. Texel 9 uses bits 3 to 5 of the high half.
    const uint32_t low = block[2] | uint32_t(block[3]) << 8 | uint32_t(block[4]) << 16;
    const uint32_t high = block[5] | uint32_t(block[6]) << 8 | uint32_t(block[7]) << 16;
    for (int i = 0; i < 16; ++i) {
        const uint32_t bits = i < 8 ? low >> (3 * i) : high >> (3 * (i - 8));
        texels[i].alpha = uint8_t(alphas[bits & 7]);
    }
}

// Does no bounds check. Widening before multiplying keeps the offset from being computed in 32
// bits on 64-bit hosts.
void PutPixel(RwImage* image, uint32_t x, uint32_t y, RwRGBA colour) {
    uint8_t* at = image->pixels + size_t(y) * size_t(image->stride) + 4 * size_t(x);
    at[0] = colour.red;
    at[1] = colour.green;
    at[2] = colour.blue;
    at[3] = colour.alpha;
}

bool DecodeBlocks(D3DFORMAT format, const uint8_t* data, uint64_t rowBytes, RwImage* image) {
    const uint32_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    // Rounds down so that no block writes past the image's edge: a width of 10 gives two blocks
    // and leaves columns 8 and 9 as they were. Rows are still stepped by their full stored length.
    const uint32_t across = uint32_t(image->width) / 4;
    const uint32_t down = uint32_t(image->height) / 4;
    bool transparent = false;
    for (uint32_t by = 0; by < down; ++by) {
        const uint8_t* row = data + by * rowBytes;
        for (uint32_t bx = 0; bx < across; ++bx) {
            const uint8_t* block = row + size_t(bx) * blockBytes;
            RwRGBA texels[16];
            if (format == D3DFMT_DXT1) {
                // The call must stand left of the ||: the other way round, blocks after the first
                // transparent one would not be decoded.
                transparent = DecodeColourBlock(block, true, texels) || transparent;
            } else {
                // The alpha half comes first in the block and the colours 8 bytes in. Colours are
                // decoded first because that step also sets alpha, which the alpha half then
                // replaces.
                DecodeColourBlock(block + 8, false, texels);
                if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3)
                    ExplicitAlpha(block, texels);
                else
                    InterpolatedAlpha(block, texels);
            }
            for (uint32_t i = 0; i < 16; ++i)
                PutPixel(image, bx * 4 + i % 4, by * 4 + i / 4, texels[i]);
        }
    }
    return transparent;
}

RwRGBA Grey(uint32_t grey, uint32_t alpha) {
    return Rgba(grey, grey, grey, alpha);
}

// One pixel of an uncompressed format; `at` holds DDSBytesPerPixel bytes.
RwRGBA Pixel(D3DFORMAT format, const uint8_t* at, const uint8_t* palette) {
    switch (format) {
    case D3DFMT_A16B16G16R16:
        // Keeps the high byte of each 16-bit channel.
        return Rgba(at[1], at[3], at[5], at[7]);
    case D3DFMT_R8G8B8:
        // The bytes are stored blue first.
        return Rgba(at[2], at[1], at[0], 255);
    case D3DFMT_X8R8G8B8: {
        const uint32_t v = Get32(at);
        return Rgba(v >> 16, v >> 8, v, 255);
    }
    case D3DFMT_A8R8G8B8: {
        const uint32_t v = Get32(at);
        return Rgba(v >> 16, v >> 8, v, v >> 24);
    }
    case D3DFMT_R5G6B5:
        return Expand565(Get16(at));
    case D3DFMT_R3G3B2: {
        const uint32_t v = at[0];
        // The three fields are moved to the top of their bytes without filling the low bits, so
        // 0xFF gives 224, 224, 192.
        return Rgba(v & 0xE0, (v << 3) & 0xE0, (v << 6) & 0xFF, 255);
    }
    case D3DFMT_A1R5G5B5: {
        const uint32_t v = Get16(at);
        return Rgba((v >> 7) & 0xF8, (v >> 2) & 0xF8, (v << 3) & 0xFF, (v & 0x8000) ? 255 : 0);
    }
    case D3DFMT_A4R4G4B4: {
        const uint32_t v = Get16(at);
        return Rgba((v >> 4) & 0xF0, v & 0xF0, (v << 4) & 0xFF, (v >> 8) & 0xF0);
    }
    case D3DFMT_A2R10G10B10: {
        const uint32_t v = Get32(at);
        // Takes the top eight of each ten bits; the alpha bits above red are cut off by the
        // narrowing. Two-bit alpha times 85 gives 0, 85, 170 or 255.
        return Rgba(v >> 22, v >> 12, v >> 2, (v >> 30) * 85);
    }
    case D3DFMT_A2B10G10R10: {
        const uint32_t v = Get32(at);
        return Rgba(v >> 2, v >> 12, v >> 22, (v >> 30) * 85);
    }
    case D3DFMT_A8R3G3B2: {
        const uint32_t v = at[0];
        return Rgba(v & 0xE0, (v << 3) & 0xE0, (v << 6) & 0xFF, at[1]);
    }
    case D3DFMT_L16:
        return Grey(at[1], 255);
    case D3DFMT_A8L8:
        return Grey(at[0], at[1]);
    case D3DFMT_L8:
        return Grey(at[0], 255);
    case D3DFMT_A8:
        return Grey(255, at[0]);
    case D3DFMT_A4L4:
        return Grey((at[0] << 4) & 0xFF, at[0] & 0xF0);
    case D3DFMT_P8: {
        // The palette cannot be null here, since the level decoder turns away P8 without one.
        const uint8_t* entry = palette + 4 * size_t(at[0]);
        return Rgba(entry[0], entry[1], entry[2], entry[3]);
    }
    default:
        return Rgba(0, 0, 0, 0);
    }
}

}  // namespace

// The result tells of DXT1 transparency, not success: it is false both for a decoded uncompressed
// level and for one left untouched.
bool DDSDecodeLevel(D3DFORMAT format, const uint8_t* data, uint64_t rowBytes, const uint8_t* palette,
                    RwImage* image) {
    if (DDSIsDxt(format))
        return DecodeBlocks(format, data, rowBytes, image);
    const uint32_t bytes = DDSBytesPerPixel(format);
    // A size of 0 marks a format whose layout is unknown, so no pixel address could be computed.
    if (bytes == 0 || (format == D3DFMT_P8 && !palette))
        return false;
    for (uint32_t y = 0; y < uint32_t(image->height); ++y)
        for (uint32_t x = 0; x < uint32_t(image->width); ++x)
            PutPixel(image, x, y, Pixel(format, data + y * rowBytes + size_t(x) * bytes, palette));
    return false;
}

bool DDSDxt1BlockIsTransparent(const uint8_t* block, uint32_t width, uint32_t height) {
    // In this mode index 3 is an opaque blend.
    if (Get16(block) > Get16(block + 2))
        return false;
    // Limits the test to texels inside the level, so padding in an edge block does not count. With
    // a width of 2, the low four bits of each row byte are examined.
    for (uint32_t y = 0; y < height && y < 4; ++y)
        for (uint32_t x = 0; x < width && x < 4; ++x)
            if (((block[4 + y] >> (2 * x)) & 3) == 3)
                return true;
    return false;
}
