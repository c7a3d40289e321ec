#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

// The Direct3D 9 half of the material effects plug-in: the effect atomic and
// world-sector pipelines over the driver's all-in-one nodes, the device
// capabilities and pixel shaders the passes choose from, the render callback
// that draws each mesh by its material's effect kind, and the passes. Every
// state goes through the driver's deferred caches. Rendering thread only.

struct RwD3D9InstanceData;
struct RwD3D9MeshInstance;
struct RwFrame;
struct RwMatrix;
struct RwPipeline;
struct RwResEntry;
struct RwTexture;

namespace D3D9 {
class IDirect3DPixelShader9;
}

constexpr int32_t RpMatFXD3D9ShaderCount = 6;

// Geometry format flags the passes read.
constexpr uint32_t RpMatFXD3D9FlagTextured = 0x04;
constexpr uint32_t RpMatFXD3D9FlagPrelit = 0x08;
constexpr uint32_t RpMatFXD3D9FlagTextured2 = 0x80;

struct RpMatFXD3D9State {
    RwPipeline* atomicPipeline = nullptr;
    RwPipeline* sectorPipeline = nullptr;
    RwBool (*defaultAtomicInstance)(void*, RwD3D9InstanceData*, RwBool) = nullptr;
    RwBool (*defaultSectorInstance)(void*, RwD3D9InstanceData*, RwBool) = nullptr;
    uint32_t blendStages = 0;
    bool multiTexture = false;
    bool multiplyAdd = false;
    bool modulate2x = false;  // only ever goes from true to false after the set-up
    bool pixelShaders = false;
    // Shaders 1 to 6 at 0 to 5; null without pixel shaders.
    D3D9::IDirect3DPixelShader9* shaders[RpMatFXD3D9ShaderCount] = {};
    bool envSinglePassValidated = false;
    bool envValidationPending = true;
    bool dualValidationPending = true;
};

RpMatFXD3D9State& RpMatFXD3D9GetState();

// The first engine start: pipelines, capabilities, shaders. Always true.
RwBool RpMatFXD3D9Setup();
// The last engine stop: destroys the pipelines, releases the shaders.
void RpMatFXD3D9Teardown();

// Null before the set-up or when a pipeline could not be built.
RwPipeline* RpMatFXD3D9AtomicPipeline();
RwPipeline* RpMatFXD3D9WorldSectorPipeline();

// Installed on both nodes. `objectKind` 1 atomic, 255 world sector.
void RpMatFXD3D9RenderCallBack(RwResEntry* entry, void* object, uint8_t objectKind, uint32_t flags);
// Ask for tangents (pixel shaders and a bump-mapped material), then run the saved default.
RwBool RpMatFXD3D9AtomicInstanceCallBack(void* atomic, RwD3D9InstanceData* data, RwBool reinstance);
RwBool RpMatFXD3D9WorldSectorInstanceCallBack(void* sector, RwD3D9InstanceData* data, RwBool reinstance);

// Steps the passes share. The draw flushes the states and draws the mesh from `baseVertex`.
void RpMatFXD3D9DrawMesh(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh, uint32_t baseVertex);
void RpMatFXD3D9RenderPlain(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh, uint32_t flags,
                            RwTexture* texture);
// No pixel shader, the mesh's vertex shader, the draw; stage 0 as black mode left it.
void RpMatFXD3D9RenderBlack(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh);
// True when a transform was set (a matrix not flagged identity).
RwBool RpMatFXD3D9SetUVTransform(uint32_t stage, const RwMatrix* matrix);
// Binds the texture and generates its coordinates: reflection vectors for a
// cube map (the frame plays no part), camera-space normals for a sphere map.
void RpMatFXD3D9SetEnvMapTransform(uint32_t stage, RwTexture* texture, RwFrame* frame);

// `slot` 0 for kind 2, 1 after the bump map of kind 3 (additive pass only).
void RpMatFXD3D9RenderEnvMap(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh, uint32_t flags,
                             uint32_t slot, RwTexture* baseTexture, RwTexture* envTexture);
void RpMatFXD3D9RenderDual(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh, uint32_t flags,
                           RwTexture* baseTexture, RwTexture* dualTexture);

// One 44-byte shifted vertex (vertex format 0x252).
struct RpMatFXD3D9BumpVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u0, v0;
    float u1, v1;
};
static_assert(sizeof(RpMatFXD3D9BumpVertex) == 44);
constexpr uint32_t RpMatFXD3D9BumpFVF = 0x252;

void RpMatFXD3D9RenderBumpMap(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh, uint32_t flags,
                              RwTexture* baseTexture, RwTexture* bumpedTexture, RwTexture* envTexture);
// Writes the mesh's vertex count of vertices. Indices at or beyond the vertex
// count are skipped. Always true.
RwBool RpMatFXD3D9BumpShiftVertices(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh,
                                    RpMatFXD3D9BumpVertex* vertices);
