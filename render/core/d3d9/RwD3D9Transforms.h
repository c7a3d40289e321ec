#pragma once

#include "render/core/RwTypes.h"
#include "platform/devices/d3d9/D3D9.h"

#include <cstdint>

// The fixed-function side of drawing, each value cached so that an unchanged
// one never reaches the device: transforms (compared bit for bit), the world
// matrix of the object being drawn, lights, the material built from an engine
// material's surface properties, and two colour factors whose product stands
// in for the material colour. Rendering thread only.

struct RwMatrix;
struct RwRGBA;

// The engine material's coefficients, in this order.
struct RwSurfaceProperties {
    float ambient;
    float specular;
    float diffuse;
};

// `state` 0 to 259; a null matrix is the identity.
RwBool RwD3D9SetTransformCached(uint32_t state, const D3D9::D3DMATRIX* matrix);
// The slot's matrix, the identity when it was never set; nothing for a null destination.
void RwD3D9GetTransformCached(uint32_t state, D3D9::D3DMATRIX* matrix);
// An engine matrix (null or flagged identity: the identity) as the world transform.
RwBool RwD3D9SetWorldMatrixCached(const RwMatrix* matrix);
void RwD3D9ResetTransformCache();

RwBool RwD3D9SetLightCached(uint32_t index, const D3D9::D3DLIGHT9* light);
RwBool RwD3D9EnableLightCached(uint32_t index, RwBool enable);
// Sends every light and its enable flag again (after a reset).
RwBool RwD3D9RestoreLights();
// Forgets every light (device start).
void RwD3D9ResetLights();

RwBool RwD3D9SetMaterialCached(const D3D9::D3DMATERIAL9* material);
// `colour` is not read: the colour-factor product is used. Flags bit 3: the vertices carry colours.
RwBool RwD3D9SetSurfaceProperties(const RwSurfaceProperties* surfaceProperties, const RwRGBA* colour,
                                  uint32_t flags);
// Factor 0 or 1 (null: opaque white); another index only recomputes the product.
void RwD3D9SetColorFactor(uint32_t index, const RwRGBA* colour);
RwRGBA RwD3D9GetColorFactorProduct();
// The ambient light colour the lighting code writes (red, green, blue).
float* RwD3D9AmbientLightColour();
