#pragma once

#include "render/core/RwRaster.h"
#include "platform/devices/d3d9/D3D9.h"

#include <cstdint>

// Rasters made straight from a device format (block-compressed DXT1-5
// included), and the conversion of a raster into a plain 16- or 32-bit
// texture with generated mip levels.

// A texture raster of `format`; null when the format fails its check or the
// device refuses it. DXT formats give depth 16 and the compression nibble.
RwRaster* RwD3D9RasterCreateWithFormat(int32_t width, int32_t height, D3D9::D3DFORMAT format, uint32_t flags);
// Re-creates the raster as a plain texture holding its pixels. False (the
// raster unchanged) for a compressed raster, false when a later step fails.
RwBool RwD3D9RasterConvertToPlainFormat(RwRaster* raster);
