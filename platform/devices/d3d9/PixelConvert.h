#pragma once

#include "platform/devices/d3d9/Types.h"

namespace D3D9 {

// Writes a colour as one pixel of the format; false for a format without a colour form.
bool ColourToPixel(D3DFORMAT format, D3DCOLOR colour, uint8_t* pixel);
// Reads one pixel of the format as RGBA bytes (alpha 255 where the format has none).
bool PixelToRgba(D3DFORMAT format, const uint8_t* pixel, uint8_t* rgba);

}  // namespace D3D9
