#pragma once

#include "render/core/RwDevice.h"
#include "render/core/RwTypes.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"
#include "platform/devices/d3d9/D3D9.h"

#include <cstdint>

// The driver's side of rasters: an extension on every raster that holds the
// device object behind it and the state of its current lock, the format codes
// and their device formats, creation and destruction, locks (camera rasters
// and camera textures through a system-memory copy), palettes, the raster
// context that clear and render draw into, and the colour conversions. The
// standard functions answer non-zero on success; on failure the driver has
// recorded an RwError unless a format is merely refused. Rendering thread only.

struct RwRaster;
struct RwRGBA;
struct RwTexture;

constexpr uint32_t RwD3D9RasterPluginId = 0x40C;
// Private flags of the driver.
constexpr uint8_t RwD3D9RasterDynamic = 0x08;
constexpr uint8_t RwD3D9RasterOwnedTexture = 0x20;

// Registers the extension and fills the device format table (the driver's plugin hook).
RwBool RwD3D9RasterPluginAttach();

// Device format table rows.
struct RwD3D9FormatInfo {
    uint8_t alpha;
    uint8_t depth;
    uint16_t code;
};
// The row of a D3DFORMAT; all zero for those without one.
RwD3D9FormatInfo RwD3D9FormatInfoOf(D3D9::D3DFORMAT format);
// The device format of a pixel code (flags & 0x0F00); D3DFMT_UNKNOWN without a row.
D3D9::D3DFORMAT RwD3D9DeviceFormatOfCode(uint32_t code);

// Standard functions.
RwBool RwD3D9RasterCreate(void* ignored, void* raster, int32_t flags);
RwBool RwD3D9RasterDestroy(void* ignored, void* raster, int32_t ignoredNumber);
RwBool RwD3D9TextureSetRaster(void* texture, void* raster, int32_t ignored);
RwBool RwD3D9RasterGetNumLevels(void* count, void* raster, int32_t ignored);
RwBool RwD3D9RGBToPixel(void* pixel, void* colour, int32_t flags);
RwBool RwD3D9PixelToRGB(void* colour, void* pixel, int32_t flags);
RwBool RwD3D9SetRasterContext(void* ignored, void* raster, int32_t ignoredNumber);
RwBool RwD3D9RasterSubRaster(void* subRaster, void* parent, int32_t ignored);
RwBool RwD3D9RasterClearRect(void* ignored, void* rectangle, int32_t value);
RwBool RwD3D9RasterClear(void* ignored, void* ignoredRaster, int32_t value);
RwBool RwD3D9RasterLock(void* pixels, void* raster, int32_t mode);
RwBool RwD3D9RasterUnlock(void* ignored, void* raster, int32_t ignoredNumber);
RwBool RwD3D9RasterRender(void* source, void* rectangle, int32_t ignored);
RwBool RwD3D9RasterRenderScaled(void* source, void* rectangle, int32_t ignored);
RwBool RwD3D9RasterRenderFast(void* source, void* rectangle, int32_t ignored);
RwBool RwD3D9RasterLockPalette(void* palette, void* raster, int32_t mode);
RwBool RwD3D9RasterUnlockPalette(void* ignored, void* raster, int32_t ignoredNumber);
// Puts the raster functions into a table of the standard functions.
void RwD3D9RasterStandardFunctions(RwStandardFunc* table, int32_t count);

// The raster that clear and render draw into; null until set.
RwRaster* RwD3D9GetRasterContext();

// Fits a texture size to the device's limits and size rules.
void RwD3D9ClampTextureSize(int32_t* width, int32_t* height, uint32_t flags);
// Device format checks: every call of CheckDeviceFormat (and CheckDepthStencilMatch) succeeds;
// the automatic-mip checks need exactly D3D_OK and D3DCAPS2_CANAUTOGENMIPMAP.
bool RwD3D9CheckTextureFormat(D3D9::D3DFORMAT format);
bool RwD3D9CheckCubeTextureFormat(D3D9::D3DFORMAT format);
bool RwD3D9CheckRenderTargetFormat(D3D9::D3DFORMAT format);
bool RwD3D9CheckRenderTargetCubeFormat(D3D9::D3DFORMAT format);
bool RwD3D9CheckDepthTextureFormat(D3D9::D3DFORMAT format);
bool RwD3D9CheckDepthSurfaceFormat(D3D9::D3DFORMAT format);
bool RwD3D9CheckAutoMipFormat(D3D9::D3DFORMAT format);
bool RwD3D9CheckAutoMipRenderTargetFormat(D3D9::D3DFORMAT format);
bool RwD3D9CheckAutoMipCubeFormat(D3D9::D3DFORMAT format);
bool RwD3D9CheckRasterTypeFormat(bool cube, D3D9::D3DFORMAT format, uint32_t type);

uint8_t RwD3D9TextureHasAlpha(RwTexture* texture);
uint8_t RwD3D9RasterIsCubeMap(RwRaster* raster);

// Palette numbers: returned ones first, else a counter from 0.
uint32_t RwD3D9PaletteNumberAlloc();
void RwD3D9PaletteNumberFree(uint32_t number);
// Frees the palette pool and the number stack, resets the counter (at driver close).
void RwD3D9PalettesClose();
