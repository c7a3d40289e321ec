/*
 * Converts single pixels between a D3DCOLOR or RGBA bytes and the memory form of a few 32-bit,
 * 16-bit and 8-bit formats. Writing cuts each channel down to the bits the format has and reading
 * scales it back up to 8, so a trip through a 16-bit format loses the low bits. Both directions
 * take the same formats, keep no state, and leave the output untouched when they return false.
 */
#include "platform/devices/d3d9/PixelConvert.h"

#include <cstring>

namespace D3D9 {

namespace {

uint32_t Channel(D3DCOLOR colour, int shift) { return (colour >> shift) & 0xFF; }

void Store16(uint8_t* pixel, uint32_t value) {
    // Going through memcpy lets a pixel sit at any address, aligned or not.
    const uint16_t word = static_cast<uint16_t>(value);
    std::memcpy(pixel, &word, 2);
}

uint32_t Load16(const uint8_t* pixel) {
    uint16_t word = 0;
    std::memcpy(&word, pixel, 2);
    return word;
}

// Widens a channel of the given bits to 8 bits the way hardware does.
uint8_t Widen(uint32_t value, int bits) {
    // Scales to 0..255 and rounds to nearest: for 5 bits, 16 gives (16 * 255 + 15) / 31 = 132, and
    // the ends stay exact, 0 to 0 and 31 to 255.
    return static_cast<uint8_t>((value * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
}

}  // namespace

bool ColourToPixel(D3DFORMAT format, D3DCOLOR colour, uint8_t* pixel) {
    const uint32_t a = Channel(colour, 24), r = Channel(colour, 16), g = Channel(colour, 8), b = Channel(colour, 0);
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: std::memcpy(pixel, &colour, 4); return true;
    case D3DFMT_R5G6B5: Store16(pixel, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); return true;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        // One bit is left for alpha, set from 128 up. X1R5G5B5 gets it as well, which does no harm
        // because PixelToRgba ignores it there.
        Store16(pixel, ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        return true;
    case D3DFMT_A4R4G4B4: Store16(pixel, ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)); return true;
    // The weights add up to 256, so white stays 255 after the shift; pure red gives 255 * 77 >> 8
    // = 76.
    case D3DFMT_L8: *pixel = static_cast<uint8_t>((r * 77 + g * 151 + b * 28) >> 8); return true;
    default: return false;
    }
}

bool PixelToRgba(D3DFORMAT format, const uint8_t* pixel, uint8_t* rgba) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        rgba[0] = pixel[2];
        rgba[1] = pixel[1];
        rgba[2] = pixel[0];
        rgba[3] = format == D3DFMT_A8R8G8B8 ? pixel[3] : 255;
        return true;
    case D3DFMT_R5G6B5: {
        const uint32_t v = Load16(pixel);
        rgba[0] = Widen(v >> 11, 5);
        rgba[1] = Widen((v >> 5) & 0x3F, 6);
        rgba[2] = Widen(v & 0x1F, 5);
        rgba[3] = 255;
        return true;
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        const uint32_t v = Load16(pixel);
        rgba[0] = Widen((v >> 10) & 0x1F, 5);
        rgba[1] = Widen((v >> 5) & 0x1F, 5);
        rgba[2] = Widen(v & 0x1F, 5);
        rgba[3] = format == D3DFMT_A1R5G5B5 && !(v & 0x8000) ? 0 : 255;
        return true;
    }
    case D3DFMT_A4R4G4B4: {
        const uint32_t v = Load16(pixel);
        rgba[0] = Widen((v >> 8) & 0xF, 4);
        rgba[1] = Widen((v >> 4) & 0xF, 4);
        rgba[2] = Widen(v & 0xF, 4);
        rgba[3] = Widen(v >> 12, 4);
        return true;
    }
    case D3DFMT_L8:
        rgba[0] = rgba[1] = rgba[2] = pixel[0];
        rgba[3] = 255;
        return true;
    default: return false;
    }
}

}  // namespace D3D9
