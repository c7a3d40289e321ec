#pragma once

#include "platform/devices/d3dx9/D3DX9.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The image readers behind the in-memory texture loader. Each checks the
// whole file against the bytes present before it decodes anything and
// refuses what it cannot read (false); nothing throws but std::bad_alloc.
namespace D3DX9 {

constexpr uint32_t MaxImageSide = 8192;

// The file's information and, when decoded, its levels from the largest:
// rows packed without padding (rows of 4 x 4 blocks for DXT), in `storage`.
struct SImage {
    D3DXIMAGE_INFO info;
    D3D9::D3DFORMAT storage = D3D9::D3DFMT_UNKNOWN;
    std::vector<std::vector<uint8_t>> levels;
};

// Bytes of one packed row of `width` texels (of 4 x 4 blocks for DXT) and the
// number of rows of `height` texels; 0 for a format the readers do not make.
uint32_t ImageRowBytes(D3D9::D3DFORMAT format, uint32_t width);
uint32_t ImageRowCount(D3D9::D3DFORMAT format, uint32_t height);
// A level's side: halved per level, at least 1.
uint32_t ImageLevelSide(uint32_t side, uint32_t level);

// With `decode` false only the information is filled.
bool ReadDdsImage(const uint8_t* data, size_t size, bool decode, SImage& image);
bool ReadPngImage(const uint8_t* data, size_t size, bool decode, SImage& image);
bool ReadBmpImage(const uint8_t* data, size_t size, bool decode, SImage& image);

}  // namespace D3DX9
