#pragma once

#include "platform/devices/d3d9/Types.h"

#include <cstddef>

namespace D3D9 {

// Memory layout of a pixel format: uncompressed formats are blocks of one
// pixel, block-compressed ones blocks of 4 x 4.
struct FormatInfo {
    uint32_t blockBytes = 0;
    uint32_t blockSize = 1;
    bool depth = false;
    bool lockableDepth = false;
};

// False for a format the layer cannot keep in memory.
bool DescribeFormat(D3DFORMAT format, FormatInfo& info);
// Bytes per row of blocks; rows of blocks in a height.
uint32_t FormatPitch(const FormatInfo& info, uint32_t width);
uint32_t FormatRows(const FormatInfo& info, uint32_t height);
// Number of levels of a full mip chain down to 1 x 1.
uint32_t FullMipCount(uint32_t width, uint32_t height);

}  // namespace D3D9
