/*
 * Turns the fixed-size header of a DDS file into a struct, a Direct3D format and the sizes needed
 * to walk its levels. Parsing fills the struct, format choice maps its pixel flags and masks to a
 * device format, and the size functions work from that format alone. An unrecognised layout shows
 * up as an unknown format or as 0 bytes per pixel, which callers must test before using the sizes.
 */
#include "render/world/images/DDSHeader.h"

#include "render/core/RwStream.h"

using namespace D3D9;

namespace {

// Each byte is widened before its shift, so a top byte of 0x80 or more does not shift into the
// sign of an int.
uint32_t Get32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Rows of the table that need the alpha flag, tested in the table's order.
D3DFORMAT RgbWithAlpha(const DDSHeader& h) {
    if (h.redMask == 0xFF0000)
        return D3DFMT_A8R8G8B8;
    if (h.redMask == 0x7C00)
        return D3DFMT_A1R5G5B5;
    if (h.redMask == 0xF00)
        return D3DFMT_A4R4G4B4;
    if (h.redMask == 0x3FF)
        return D3DFMT_A2R10G10B10;
    if (h.blueMask == 0x3FF)
        return D3DFMT_A2B10G10R10;
    if (h.redMask == 0xE0)
        return D3DFMT_A8R3G3B2;
    return D3DFMT_UNKNOWN;
}

D3DFORMAT Rgb(const DDSHeader& h) {
    // The bit count has to be tested first: 24-bit pixels can share the red mask 0xFF0000 with the
    // 32-bit format below and would then be read as four bytes each.
    if (h.bitCount == 24)
        return D3DFMT_R8G8B8;
    if (h.redMask == 0xFF0000)
        return D3DFMT_X8R8G8B8;
    if (h.redMask == 0xF800)
        return D3DFMT_R5G6B5;
    if (h.redMask == 0xE0)
        return D3DFMT_R3G3B2;
    return D3DFMT_UNKNOWN;
}

// Handles headers with neither the FourCC nor the RGB flag. Depth is tested before the masks
// because red mask 0xFF occurs at both 16 and 8 bits.
D3DFORMAT Luminance(const DDSHeader& h) {
    if (h.bitCount == 16) {
        if (h.redMask == 0xFFFF)
            return D3DFMT_L16;
        if (h.redMask == 0xFF && h.alphaMask == 0xFF00)
            return D3DFMT_A8L8;
    }
    if (h.bitCount == 8) {
        if (h.redMask == 0xFF)
            return D3DFMT_L8;
        if (h.alphaMask == 0xFF)
            return D3DFMT_A8;
        if (h.redMask == 0xF && h.alphaMask == 0xF0)
            return D3DFMT_A4L4;
        // Eight bits with no masks at all are taken as palette indices.
        if (h.redMask == 0 && h.greenMask == 0 && h.blueMask == 0 && h.alphaMask == 0)
            return D3DFMT_P8;
    }
    return D3DFMT_UNKNOWN;
}

// Lists the formats that are refused; others, including a FourCC not known here, pass.
bool CubePossible(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_R3G3B2:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_L16:
    case D3DFMT_A8L8:
    case D3DFMT_L8:
    case D3DFMT_A8:
    case D3DFMT_A4L4:
    case D3DFMT_P8:
        return false;
    default:
        return true;
    }
}

}  // namespace

bool DDSParseHeader(const uint8_t* bytes, DDSHeader* header) {
    if (Get32(bytes) != DDSMagic)
        return false;
    // Offsets below count from just after the magic. The structure sizes at 0 and 72 and the depth
    // at 20 are skipped, not checked.
    const uint8_t* h = bytes + 4;
    header->flags = Get32(h + 4);
    header->height = Get32(h + 8);
    header->width = Get32(h + 12);
    header->pitchOrLinearSize = Get32(h + 16);
    header->mipMapCount = Get32(h + 24);
    header->pixelFlags = Get32(h + 76);
    header->fourCC = Get32(h + 80);
    header->bitCount = Get32(h + 84);
    header->redMask = Get32(h + 88);
    header->greenMask = Get32(h + 92);
    header->blueMask = Get32(h + 96);
    header->alphaMask = Get32(h + 100);
    header->caps = Get32(h + 104);
    header->caps2 = Get32(h + 108);
    // One of the four flags is enough. The struct has been filled by now even when the result is
    // false.
    return (header->flags & (0x1 | 0x2 | 0x4 | 0x1000)) != 0;
}

bool DDSReadHeader(RwStream* stream, DDSHeader* header) {
    uint8_t bytes[4 + DDSHeaderBytes];
    // A short read ends the test before parsing, so the struct is then left unchanged.
    return RwStreamRead(stream, bytes, sizeof bytes) == sizeof bytes && DDSParseHeader(bytes, header);
}

D3DFORMAT DDSChooseFormat(const DDSHeader& header, bool cube) {
    D3DFORMAT format;
    // FourCC takes precedence over the other flags, and its code is used directly as the format
    // value. One with no known layout is therefore returned as it is, and its bytes per pixel come
    // out as 0.
    if (header.pixelFlags & DDSPixelFourCC)
        format = D3DFORMAT(header.fourCC);
    else if ((header.pixelFlags & DDSPixelRGB) && (header.pixelFlags & DDSPixelAlpha))
        format = RgbWithAlpha(header);
    else if (header.pixelFlags & DDSPixelRGB)
        format = Rgb(header);
    else
        format = Luminance(header);
    if (format == D3DFMT_UNKNOWN || (cube && !CubePossible(format)))
        return D3DFMT_UNKNOWN;
    return format;
}

uint32_t DDSBytesPerPixel(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A16B16G16R16:
        return 8;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        return 4;
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_L16:
    case D3DFMT_A8L8:
        return 2;
    case D3DFMT_R3G3B2:
    case D3DFMT_L8:
    case D3DFMT_A8:
    case D3DFMT_A4L4:
    case D3DFMT_P8:
        return 1;
    default:
        return 0;
    }
}

uint64_t DDSRowBytes(D3DFORMAT format, uint32_t width) {
    // Partial blocks count as whole: a DXT1 row 5 pixels wide takes 2 blocks, 16 bytes. The 64-bit
    // constant keeps widths near the 32-bit limit from wrapping.
    if (DDSIsDxt(format))
        return uint64_t((width + 3ull) / 4) * (format == D3DFMT_DXT1 ? 8 : 16);
    return uint64_t(width) * DDSBytesPerPixel(format);
}

uint32_t DDSRowCount(D3DFORMAT format, uint32_t height) {
    // A compressed level 5 pixels high has 2 rows of blocks, and one of height 1 still has 1.
    return DDSIsDxt(format) ? uint32_t((height + 3ull) / 4) : height;
}

uint32_t DDSFullLevelCount(uint32_t width, uint32_t height) {
    uint32_t size = width > height ? width : height;
    uint32_t levels = 1;
    // Counts halvings of the larger side down to 1: 256 x 64 takes 8, giving 9 levels. A size of 0
    // gives 1.
    for (; size > 1; size >>= 1)
        ++levels;
    return levels;
}
