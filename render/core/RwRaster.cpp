/*
 * Manages raster records and forwards work on their pixels to the driver through the engine's
 * standard function table. Records come from a free list whose element size is the raster struct
 * plus every registered plugin block, so plugins must be registered before the module opens.
 * Creation fills a record, lets the driver complete it and then runs the plugin constructors;
 * destruction goes the opposite way. The free list and the context stack live in the module's
 * block inside the engine instance, found through the offset stored at opening, so raster
 * operations that use them need that step first.
 */
#include "render/core/RwRaster.h"

#include "render/core/RwCoreModules.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwImage.h"
#include "render/core/RwResources.h"

#include <cstring>

namespace {

constexpr int32_t ContextStackSize = 10;
constexpr uint32_t RecordsPerBlock = 128;
constexpr uint32_t FreeListHint = 0x40407;
constexpr uint32_t RecordHint = 0x30407;

// Per-engine state, placed in the block the engine reserves for this module.
struct RwRasterGlobals {
    RwRaster* contextStack[ContextStackSize];
    int32_t contextTop;
    RwRaster builtInContext;
    RwFreeList rasterFreeList;
};

// Kept outside the engine block because plugins register while no engine is open and that block is
// not yet available.
RwPluginRegistry g_rasterRegistry = RwPluginRegistryOf(sizeof(RwRaster));
// Stays -1 until the module opens; RasterState is only meaningful after that.
int32_t g_moduleOffset = -1;

RwRasterGlobals* RasterState() {
    return static_cast<RwRasterGlobals*>(RwEnginePluginBlock(g_moduleOffset));
}

// The meaning of the three arguments depends on the slot: creation passes no output and the flags
// as the number, while a lock passes the address of the result pointer.
RwBool CallDriver(RwStandardSlot slot, void* out, void* inOut, int32_t number) {
    return g_rwEngineInstance->standardFunctions[slot](out, inOut, number);
}

}  // namespace

RwRaster* RwRasterCreate(int32_t width, int32_t height, int32_t depth, int32_t flags) {
    RwRasterGlobals* globals = RasterState();
    auto* raster = static_cast<RwRaster*>(g_rwEngineInstance->freeListAlloc(&globals->rasterFreeList, RecordHint));
    if (!raster)
        return nullptr;
    // The driver reads the requested dimensions from the record; the flags reach it separately as
    // the call's number.
    raster->width = width;
    raster->height = height;
    raster->depth = depth;
    raster->stride = 0;
    raster->nOffsetX = 0;
    raster->nOffsetY = 0;
    raster->type = 0;
    raster->privateFlags = 0;
    raster->lockFlags = 0;
    raster->format = 0;
    raster->originalWidth = 0;
    raster->originalHeight = 0;
    raster->originalStride = 0;
    raster->driverSpare = 0;
    // A raster that is its own parent ends the walk in RwRasterGetTopLevel.
    raster->parent = raster;
    raster->pixels = nullptr;
    raster->palette = nullptr;
    // Plugin constructors have not run yet, so on failure returning the record is the only cleanup
    // needed here.
    if (!CallDriver(RwSlotRasterCreate, nullptr, raster, flags)) {
        g_rwEngineInstance->freeListFree(&globals->rasterFreeList, raster);
        return nullptr;
    }
    RwPluginRegistryInitObject(&g_rasterRegistry, raster);
    return raster;
}

RwBool RwRasterDestroy(RwRaster* raster) {
    // Plugin destructors run first, while the driver's side of the raster still exists; the record
    // is freed last because both steps use it.
    RwPluginRegistryDeinitObject(&g_rasterRegistry, raster);
    CallDriver(RwSlotRasterDestroy, nullptr, raster, 0);
    g_rwEngineInstance->freeListFree(&RasterState()->rasterFreeList, raster);
    return 1;
}

uint8_t* RwRasterLock(RwRaster* raster, uint8_t level, int32_t mode) {
    uint8_t* pixels = nullptr;
    // The level goes above the mode's byte: level 2 with write mode 1 becomes 513, or 0x201.
    if (!CallDriver(RwSlotRasterLock, &pixels, raster, int32_t(level) * 256 + mode))
        return nullptr;
    return pixels;
}

RwRaster* RwRasterUnlock(RwRaster* raster) {
    CallDriver(RwSlotRasterUnlock, nullptr, raster, 0);
    return raster;
}

uint8_t* RwRasterLockPalette(RwRaster* raster, int32_t mode) {
    uint8_t* palette = nullptr;
    if (!CallDriver(RwSlotPaletteLock, &palette, raster, mode))
        return nullptr;
    return palette;
}

