#pragma once

#include "render/ext/ResourceManager.h"

namespace D3D9 {
class IDirect3DResource9;
}

namespace QN {
class CStaticIDList;
}

struct RwRaster;
struct RwTexture;

namespace QNRw {

// The display's named textures: a handle per name that reads the texture
// through the engine's texture reader on first use (DDS files as well as the
// registered image formats, along the texture search path). A texture that
// cannot be read leaves its handle null and is tried again at the next use.
// The names of GetTextureIDList are entered, with handles, when the manager
// is made; any other name is entered by GetHandle. Made by the engine start
// and kept until the engine stops; its destruction destroys every texture,
// and handles kept elsewhere then answer null.
class CRwTextures final : public QN::TResourceManager<RwTexture*> {
public:
    CRwTextures();
    ~CRwTextures() override;

    // The engine's texture read with no mask; null when it fails.
    RwTexture* LoadResource(const char* name) override;
    // Drops one reference of the texture.
    void DestroyResource(RwTexture* texture) override;
};

// The texture names the display registers before the program starts.
QN::CStaticIDList& GetTextureIDList();

// Reads an image file (DDS, PNG or BMP) through the core file system and
// makes an engine raster over a managed Direct3D texture holding the file's
// size, format and levels. Null for a null or empty path, a missing or empty
// file, bytes that are no readable image or a failed creation; logs nothing.
// The raster is the caller's; destroying it releases the texture.
RwRaster* LoadTextureThroughD3DX(const char* path);

// The device object behind the raster (a texture, a cube texture, or the
// surface of a depth or camera raster); null for a null raster.
D3D9::IDirect3DResource9* GetRasterD3DTexture(RwRaster* raster);

// True when level 0 of the raster's device object has a depth format with
// stencil bits (D15S1, D24S8, D24X4S4, D24FS8); false for a null raster, one
// without a device object or one whose level 0 cannot be described.
bool RasterHasStencilFormat(RwRaster* raster);

}  // namespace QNRw
