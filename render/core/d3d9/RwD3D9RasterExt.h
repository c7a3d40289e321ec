#pragma once

#include "render/core/RwRaster.h"
#include "platform/devices/d3d9/D3D9.h"

#include <cstdint>

// Palette record of a palettised texture: 256 entries, then its palette number.
struct RwD3D9Palette {
    D3D9::PALETTEENTRY entries[256];
    uint32_t number;
};

// The driver's extension of a raster: the device object behind it and the
// state of its current lock. It is raster plugin data at
// RwD3D9RasterExtOffset, which RwD3D9RasterPluginAttach sets when it
// registers the plugin; until then it follows the record directly.
struct RwD3D9RasterExt {
    // Texture or cube texture (types 0, 4, 5), depth-stencil surface (1), swap-chain surface (2).
    D3D9::IDirect3DResource9* texture;
    RwD3D9Palette* palette;
    uint8_t alpha;
    uint8_t cube;  // low 4 bits: a cube texture; high 4 bits: the current face
    uint8_t automipmap;      // low nibble: the device makes the mip levels; high nibble: block-compressed
    uint8_t lockedMipLevel;  // 255 until the first lock
    D3D9::IDirect3DSurface9* lockedSurface;
    int32_t lockedPitch;
    void* lockedBits;
    D3D9::D3DFORMAT d3dFormat;
    D3D9::IDirect3DSwapChain9* swapChain;
    D3D9::HWND window;
};

extern int32_t RwD3D9RasterExtOffset;

inline RwD3D9RasterExt* RwD3D9RasterGetExt(RwRaster* raster) {
    return reinterpret_cast<RwD3D9RasterExt*>(reinterpret_cast<char*>(raster) + RwD3D9RasterExtOffset);
}

// Level 0 of the raster's texture (of its current cube face for a cube
// texture), with one reference for the caller; null when there is none.
D3D9::IDirect3DSurface9* RwD3D9RasterLevelZeroSurface(RwRaster* raster);