RwRaster* RwRasterUnlockPalette(RwRaster* raster) {
    CallDriver(RwSlotPaletteUnlock, nullptr, raster, 0);
    // Clears both palette lock bits here, whatever the driver returned; the gamma and pixel lock
    // bits are kept.
    raster->lockFlags &= uint8_t(~(rwRASTERPALETTELOCKED | rwRASTERPALETTELOCKEDWRITE));
    return raster;
}

int32_t RwRasterGetNumLevels(RwRaster* raster) {
    // The format byte is shifted up by 8 before the test, so the mipmap flag 0x8000 is the byte's
    // top bit. Without it the driver is not asked.
    if (!(RwRasterGetFormat(raster) & rwRASTERFORMATMIPMAP))
        return 1;
    int32_t levels = 0;
    if (!CallDriver(RwSlotMipLevelCount, &levels, raster, 0))
        return -1;
    return levels;
}

RwRaster* RwRasterShow(RwRaster* raster, void* window, int32_t flags) {
    // Runs before presenting, so the arena advances even when the driver then fails and null is
    // returned.
    RwResourcesNewFrame();
    return CallDriver(RwSlotRasterShow, raster, window, flags) ? raster : nullptr;
}

RwImage* RwImageSetFromRaster(RwImage* image, RwRaster* raster) {
    if (!CallDriver(RwSlotImageFromRaster, image, raster, 0))
        return nullptr;
    // The gamma mark is carried over here, after the driver call has succeeded;
    // RwRasterSetFromImage does the same in the other direction.
    if (raster->lockFlags & rwRASTERGAMMACORRECTED)
        image->flags |= RwImageGammaCorrected;
    return image;
}

RwRaster* RwRasterSetFromImage(RwRaster* raster, RwImage* image) {
    if (!CallDriver(RwSlotRasterFromImage, raster, image, 0))
        return nullptr;
    if (image->flags & RwImageGammaCorrected)
        raster->lockFlags |= rwRASTERGAMMACORRECTED;
    return raster;
}

RwImage* RwImageFindRasterFormat(RwImage* image, int32_t flags, int32_t* width, int32_t* height,
                                 int32_t* depth, int32_t* format) {
    // A temporary record on the stack receives the driver's answer. It takes nothing from the free
    // list and runs no plugin constructors. The four outputs are written only on success: type 4
    // with format byte 0x85 yields 0x8504.
    RwRaster scratch{};
    scratch.parent = &scratch;
    if (!CallDriver(RwSlotRasterFormatForImage, &scratch, image, flags))
        return nullptr;
    *width = scratch.width;
    *height = scratch.height;
    *depth = scratch.depth;
    *format = int32_t(scratch.type) + RwRasterGetFormat(&scratch);
    return image;
}

// Right after opening this is the built-in context, not a raster made by RwRasterCreate.
RwRaster* RwRasterGetCurrentContext() {
    RwRasterGlobals* globals = RasterState();
    return globals->contextStack[globals->contextTop];
}

int32_t RwRasterRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                               RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB) {
    return RwPluginRegistryAddPlugin(&g_rasterRegistry, size, pluginID, constructCB, destructCB, copyCB);
}

int32_t RwRasterGetPluginOffset(uint32_t pluginID) {
    return RwPluginRegistryGetPluginOffset(&g_rasterRegistry, pluginID);
}

void* RwRasterModuleOpen(void* instance, int32_t offset, int32_t) {
    // Must come first, since RasterState finds the block through this offset.
    g_moduleOffset = offset;
    RwRasterGlobals* globals = RasterState();
    std::memset(&globals->builtInContext, 0, sizeof(globals->builtInContext));
    // Marks the built-in context as having no device storage of its own.
    globals->builtInContext.privateFlags = rwRASTERDONTALLOCATE;
    globals->contextStack[0] = &globals->builtInContext;
    globals->contextTop = 0;
    // Reads the registry's size at this moment, which fixes the record size for as long as the
    // engine stays open. If the pool cannot be made, null reports the failure.
    if (!RwFreeListCreateAndPreallocate(uint32_t(g_rasterRegistry.size), RecordsPerBlock, 8, 1,
                                        &globals->rasterFreeList, FreeListHint)) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "the raster records");
        return nullptr;
    }
    return instance;
}

void* RwRasterModuleClose(void* instance, int32_t, int32_t) {
    RwFreeListDestroy(&RasterState()->rasterFreeList);
    return instance;
}

// Only reserves the block and hands over the open and close callbacks; the state is set up when
// the engine calls RwRasterModuleOpen. A negative offset means the registration was refused.
bool RwRasterPluginAttach() {
    return RwEngineRegisterPlugin(sizeof(RwRasterGlobals), RwPluginIdRasters, RwRasterModuleOpen,
                                  RwRasterModuleClose) >= 0;
}
