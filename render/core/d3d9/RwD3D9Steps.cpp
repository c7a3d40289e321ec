#include "render/core/d3d9/RwD3D9Steps.h"

#include "render/core/d3d9/RwD3D9Driver.h"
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
void RwD3D9VideoRasterListClose() {}
void RwD3D9VideoRastersRelease() {}
RwBool RwD3D9VideoRastersRestore() { return 1; }
D3D9::IDirect3DBaseTexture9* RwD3D9RasterDeviceTexture(RwRaster*) { return nullptr; }
int32_t RwD3D9RasterPaletteNumber(RwRaster*) { return -1; }
D3D9::IDirect3DSwapChain9* RwD3D9RasterSwapChain(RwRaster*) { return nullptr; }
RwRaster* RwD3D9TextureRaster(RwTexture*) { return nullptr; }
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
