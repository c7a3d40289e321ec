#pragma once

#include "render/core/RwTypes.h"
#include "platform/devices/d3d9/D3D9.h"

#include <cstdint>

// The driver's immediate caches of device objects: a set calls the device at
// once, but only when the object differs from the one the device was last
// given. An invalid cache never equals a real object. Vertex declarations are
// shared: equal element lists give one device declaration; each caller that
// receives one owns a reference and gives it back with
// RwD3D9ReleaseVertexDeclaration. Rendering thread only.

struct RwCamera;
struct RwRaster;
struct RwSphere;
struct RwBBox;

// What instanced geometry keeps per stream. `pooled`: the buffer is a region
// of a pooled vertex buffer; `keep`: destruction leaves an unpooled buffer alone.
struct RwD3D9VertexStream {
    D3D9::IDirect3DVertexBuffer9* vertexBuffer;
    uint32_t offset;
    uint32_t stride;
    uint16_t elementFlags = 0;
    uint8_t pooled = 0;
    uint8_t keep = 0;
};

RwBool RwD3D9SetFVFCached(uint32_t fvf);
RwBool RwD3D9SetVertexDeclarationCached(D3D9::IDirect3DVertexDeclaration9* declaration);
RwBool RwD3D9SetVertexShaderCached(D3D9::IDirect3DVertexShader9* shader);
RwBool RwD3D9SetPixelShaderCached(D3D9::IDirect3DPixelShader9* shader);
void RwD3D9SetIndicesCached(D3D9::IDirect3DIndexBuffer9* indexBuffer);
void RwD3D9SetStreamSourceCached(uint32_t stream, D3D9::IDirect3DVertexBuffer9* buffer, uint32_t offset,
                                 uint32_t stride);
// Streams 0 and 1 from two descriptors; without offsets each is bound at 0.
void RwD3D9SetStreamsCached(const RwD3D9VertexStream* streams, RwBool useOffsets);
// `index` 0 to 3; true when unchanged or the device took it.
RwBool RwD3D9SetRenderTargetCached(uint32_t index, D3D9::IDirect3DSurface9* surface);
void RwD3D9SetDepthStencilSurfaceCached(D3D9::IDirect3DSurface9* surface);
// The raster's level-0 surface (none for null) as render target `index`.
RwBool RwD3D9SetRenderTargetRaster(uint32_t index, RwRaster* raster);

// Formats, declaration, shaders, indices and streams become invalid.
void RwD3D9InvalidateDeviceObjectCaches();
// Invalidates, takes the device's default render target and depth-stencil
// surface as cached (targets 1 to 3 none) and resets transforms and lights.
void RwD3D9ResetDeviceCaches();

RwBool RwD3D9CreateVertexDeclarationCached(const D3D9::D3DVERTEXELEMENT9* elements,
                                           D3D9::IDirect3DVertexDeclaration9** declaration);
void RwD3D9ReleaseVertexDeclaration(D3D9::IDirect3DVertexDeclaration9* declaration);
// The number of distinct element lists the cache holds.
int32_t RwD3D9VertexDeclarationCount();
RwBool RwD3D9CreateVertexShader(const uint32_t* function, D3D9::IDirect3DVertexShader9** shader);
RwBool RwD3D9CreatePixelShader(const uint32_t* function, D3D9::IDirect3DPixelShader9** shader);
void RwD3D9ReleaseObject(D3D9::IUnknown* object);

// True only when the sphere or box lies wholly inside the camera's frustum.
RwBool RwD3D9CameraSphereInFrustum(const RwCamera* camera, const RwSphere* sphere);
RwBool RwD3D9CameraBoxInFrustum(const RwCamera* camera, const RwBBox* box);
