/*
 * Forwards steps of the driver's start, stop, loss and frame sequences to the raster, immediate 2D
 * and vertex-buffer pool code, and answers small questions about rasters and textures. The raster
 * and texture getters accept null and return null, 0 or -1 for it, so callers need no test of
 * their own.
 */
#include "render/core/d3d9/RwD3D9Steps.h"

#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9Im2D.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"
#include "platform/devices/d3d9/D3D9.h"

void RwD3D9RasterBuildMipLevels(RwRaster* raster) {
    RwRasterBuildMipLevels(raster, nullptr);
}
// RwD3D9RasterDrawQuad casts one struct to the other. This checks the size alone, so a change in
// member order has to be made in both.
static_assert(sizeof(RwD3D9QuadVertex) == sizeof(RwIm2DVertex));
void RwD3D9RasterDrawQuad(RwD3D9QuadVertex* vertices, int32_t count) {
    // The quad vertex has the 2D vertex's layout; 4 is a triangle strip.
    RwD3D9Im2DRenderPrimitive(4, reinterpret_cast<RwIm2DVertex*>(vertices), count);
}

D3D9::IDirect3DBaseTexture9* RwD3D9RasterDeviceTexture(RwRaster* raster) {
    if (!raster)
        return nullptr;
    // The texture is looked up on the top-level raster, so a sub-raster answers with its parent's.
    RwRaster* top = RwRasterGetTopLevel(raster);
    // Z-buffer and camera rasters answer null whatever their extension holds.
    if (top->type == rwRASTERTYPEZBUFFER || top->type == rwRASTERTYPECAMERA)
        return nullptr;
    return static_cast<D3D9::IDirect3DBaseTexture9*>(RwD3D9RasterGetExt(top)->texture);
}

int32_t RwD3D9RasterPaletteNumber(RwRaster* raster) {
    if (!raster)
        return -1;
    const RwD3D9Palette* palette = RwD3D9RasterGetExt(RwRasterGetTopLevel(raster))->palette;
    return palette ? int32_t(palette->number) : -1;
}

RwRaster* RwD3D9TextureRaster(RwTexture* texture) {
    return texture ? texture->raster : nullptr;
}
uint32_t RwD3D9TextureFilterAddressing(RwTexture* texture) {
    return texture ? texture->filterAddressing : 0;
}

void RwD3D9BufferPoolsOpen() {
    RwD3D9VertexBufferPoolsOpen();
}
void RwD3D9BufferPoolsClose() {
    RwD3D9VertexBufferPoolsClose();
}
void RwD3D9DynamicVertexBuffersRelease() {
    RwD3D9VertexBufferPoolsRelease();
}
RwBool RwD3D9DynamicVertexBuffersRestore() {
    return RwD3D9VertexBufferPoolsRestore();
}
void RwD3D9DynamicVertexBuffersNextFrame() {
    RwD3D9DynamicVertexBufferNextFrame();
}

void RwD3D9Im2DReleaseResources() {
    RwD3D9Im2DClose();
}
RwBool RwD3D9Im2DRestoreResources() {
    return RwD3D9Im2DOpen();
}
