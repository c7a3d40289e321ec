#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

// Textures stored in the driver's own form: one struct chunk (type 1) holding
// the texture's names, filtering and addressing, the raster's format, size and
// palette and the bytes of every stored mip level as the device holds them
// (rows with their padding), all little-endian:
//   0  platform id, 9            4  filter (bits 0-7), u (8-11), v (12-15) addressing
//   8  name, 32 bytes            40 mask name, 32 bytes
//   72 format byte × 256         76 device format (D3DFORMAT)
//   80 width, 2 bytes            82 height, 2 bytes
//   84 depth                     85 level count
//   86 raster type               87 flags: 1 alpha, 2 cube, 4 device-made mips, 8 block-compressed
//   88 palette: 128 bytes with the 4-bit flag, 1024 with the 8-bit flag
//   then per face (6 for a cube, else 1) and stored level (only level 0 when
//   the device makes the mips): a byte count and that many bytes.
// Standard functions 25-27; they answer 0 on failure and record no error of
// their own. A read refuses (leaving nothing behind) a chunk whose size or
// level count the device cannot hold, whose format or type is not a texture
// the device makes, whose byte counts pass the chunk's end or the locked
// level's bytes, or that differs from the raster it makes. Rendering thread only.

// Slot 25: `size` (uint32_t*) gets the chunk's size, header included, for `texture`.
RwBool RwD3D9NativeTextureGetSize(void* size, void* texture, int32_t ignored);
// Slot 26: reads one chunk from `stream`; `result` (RwTexture**) gets a new texture.
RwBool RwD3D9NativeTextureRead(void* stream, void* result, int32_t ignored);
// Slot 27: writes `texture` to `stream`; a failure leaves a partly written chunk.
RwBool RwD3D9NativeTextureWrite(void* stream, void* texture, int32_t ignored);
