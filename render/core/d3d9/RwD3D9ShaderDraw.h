#pragma once

#include "platform/devices/d3d9/Types.h"

struct RwD3D9InstanceData;
struct RwD3D9MeshInstance;
struct RwD3D9ShaderFeatures;
struct RwD3D9ShaderSlots;
struct RwRGBA;

// Per-mesh work of the vertex-shader pipelines: the material colour and fog
// registers, and drawing one mesh with its shader and the texture stage its
// material needs. Device results pass back unchanged; nothing raises an
// engine error. Rendering thread only.

// Loads the colour, each byte times 1/255, into the register in `slots` byte 0.
D3D9::HRESULT RwD3D9SetVertexShaderColor(const RwRGBA* colour, const RwD3D9ShaderSlots* slots);
// Loads the fog parameters of the features' mode into the register in `slots`
// byte 1; nothing for mode 0 or a device with W-based fog.
D3D9::HRESULT RwD3D9SetVertexShaderFog(const RwD3D9ShaderFeatures* features, const RwD3D9ShaderSlots* slots);
// Draws one mesh of the instance data, indexed when it has an index buffer.
D3D9::HRESULT RwD3D9ShaderDrawMesh(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh);
