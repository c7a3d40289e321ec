#include "render/core/d3d9/RwD3D9Steps.h"

#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "platform/d3d9/D3D9.h"

void RwD3D9ObjectCachesReset() {}
void RwD3D9ObjectCachesInvalidate() {}
void RwD3D9VertexDeclarationsRelease() {}

void RwD3D9RenderTargetsToDefault() {
    D3D9::IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device)
        return;
    device->SetRenderTarget(0, RwD3D9GetDefaultRenderTarget());
    for (D3D9::DWORD index = 1; index < 4; ++index)
        device->SetRenderTarget(index, nullptr);
    device->SetDepthStencilSurface(RwD3D9GetDefaultDepthStencil());
}

void RwD3D9TransformCachesReset() {}
void RwD3D9TransformCachesFree() {}
void RwD3D9MaterialCachesClear() {}
void RwD3D9ColourFactorsReset() {}
RwBool RwD3D9LightsRestore() { return 1; }

void RwD3D9VideoRasterListOpen() {}
void RwD3D9VideoRasterListClose() {
    RwD3D9PalettesClose();
}
void RwD3D9VideoRastersRelease() {}
RwBool RwD3D9VideoRastersRestore() { return 1; }
void RwD3D9VideoRasterAdd(RwRaster*) {}
void RwD3D9VideoRasterRemove(RwRaster*) {}
void RwD3D9RasterBuildMipLevels(RwRaster*) {}

RwBool RwD3D9RasterSetRenderTarget(RwRaster* raster) {
    D3D9::IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device)
        return 0;
    if (!raster)
        return D3D9::SUCCEEDED(device->SetRenderTarget(0, RwD3D9GetDefaultRenderTarget()));
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(RwD3D9RasterTopLevel(raster));
    if (!ext->object || (ext->cube & 0x0F))
        return 0;
    auto* texture = static_cast<D3D9::IDirect3DTexture9*>(ext->object);
    D3D9::D3DSURFACE_DESC desc;
    if (D3D9::FAILED(texture->GetLevelDesc(0, &desc)) || !(desc.Usage & D3D9::D3DUSAGE_RENDERTARGET))
        return 0;
    D3D9::IDirect3DSurface9* surface = nullptr;
    if (D3D9::FAILED(texture->GetSurfaceLevel(0, &surface)))
        return 0;
    const bool set = D3D9::SUCCEEDED(device->SetRenderTarget(0, surface));
    surface->Release();
    return set;
}

void RwD3D9RasterSetDepthStencil(D3D9::IDirect3DSurface9* surface) {
    if (D3D9::IDirect3DDevice9* device = RwD3D9GetDevice())
        device->SetDepthStencilSurface(surface);
}

void RwD3D9RasterDrawQuad(RwD3D9QuadVertex*, int32_t) {}

D3D9::IDirect3DBaseTexture9* RwD3D9RasterDeviceTexture(RwRaster* raster) {
    if (!raster)
        return nullptr;
    RwRaster* top = RwD3D9RasterTopLevel(raster);
    if (top->type == rwRASTERTYPEZBUFFER || top->type == rwRASTERTYPECAMERA)
        return nullptr;
    return static_cast<D3D9::IDirect3DBaseTexture9*>(RwD3D9RasterGetExt(top)->object);
}

int32_t RwD3D9RasterPaletteNumber(RwRaster* raster) {
    if (!raster)
        return -1;
    const RwD3D9Palette* palette = RwD3D9RasterGetExt(RwD3D9RasterTopLevel(raster))->palette;
    return palette ? int32_t(palette->number) : -1;
}

D3D9::IDirect3DSwapChain9* RwD3D9RasterSwapChain(RwRaster* raster) {
    if (!raster)
        return nullptr;
    return RwD3D9RasterGetExt(RwD3D9RasterTopLevel(raster))->swapChain;
}

RwRaster* RwD3D9TextureRaster(RwTexture* texture) {
    // The raster is the texture record's first field.
    return texture ? *reinterpret_cast<RwRaster**>(texture) : nullptr;
}
uint32_t RwD3D9TextureFilterAddressing(RwTexture*) { return 0; }

void RwD3D9BufferPoolsOpen() {}
void RwD3D9BufferPoolsClose() {}
void RwD3D9DynamicVertexBuffersRelease() {}
RwBool RwD3D9DynamicVertexBuffersRestore() { return 1; }
void RwD3D9DynamicVertexBuffersNextFrame() {}

void RwD3D9Im2DOpen() {}
void RwD3D9Im2DClose() {}
void RwD3D9Im2DReleaseResources() {}
RwBool RwD3D9Im2DRestoreResources() { return 1; }
void RwD3D9Im3DReleaseResources() {}
RwBool RwD3D9Im3DRestoreResources() { return 1; }
