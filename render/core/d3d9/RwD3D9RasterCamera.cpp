#include "render/core/RwCamera.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9Steps.h"

// The rasters of a camera that presents to a window of its own.

using namespace D3D9;

void RwD3D9CameraRastersDestroy(RwCamera* camera) {
    if (camera->zBuffer)
        RwRasterDestroy(camera->zBuffer);
    if (camera->frameBuffer)
        RwRasterDestroy(camera->frameBuffer);
}

RwBool RwD3D9CameraRastersForSwapChain(RwCamera* camera, IDirect3DSwapChain9* swapChain,
                                       IDirect3DSurface9* backBuffer, void* window) {
    D3DSURFACE_DESC desc;
    if (backBuffer->GetDesc(&desc) != D3D_OK)
        return 0;
    // Not limited by the main window's client area: its size is the swap chain's.
    RwRaster* frame = RwRasterCreate(int32_t(desc.Width), int32_t(desc.Height), 0,
                                     rwRASTERTYPECAMERA | rwRASTERDONTALLOCATE);
    if (!frame)
        return 0;
    RwRaster* z = RwRasterCreate(int32_t(desc.Width), int32_t(desc.Height), 0, rwRASTERTYPEZBUFFER);
    if (!z) {
        RwRasterDestroy(frame);
        return 0;
    }
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(frame);
    // The swap chain holds its back buffer; the raster holds the swap chain.
    ext->texture = backBuffer;
    ext->swapChain = swapChain;
    ext->window = static_cast<HWND>(window);
    camera->frameBuffer = frame;
    camera->zBuffer = z;
    return 1;
}

void RwD3D9CameraZRasterResize(RwCamera* camera, int32_t width, int32_t height) {
    if (camera->zBuffer)
        RwRasterDestroy(camera->zBuffer);
    camera->zBuffer = RwRasterCreate(width, height, 0, rwRASTERTYPEZBUFFER);
}
