/*
 * Decodes DXT-compressed textures into 32-bit colours on the CPU. DecodeDxtLevel walks the blocks
 * of a level, has DecodeDxtBlock unpack each into 16 texels, and copies those inside the image to
 * the output. Within a block the colour half is decoded first with its own alpha, which formats
 * with an alpha half then overwrite. No state is kept between blocks.
 */
#include "platform/devices/d3d9/gl/DxtDecoder.h"

#include <cstring>

namespace D3D9 {

namespace {

uint32_t Load16(const uint8_t* bytes) { return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8); }

// Widens R5G6B5 to 8 bits a channel by repeating the top bits.
void Expand565(uint32_t colour, uint32_t rgb[3]) {
    const uint32_t r = (colour >> 11) & 0x1F, g = (colour >> 5) & 0x3F, b = colour & 0x1F;
    // Repeating the top bits reaches both ends of the range: 31 becomes 248 | 7 = 255 and 0 stays
    // 0.
    rgb[0] = (r << 3) | (r >> 2);
    rgb[1] = (g << 2) | (g >> 4);
    rgb[2] = (b << 3) | (b >> 2);
}

// Thirds are cut down and halves rounded, as the software rasteriser decodes
// the blocks it samples: a texture draws alike uploaded compressed or decoded.
D3DCOLOR Mix(const uint32_t a[3], const uint32_t b[3], uint32_t weightA, uint32_t weightB, uint32_t alpha) {
    const uint32_t sum = weightA + weightB;
    // For channels 10 and 21, two thirds to one gives 41 / 3 = 13, cut down, while the half gives
    // (31 + 1) / 2 = 16, rounded up. With weights 1 and 0 the bias is 0 and the endpoint comes out
    // exact.
    const uint32_t bias = sum == 3 ? 0 : sum / 2;
    uint32_t out[3];
    for (int c = 0; c < 3; ++c) {
        out[c] = (a[c] * weightA + b[c] * weightB + bias) / sum;
    }
    return D3DCOLOR_ARGB(alpha, out[0], out[1], out[2]);
}

// The colour half of a block; DXT1 alone has the three-colour mode with transparent black.
void DecodeColours(const uint8_t* block, bool dxt1, D3DCOLOR* texels) {
    const uint32_t c0 = Load16(block), c1 = Load16(block + 2);
    uint32_t a[3], b[3];
    Expand565(c0, a);
    Expand565(c1, b);
    D3DCOLOR palette[4];
    palette[0] = Mix(a, b, 1, 0, 255);
    palette[1] = Mix(a, b, 0, 1, 255);
    // The order of the two raw 16-bit endpoints picks the mode in DXT1, and equal endpoints give
    // the three-colour one. Other formats use four colours whatever the order.
    if (!dxt1 || c0 > c1) {
        palette[2] = Mix(a, b, 2, 1, 255);
        palette[3] = Mix(a, b, 1, 2, 255);
    } else {
        palette[2] = Mix(a, b, 1, 1, 255);
        palette[3] = 0;
    }
    for (int i = 0; i < 16; ++i) {
        // One byte holds a row, two bits a texel, the leftmost lowest: texel 6 reads byte 5 of the
        // block, shifted by 4.
        texels[i] = palette[(block[4 + i / 4] >> (2 * (i % 4))) & 3];
    }
}

void SetAlpha(D3DCOLOR& texel, uint32_t alpha) { texel = (texel & 0x00FFFFFF) | (alpha << 24); }

}  // namespace

bool DecodeDxtBlock(D3DFORMAT format, const uint8_t* block, D3DCOLOR* texels) {
    switch (format) {
    case D3DFMT_DXT1: DecodeColours(block, true, texels); return true;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
        // The alpha half comes first in memory, but the colours must be decoded first, since they
        // write whole texels with alpha 255.
        DecodeColours(block + 8, false, texels);
        for (int i = 0; i < 16; ++i) {
            const uint32_t nibble = (block[i / 2] >> (4 * (i % 2))) & 0xF;
            // Multiplying by 17 spreads 0..15 over 0..255: 8 gives 136 and 15 gives 255.
            SetAlpha(texels[i], nibble * 17);
        }
        return true;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: {
        DecodeColours(block + 8, false, texels);
        const uint32_t a0 = block[0], a1 = block[1];
        // Entries 6 and 7 keep 0 and 255 only when a0 <= a1; the other mode overwrites them with
        // blends.
        uint32_t alphas[8] = {a0, a1, 0, 0, 0, 0, 0, 255};
        if (a0 > a1) {
            for (uint32_t i = 1; i < 7; ++i) {
                // Adding 3 rounds to nearest: from 255 to 0, the first step is (6 * 255 + 3) / 7 =
                // 219.
                alphas[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
            }
        } else {
            for (uint32_t i = 1; i < 5; ++i) {
                alphas[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
            }
        }
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i) {
            // The 3-bit codes cross byte borders (texel 2 takes bits 6 to 8), so the six bytes are
            // joined into one number, lowest first.
            bits |= uint64_t(block[2 + i]) << (8 * i);
        }
        for (int i = 0; i < 16; ++i) {
            SetAlpha(texels[i], alphas[(bits >> (3 * i)) & 7]);
        }
        return true;
    }
    default: return false;
    }
}

bool DecodeDxtLevel(D3DFORMAT format, const uint8_t* blocks, uint32_t pitch, uint32_t width, uint32_t height,
                    uint8_t* bgra) {
    const uint32_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    D3DCOLOR texels[16];
    // Rounds up to whole blocks: a width of 5 reads two blocks, and the bounds test below drops
    // the three surplus columns.
    for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
        for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
            // Another format fails at the first block, before anything is written.
            if (!DecodeDxtBlock(format, blocks + size_t(by) * pitch + size_t(bx) * blockBytes, texels)) {
                return false;
            }
            for (uint32_t i = 0; i < 16; ++i) {
                const uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                if (x < width && y < height) {
                    // D3DCOLOR in memory is B, G, R, A on a little-endian machine.
                    std::memcpy(bgra + (size_t(y) * width + x) * 4, &texels[i], 4);
                }
            }
        }
    }
    return true;
}

}  // namespace D3D9
