#pragma once

#include "render/core/d3d9/RwD3D9Raster.h"

// Shared by the driver's raster files only.

void RwD3D9FillFormatTable();
uint32_t RwD3D9DepthOfCode(uint32_t code);
uint8_t RwD3D9AlphaOfCode(uint32_t code);
bool RwD3D9IsDepthFormat(D3D9::D3DFORMAT format);
// The colour surface of a raster's top level: the level (cube: current face)
// of its texture, with a reference the caller releases, or for a camera its
// swap chain's surface or the default render target, without one (`owned` false).
D3D9::IDirect3DSurface9* RwD3D9RasterSurface(RwRaster* topLevel, uint32_t level, bool* owned);
// A cleared palette record from the driver's pool; null when none can be had.
struct RwD3D9Palette;
RwD3D9Palette* RwD3D9PaletteTake();
