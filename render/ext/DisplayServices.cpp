/*
 * Reaches the device texture behind an engine texture and destroys rasters through the caller's
 * own pointer.
 */
#include "render/ext/DisplayServices.h"

#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"
#include "platform/devices/d3d9/D3D9.h"

#include <utility>

namespace QNRw {

D3D9::IDirect3DBaseTexture9* GetTextureD3DTexture(RwTexture* texture) {
    if (!texture || !texture->raster)
        return nullptr;
    D3D9::IDirect3DResource9* resource = RwD3D9RasterGetExt(texture->raster)->texture;
    if (!resource)
        return nullptr;
    // The extension holds a general resource, so its type is asked before the downcast. Only plain
    // and cube textures pass; a surface or volume texture gives null.
    const D3D9::D3DRESOURCETYPE type = resource->GetType();
    if (type != D3D9::D3DRTYPE_TEXTURE && type != D3D9::D3DRTYPE_CUBETEXTURE)
        return nullptr;
    return static_cast<D3D9::IDirect3DBaseTexture9*>(resource);
}

void DestroyRasterPtr(RwRaster*& raster) {
    if (RwRaster* held = std::exchange(raster, nullptr))
        RwRasterDestroy(held);
}

}  // namespace QNRw
