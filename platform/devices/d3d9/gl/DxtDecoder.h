#pragma once

#include "platform/devices/d3d9/Types.h"

namespace D3D9 {

// Decodes one 4 x 4 block of DXT1 to DXT5 (8 bytes for DXT1, 16 for the
// others) into 16 colours, rows from the top, as D3DCOLOR (alpha in the top
// byte). DXT2 and DXT4 decode as DXT3 and DXT5: their colours are stored
// already multiplied by alpha. False for another format.
bool DecodeDxtBlock(D3DFORMAT format, const uint8_t* block, D3DCOLOR* texels);

// Decodes a whole level of `width` x `height` texels from blocks laid out in
// rows of `pitch` bytes into B8G8R8A8 bytes, `width` * 4 bytes a row.
bool DecodeDxtLevel(D3DFORMAT format, const uint8_t* blocks, uint32_t pitch, uint32_t width, uint32_t height,
                    uint8_t* bgra);

}  // namespace D3D9
