#pragma once

#include "platform/devices/d3d9/D3D9.h"

#include <cstdint>

struct RwStream;

// The header of a ".dds" file (after the magic "DDS ") and what the reader
// makes of it: the device format, whether it is a cube map, and the bytes of
// each level in the file. Sizes are computed from the format, width and height
// (never taken from the header's pitch or linear size, but for the row length
// of an uncompressed top level), with 64-bit arithmetic.

struct DDSHeader {
    uint32_t flags;
    uint32_t height;
    uint32_t width;
    uint32_t pitchOrLinearSize;
    uint32_t mipMapCount;
    uint32_t pixelFlags;
    uint32_t fourCC;
    uint32_t bitCount;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
    uint32_t alphaMask;
    uint32_t caps;
    uint32_t caps2;
};

constexpr uint32_t DDSMagic = 0x20534444;  // "DDS "
constexpr uint32_t DDSHeaderBytes = 124;
constexpr uint32_t DDSPaletteBytes = 1024;
constexpr uint32_t DDSFlagPitch = 0x8;
constexpr uint32_t DDSFlagMipMapCount = 0x20000;
constexpr uint32_t DDSPixelAlpha = 0x1;
constexpr uint32_t DDSPixelFourCC = 0x4;
constexpr uint32_t DDSPixelRGB = 0x40;
constexpr uint32_t DDSCapsComplex = 0x8;
constexpr uint32_t DDSCaps2CubeMap = 0x200;
constexpr uint32_t DDSCaps2Faces = 0xFC00;  // +X, -X, +Y, -Y, +Z, -Z from bit 10

// Reads the magic and the header; false unless the magic is right and the
// flags name at least caps, height, width or pixel format.
bool DDSReadHeader(RwStream* stream, DDSHeader* header);
// Parses 128 bytes (magic included); the same checks.
bool DDSParseHeader(const uint8_t* bytes, DDSHeader* header);

inline bool DDSIsCubeMap(const DDSHeader& header) {
    return (header.caps & DDSCapsComplex) && (header.caps2 & 0xFE00);
}

inline bool DDSIsDxt(D3D9::D3DFORMAT format) {
    return format >= D3D9::D3DFMT_DXT1 && format <= D3D9::D3DFMT_DXT5;
}

// The device format of the pixel format; D3DFMT_UNKNOWN when the table has
// none or, for a cube map, when the format cannot be one.
D3D9::D3DFORMAT DDSChooseFormat(const DDSHeader& header, bool cube);

// Bytes per pixel of an uncompressed format (FourCC 36 included); 0 when unknown.
uint32_t DDSBytesPerPixel(D3D9::D3DFORMAT format);

// Bytes of one stored row of a level (a row of 4x4 blocks when compressed)
// and the number of such rows; 0 when the format's layout is unknown.
uint64_t DDSRowBytes(D3D9::D3DFORMAT format, uint32_t width);
uint32_t DDSRowCount(D3D9::D3DFORMAT format, uint32_t height);

// The level's size (halved per level, at least 1).
inline uint32_t DDSLevelSize(uint32_t size, uint32_t level) {
    const uint32_t s = level < 32 ? size >> level : 0;
    return s ? s : 1;
}

// Levels a size allows: 1 + floor(log2(max(width, height))).
uint32_t DDSFullLevelCount(uint32_t width, uint32_t height);
