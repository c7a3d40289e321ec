#pragma once

#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "platform/devices/d3d9/D3D9.h"

#include <cstdint>

// Conversions between images and rasters on the Direct3D 9 driver (standard
// functions 6, 7 and 9) and the choice of a raster format for an image. A
// raster the caller locked is read or written at its locked level; otherwise
// level 0 is locked and unlocked here. Failures record an error and answer
// false; block-compressed rasters are neither read nor written.

using RwD3D9PixelReader = RwRGBA (*)(uint32_t value);
using RwD3D9PixelWriter = uint32_t (*)(RwRGBA colour);

// The reader and writer of a device format; null when it has none.
RwD3D9PixelReader RwD3D9PixelReaderOf(D3D9::D3DFORMAT format);
RwD3D9PixelWriter RwD3D9PixelWriterOf(D3D9::D3DFORMAT format);
// (30 r + 59 g + 11 b) / 100.
inline uint32_t RwD3D9Luminance(RwRGBA c) {
    return (30u * c.red + 59u * c.green + 11u * c.blue) / 100u;
}

// The raster format code (pixel code and palette bits) that suits the image.
uint32_t RwD3D9SelectRasterFormatForImage(const RwImage* image);
// The flags' format bits with a pixel code the device can hold for `type`.
uint32_t RwD3D9SelectRasterFormat(uint32_t type, uint32_t flags);
// An indexed copy of the image with 2^depth colours; null on failure.
RwImage* RwD3D9ImagePalettize(const RwImage* image, int32_t depth);

// Standard functions 6, 7 and 9.
RwBool RwD3D9ImageGetFromRaster(void* image, void* raster, int32_t ignored);
RwBool RwD3D9RasterSetFromImage(void* raster, void* image, int32_t ignored);
RwBool RwD3D9ImageFindRasterFormat(void* raster, void* image, int32_t flags);
