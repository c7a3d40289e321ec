#pragma once

#include "render/core/RwPlugin.h"
#include "render/core/RwTypes.h"

#include <cstdint>

// Rasters: blocks of pixels on the rendering device (textures, a camera's
// frame or z buffer, textures a camera renders into). The module keeps the
// records and hands every pixel operation to the driver's standard functions;
// the driver records any error, the module none of its own. A raster is locked
// at most once at a time: pixels are non-null exactly while a level is locked.
// Every operation needs an opened engine. One thread.

struct RwImage;

// Raster types (bits 0-2 of the raster flags).
enum RwRasterType : uint8_t {
    rwRASTERTYPENORMAL = 0,
    rwRASTERTYPEZBUFFER = 1,
    rwRASTERTYPECAMERA = 2,
    rwRASTERTYPETEXTURE = 4,
    rwRASTERTYPECAMERATEXTURE = 5,
    RwRasterTypeNormal = rwRASTERTYPENORMAL,
    RwRasterTypeZBuffer = rwRASTERTYPEZBUFFER,
    RwRasterTypeCamera = rwRASTERTYPECAMERA,
    RwRasterTypeTexture = rwRASTERTYPETEXTURE,
    RwRasterTypeCameraTexture = rwRASTERTYPECAMERATEXTURE,
    RwRasterTypeMask = 7,
};
constexpr uint32_t rwRASTERTYPEMASK = 0x07;
// Private flag: the raster has no device storage of its own.
constexpr uint32_t rwRASTERDONTALLOCATE = 0x80;

// Pixel formats (bits 8-11) and format flags of the raster flags.
constexpr uint32_t rwRASTERFORMATDEFAULT = 0x0000;
constexpr uint32_t rwRASTERFORMAT1555 = 0x0100;
constexpr uint32_t rwRASTERFORMAT565 = 0x0200;
constexpr uint32_t rwRASTERFORMAT4444 = 0x0300;
constexpr uint32_t rwRASTERFORMATL8 = 0x0400;
constexpr uint32_t rwRASTERFORMAT8888 = 0x0500;
constexpr uint32_t rwRASTERFORMAT888 = 0x0600;
constexpr uint32_t rwRASTERFORMATDEPTH16 = 0x0700;
constexpr uint32_t rwRASTERFORMATDEPTH24 = 0x0800;
constexpr uint32_t rwRASTERFORMATDEPTH32 = 0x0900;
constexpr uint32_t rwRASTERFORMAT555 = 0x0A00;
constexpr uint32_t rwRASTERFORMATPIXELFORMATMASK = 0x0F00;
constexpr uint32_t rwRASTERFORMATAUTOMIPMAP = 0x1000;
constexpr uint32_t rwRASTERFORMATPAL8 = 0x2000;
constexpr uint32_t rwRASTERFORMATPAL4 = 0x4000;
constexpr uint32_t rwRASTERFORMATMIPMAP = 0x8000;

// Lock flags of the record.
constexpr uint8_t rwRASTERGAMMACORRECTED = 0x01;
constexpr uint8_t rwRASTERPIXELLOCKEDREAD = 0x02;
constexpr uint8_t rwRASTERPIXELLOCKEDWRITE = 0x04;
constexpr uint8_t rwRASTERPALETTELOCKED = 0x08;
constexpr uint8_t rwRASTERPALETTELOCKEDWRITE = 0x10;

// Lock modes: bit 0 write, bit 1 read; RwRasterLock puts the level in bits 8-15.
constexpr int32_t rwRASTERLOCKWRITE = 0x01;
constexpr int32_t rwRASTERLOCKREAD = 0x02;
constexpr int32_t rwRASTERLOCKREADWRITE = 0x03;

struct RwRaster {
    RwRaster* parent;  // itself for a raster of its own storage
    uint8_t* pixels;   // the locked level's pixels, null while not locked
    uint8_t* palette;  // the locked palette, null while not locked
    int32_t width;     // while a mip level is locked, that level's size
    int32_t height;
    int32_t depth;
    int32_t stride;    // bytes per row of the locked level
    int16_t nOffsetX;  // position inside the parent
    int16_t nOffsetY;
    uint8_t type;
    uint8_t privateFlags;
    uint8_t lockFlags;
    uint8_t format;    // the upper byte of the raster flags
    // Kept by the driver: the top level's size, saved while a mip level is locked.
    int32_t originalWidth;
    int32_t originalHeight;
    int32_t originalStride;
    int32_t driverSpare;
};

// The raster that owns the storage: parents followed until one is its own parent.
inline RwRaster* RwRasterGetTopLevel(RwRaster* raster) {
    while (raster->parent != raster)
        raster = raster->parent;
    return raster;
}

RwRaster* RwRasterCreate(int32_t width, int32_t height, int32_t depth, int32_t flags);
RwBool RwRasterDestroy(RwRaster* raster);
// `mode` bit 0 write, bit 1 read.
uint8_t* RwRasterLock(RwRaster* raster, uint8_t level, int32_t mode);
RwRaster* RwRasterUnlock(RwRaster* raster);
uint8_t* RwRasterLockPalette(RwRaster* raster, int32_t mode);
RwRaster* RwRasterUnlockPalette(RwRaster* raster);
// 1 without the mip-level flag, −1 when the driver fails.
int32_t RwRasterGetNumLevels(RwRaster* raster);
// Moves the resource arena to the next frame, then presents.
RwRaster* RwRasterShow(RwRaster* raster, void* window, int32_t flags);
RwImage* RwImageSetFromRaster(RwImage* image, RwRaster* raster);
RwRaster* RwRasterSetFromImage(RwRaster* raster, RwImage* image);
// The raster that suits the image for `flags`, without making it; `format` as
// type + format byte × 256.
RwImage* RwImageFindRasterFormat(RwImage* image, int32_t flags, int32_t* width, int32_t* height,
                                 int32_t* depth, int32_t* format);
RwRaster* RwRasterGetCurrentContext();

inline int32_t RwRasterGetFormat(const RwRaster* raster) {
    return int32_t(raster->format) << 8;
}

// Plugin blocks on every raster; register before the engine opens.
int32_t RwRasterRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                               RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
int32_t RwRasterGetPluginOffset(uint32_t pluginID);

void* RwRasterModuleOpen(void* instance, int32_t offset, int32_t size);
void* RwRasterModuleClose(void* instance, int32_t offset, int32_t size);
// Registers the raster module on the engine (plugin 0x407); false on failure.
bool RwRasterPluginAttach();
