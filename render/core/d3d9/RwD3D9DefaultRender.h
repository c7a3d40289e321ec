#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RwD3D9InstanceData;
struct RwResEntry;

// The render step both all-in-one nodes end in: binds the instance data to the
// device and draws its meshes with their materials, textures and texture-stage
// combinations. Unlit geometry without prelit colours is drawn black, keeping
// only the alpha of textures with alpha. Device calls are made only when a
// cache says the value changed. Rendering thread only.

// Object kinds: 1 atomic, 255 world sector. `flags` are the geometry's or world's format flags.
void RwD3D9DefaultRenderCallBack(RwResEntry* entry, void* object, uint8_t objectKind, uint32_t flags);
void RwD3D9RenderBlack(RwD3D9InstanceData* data, RwBool textured);
// Device clipping off when the object lies wholly inside the current camera's frustum.
void RwD3D9UpdateClipping(void* object, uint8_t objectKind);
