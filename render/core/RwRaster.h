#pragma once

#include <cstdint>

// The engine's raster record: a block of pixels on the device (texture,
// camera frame buffer, z buffer or camera texture). The raster module's
// operations come with the raster module; the driver reads these fields. A
// raster whose parent is itself is top-level; plugin data follows the record.
struct RwRaster {
    RwRaster* parent;
    uint8_t* pixels;
    uint8_t* palette;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t stride;
    int16_t nOffsetX;
    int16_t nOffsetY;
    uint8_t type;  // low 3 bits
    uint8_t privateFlags;
    uint8_t lockFlags;
    uint8_t format;
    // Kept by the driver: the size the top-level raster was created with (saved across a level lock).
    int32_t originalWidth;
    int32_t originalHeight;
    int32_t originalStride;
    int32_t driverSpare;
};

enum RwRasterType : uint8_t {
    RwRasterTypeNormal = 0,
    RwRasterTypeZBuffer = 1,
    RwRasterTypeCamera = 2,
    RwRasterTypeTexture = 4,
    RwRasterTypeCameraTexture = 5,
    RwRasterTypeMask = 7,
};

// The raster that owns the storage: parents followed until one is its own parent.
inline RwRaster* RwRasterGetTopLevel(RwRaster* raster) {
    while (raster->parent != raster)
        raster = raster->parent;
    return raster;
}
