#pragma once

#include "render/core/RwTypes.h"

struct RwRaster;
struct RwStream;

// Reads a whole ".dds" file from a stream into a new texture raster; null
// when the file is damaged or cut short, its pixel format is not one the
// reader knows, it is larger than the device's largest texture, or the device
// cannot make the raster. Nothing made along the way is left behind.
//
// Formats the device holds are read level by level (and face by face for a
// cube map) straight into the locked device texture, row by row with the
// file's row length; the others (and sizes the device would change) are
// decoded from the largest level into an image, from which a raster of a
// format the device has is made, with mip levels generated when the file had
// a mip count. A "DXT1" raster has alpha (format 1555) when any of its blocks
// uses the transparent index, else it is 565.
RwRaster* DDSRasterStreamRead(RwStream* stream);

// True when the raster's device data is block-compressed.
RwBool RwD3D9RasterIsCompressed(RwRaster* raster);
