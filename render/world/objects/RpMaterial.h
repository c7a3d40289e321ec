#pragma once

#include "render/core/RwImage.h"
#include "render/core/RwPlugin.h"
#include "render/core/d3d9/RwD3D9Transforms.h"

#include <cstdint>

struct RwPipeline;
struct RwTexture;

// A material, shared by reference count: its texture (one reference held),
// colour, pipeline and surface properties, followed by the extensions of
// the material registry.
struct RpMaterial {
    RwTexture* texture;
    RwRGBA color;
    RwPipeline* pipeline;  // null: the default
    RwSurfaceProperties surfaceProps;
    // A model's material list may name one material more than 32,767 times.
    int32_t refCount;
};

// White, no texture, surface properties 1, one reference; null when the free
// list is exhausted or an extension constructor failed.
RpMaterial* MaterialCreate();
// Drops one reference; the last runs the extension destructors and drops the
// texture. Answers true. (The core's MaterialDestroy reaches it through the
// world-object service.)
RwBool RpMaterialDestroy(RpMaterial* material);
// Takes a reference to `texture` and drops the old one (either may be null).
RpMaterial* MaterialSetTexture(RpMaterial* material, RwTexture* texture);

int32_t MaterialRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                               RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
// -1 when the id is not registered.
int32_t MaterialGetPluginOffset(uint32_t pluginID);
const RwPluginRegistry* MaterialGetRegistry();
