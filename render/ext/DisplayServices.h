#pragma once

struct RwRaster;
struct RwTexture;

namespace D3D9 {
class IDirect3DBaseTexture9;
}

// Small raster and texture services the display will own; until it arrives
// they live here with the behaviour the rendering extension relies on.
namespace QNRw {

// The Direct3D texture of the texture's raster; null for a null texture, one
// without a raster or one whose raster holds no device texture (a surface
// of a depth or camera raster is none).
D3D9::IDirect3DBaseTexture9* GetTextureD3DTexture(RwTexture* texture);

// When `raster` holds a raster: clears it, then destroys the raster.
void DestroyRasterPtr(RwRaster*& raster);

}  // namespace QNRw
