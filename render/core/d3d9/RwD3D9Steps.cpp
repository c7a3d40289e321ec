#include "render/core/d3d9/RwD3D9Steps.h"

#include "platform/d3d9/D3D9.h"

void RwD3D9VideoRasterListOpen() {}
void RwD3D9VideoRasterListClose() {}
void RwD3D9VideoRastersRelease() {}
RwBool RwD3D9VideoRastersRestore() { return 1; }
D3D9::IDirect3DBaseTexture9* RwD3D9RasterDeviceTexture(RwRaster*) { return nullptr; }
int32_t RwD3D9RasterPaletteNumber(RwRaster*) { return -1; }
RwRaster* RwD3D9TextureRaster(RwTexture*) { return nullptr; }
uint32_t RwD3D9TextureFilterAddressing(RwTexture*) { return 0; }

void RwD3D9CameraRastersDestroy(RwCamera*) {}
RwBool RwD3D9CameraRastersForSwapChain(RwCamera*, D3D9::IDirect3DSwapChain9*, D3D9::IDirect3DSurface9*, void*) {
    return 0;
}
void RwD3D9CameraZRasterResize(RwCamera*, int32_t, int32_t) {}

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
