#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

// The display driver as the engine sees it: one system entry that takes
// numbered requests, a device block that the driver copies into the engine
// instance at open, and a table of 29 standard functions that it fills.

struct RwIm2DVertex;

// The driver's system entry: (request, out, in-out, number), true on success.
using RwSystemFunc = RwBool (*)(int32_t request, void* out, void* inOut, int32_t number);
// A standard function: three arguments the calling operation passes, true on success.
using RwStandardFunc = RwBool (*)(void* out, void* inOut, int32_t number);

using RwRenderStateSetFunction = RwBool (*)(int32_t state, void* value);
using RwRenderStateGetFunction = RwBool (*)(int32_t state, void* value);
using RwIm2DRenderLineFunction = RwBool (*)(RwIm2DVertex* vertices, int32_t numVertices, int32_t vert1,
                                            int32_t vert2);
using RwIm2DRenderTriangleFunction = RwBool (*)(RwIm2DVertex* vertices, int32_t numVertices, int32_t vert1,
                                                int32_t vert2, int32_t vert3);
using RwIm2DRenderPrimitiveFunction = RwBool (*)(int32_t primitiveType, RwIm2DVertex* vertices,
                                                 int32_t numVertices);
using RwIm2DRenderIndexedPrimitiveFunction = RwBool (*)(int32_t primitiveType, RwIm2DVertex* vertices,
                                                        int32_t numVertices, uint16_t* indices,
                                                        int32_t numIndices);

// The device block, written by the driver at open (request 4).
struct RwDevice {
    float gammaCorrection;
    RwSystemFunc system;
    float zBufferNear;
    float zBufferFar;
    RwRenderStateSetFunction setRenderState;
    RwRenderStateGetFunction getRenderState;
    RwIm2DRenderLineFunction im2DRenderLine;
    RwIm2DRenderTriangleFunction im2DRenderTriangle;
    RwIm2DRenderPrimitiveFunction im2DRenderPrimitive;
    RwIm2DRenderIndexedPrimitiveFunction im2DRenderIndexedPrimitive;
};

// Requests of the system entry.
enum RwDeviceRequest : int32_t {
    RwRequestOpen = 0,
    RwRequestClose = 1,
    RwRequestStart = 2,
    RwRequestStop = 3,
    RwRequestDeviceBlock = 4,
    RwRequestVideoModeCount = 5,
    RwRequestVideoModeInfo = 6,
    RwRequestSetVideoMode = 7,
    RwRequestFocus = 8,
    RwRequestCurrentVideoMode = 10,
    RwRequestStandardFunctions = 11,
    RwRequestTextureMemory = 12,
    RwRequestSubSystemCount = 13,
    RwRequestSubSystemInfo = 14,
    RwRequestCurrentSubSystem = 15,
    RwRequestSetSubSystem = 16,
    RwRequestFinishStart = 17,
    RwRequestBeforeStop = 18,
    RwRequestLargestTexture = 19,
};

// Slots of the standard-function table.
enum RwStandardSlot : int32_t {
    RwSlotNotSupported = 0,
    RwSlotCameraBeginUpdate = 1,
    RwSlotColourToPixel = 2,
    RwSlotPixelToColour = 3,
    RwSlotRasterCreate = 4,
    RwSlotRasterDestroy = 5,
    RwSlotImageFromRaster = 6,
    RwSlotRasterFromImage = 7,
    RwSlotTextureSetRaster = 8,
    RwSlotRasterFormatForImage = 9,
    RwSlotCameraEndUpdate = 10,
    RwSlotSetDrawRaster = 11,
    RwSlotSubRaster = 12,
    RwSlotClearRasterRect = 13,
    RwSlotClearRaster = 14,
    RwSlotRasterLock = 15,
    RwSlotRasterUnlock = 16,
    RwSlotRasterRender = 17,
    RwSlotRasterRenderScaled = 18,
    RwSlotRasterRenderFast = 19,
    RwSlotRasterShow = 20,
    RwSlotCameraClear = 21,
    RwSlotUnused22 = 22,
    RwSlotPaletteLock = 23,
    RwSlotPaletteUnlock = 24,
    RwSlotNativeTextureSize = 25,
    RwSlotNativeTextureRead = 26,
    RwSlotNativeTextureWrite = 27,
    RwSlotMipLevelCount = 28,
    RwStandardSlotCount = 29,
};

// RwEngineOpen's parameters: the window to render into.
struct RwEngineOpenParams {
    void* window;
};

// An adapter: its name, at most 80 bytes with the terminator.
struct RwSubSystemInfo {
    char name[80];
};

struct RwVideoMode {
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t flags;
    int32_t refreshRate;
    int32_t format;
};
