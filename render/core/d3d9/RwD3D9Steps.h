#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

// Steps of the driver's start, stop and device-loss sequences that belong to
// its other modules: the device-object caches, transforms and lights, buffer
// pools, immediate 2D and 3D, and rasters in video memory. The driver calls
// them by these names in the order of its sequences; a module that is not
// there yet has nothing to do, and its restore steps succeed.

struct RwCamera;
struct RwRaster;
struct RwTexture;

namespace D3D9 {
class IDirect3DBaseTexture9;
class IDirect3DSurface9;
class IDirect3DSwapChain9;
class IDirect3DSurface9;
}

// Device-object caches: render target, depth, vertex format, shader, stream and index.
void RwD3D9ObjectCachesReset();
void RwD3D9ObjectCachesInvalidate();
// Releases every cached vertex declaration and frees the cache.
void RwD3D9VertexDeclarationsRelease();
// Render target 0 back to the default one, 1 to 3 to none, the default depth-stencil surface.
void RwD3D9RenderTargetsToDefault();

// Transforms, lights and the material.
void RwD3D9TransformCachesReset();
void RwD3D9TransformCachesFree();
void RwD3D9MaterialCachesClear();
void RwD3D9ColourFactorsReset();
RwBool RwD3D9LightsRestore();

// Rasters in video memory and their palettes.
void RwD3D9VideoRasterListOpen();
void RwD3D9VideoRasterListClose();
void RwD3D9VideoRastersRelease();
RwBool RwD3D9VideoRastersRestore();
// A raster joins or leaves the list of rasters in video memory.
void RwD3D9VideoRasterAdd(RwRaster* raster);
void RwD3D9VideoRasterRemove(RwRaster* raster);
// Rasters on the list.
uint32_t RwD3D9VideoRasterCount();
// Rebuilds a texture's lower mip levels from level 0 (the texture module's).
void RwD3D9RasterBuildMipLevels(RwRaster* raster);
// A pre-transformed, textured vertex of immediate 2D.
struct RwD3D9QuadVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
// Draws the vertices as a triangle strip through immediate 2D.
void RwD3D9RasterDrawQuad(RwD3D9QuadVertex* vertices, int32_t count);
// The device texture of a raster's driver extension, or null.
D3D9::IDirect3DBaseTexture9* RwD3D9RasterDeviceTexture(RwRaster* raster);
// The palette number of a raster, or -1 without a palette.
int32_t RwD3D9RasterPaletteNumber(RwRaster* raster);
// The raster's own swap chain, or null.
D3D9::IDirect3DSwapChain9* RwD3D9RasterSwapChain(RwRaster* raster);
// A texture's raster and its filter-and-addressing word.
RwRaster* RwD3D9TextureRaster(RwTexture* texture);
uint32_t RwD3D9TextureFilterAddressing(RwTexture* texture);

// Camera rasters made and destroyed by the raster module for a camera on its own window.
// Destroys the camera's frame-buffer and z rasters (the caller clears the pointers).
void RwD3D9CameraRastersDestroy(RwCamera* camera);
// A camera raster on the swap chain's back buffer and a z raster of its size
// become the camera's; the frame-buffer raster takes the swap chain's
// reference. False when they cannot be made.
RwBool RwD3D9CameraRastersForSwapChain(RwCamera* camera, D3D9::IDirect3DSwapChain9* swapChain,
                                       D3D9::IDirect3DSurface9* backBuffer, void* window);
// Replaces the camera's z raster by one of the given size.
void RwD3D9CameraZRasterResize(RwCamera* camera, int32_t width, int32_t height);

// Buffer pools and dynamic vertex buffers.
void RwD3D9BufferPoolsOpen();
void RwD3D9BufferPoolsClose();
void RwD3D9DynamicVertexBuffersRelease();
RwBool RwD3D9DynamicVertexBuffersRestore();
void RwD3D9DynamicVertexBuffersNextFrame();

// Immediate 2D and the immediate-3D pipeline.
RwBool RwD3D9Im2DOpen();
void RwD3D9Im2DClose();
void RwD3D9Im2DReleaseResources();
RwBool RwD3D9Im2DRestoreResources();
void RwD3D9Im3DReleaseResources();
RwBool RwD3D9Im3DRestoreResources();
