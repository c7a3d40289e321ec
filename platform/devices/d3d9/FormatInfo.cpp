/*
 * Turns surface formats into memory layout: DescribeFormat gives bytes per block and block edge,
 * and FormatPitch and FormatRows use these to size a row and count rows. Uncompressed formats are
 * treated as blocks of one pixel, so the same arithmetic serves both kinds.
 */
#include "platform/devices/d3d9/FormatInfo.h"

namespace D3D9 {

// An unknown format returns false with info reset to its defaults, so no earlier description
// survives.
bool DescribeFormat(D3DFORMAT format, FormatInfo& info) {
    info = FormatInfo{};
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_G16R16:
    case D3DFMT_R32F:
        info.blockBytes = 4;
        return true;
    case D3DFMT_R8G8B8:
        info.blockBytes = 3;
        return true;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_A8P8:
    case D3DFMT_V8U8:
    case D3DFMT_L16:
    case D3DFMT_R16F:
        info.blockBytes = 2;
        return true;
    case D3DFMT_L8:
    case D3DFMT_A8:
    case D3DFMT_P8:
    case D3DFMT_A4L4:
    case D3DFMT_R3G3B2:
        info.blockBytes = 1;
        return true;
    case D3DFMT_A16B16G16R16:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_G32R32F:
        info.blockBytes = 8;
        return true;
    case D3DFMT_A32B32G32R32F:
        info.blockBytes = 16;
        return true;
    // One block covers 4 by 4 pixels, so blockBytes is per 16 pixels here, not per pixel.
    case D3DFMT_DXT1:
        info.blockBytes = 8;
        info.blockSize = 4;
        return true;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        info.blockBytes = 16;
        info.blockSize = 4;
        return true;
    case D3DFMT_D16_LOCKABLE:
        info.blockBytes = 2;
        info.depth = info.lockableDepth = true;
        return true;
    case D3DFMT_D15S1:
    case D3DFMT_D16:
        info.blockBytes = 2;
        info.depth = true;
        return true;
    case D3DFMT_D32F_LOCKABLE:
        info.blockBytes = 4;
        info.depth = info.lockableDepth = true;
        return true;
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D24FS8:
        info.blockBytes = 4;
        info.depth = true;
        return true;
    default:
        return false;
    }
}

uint32_t FormatPitch(const FormatInfo& info, uint32_t width) {
    // A partly covered block counts whole: DXT1 at width 5 has 2 blocks, 16 bytes. R8G8B8 at width
    // 5 has 15 bytes, padded to 16 below; compressed rows are already multiples of 8.
    const uint32_t bytes = (width + info.blockSize - 1) / info.blockSize * info.blockBytes;
    // Rows of pixels start on 4-byte boundaries, as devices lay them out.
    return info.blockSize == 1 ? (bytes + 3) & ~3u : bytes;
}

uint32_t FormatRows(const FormatInfo& info, uint32_t height) {
    // A DXT height of 5 gives 2 rows of blocks, not 5 of pixels.
    return (height + info.blockSize - 1) / info.blockSize;
}

uint32_t FullMipCount(uint32_t width, uint32_t height) {
    // The longer side decides: 256 by 64 gives 9 levels, and a size of 0 or 1 gives 1.
    uint32_t size = width > height ? width : height;
    uint32_t levels = 1;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

}  // namespace D3D9
