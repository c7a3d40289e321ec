#pragma once

#include "render/core/RwTypes.h"
#include "render/core/d3d9/RwD3D9AtomicAllInOne.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9Shaders.h"

#include <cstdint>

struct RpAtomic;
struct RpGeometry;
struct RwMatrix;
struct RwResEntry;
struct RpHAnimHierarchy;
struct RpSkin;
struct RwPipelineExecParams;
struct RwPipelineNode;

// Skinned atomics on the Direct3D 9 layer: instancing into one or two vertex
// streams, the bone palette, processor skinning (plain and SSE) and the shader
// and fixed-function draws. Rendering thread only.

// What the pipeline reads of the device once, when it is built.
struct RpSkinD3D9Caps {
    bool hardwareTnL;
    bool shaderSkinning;    // hardware T&L and vertex and pixel shaders 1.1 or later
    uint32_t constants;     // MaxVertexShaderConst when shader skinning is usable
    int32_t paletteBones;   // (constants - 12) / 3, three registers a bone
};

struct RpMaterial;

using RpSkinD3D9BeginCallBack = void (*)(void* object, uint32_t objectType, RwD3D9ShaderFeatures* descriptor);
using RpSkinD3D9LightsCallBack = float* (*)(void* object, int32_t objectType, float* constants,
                                            RwD3D9ShaderFeatures* descriptor);
using RpSkinD3D9ShaderCallBack = D3D9::IDirect3DVertexShader9* (*)(RpMaterial* material,
                                                                   const RwD3D9ShaderFeatures* descriptor,
                                                                   RwD3D9ShaderSlots* slots);
using RpSkinD3D9DrawMeshCallBack = D3D9::HRESULT (*)(const RwD3D9InstanceData* data,
                                                     const RwD3D9MeshInstance* mesh);
using RpSkinD3D9EndCallBack = void (*)(void* object, uint32_t objectType);

// The node's seven callbacks; the five shader ones are null without vertex shaders.
struct RpSkinD3D9NodeData {
    RwD3D9AllInOneRenderCallBack render;
    RwD3D9AllInOneLightingCallBack lighting;
    RpSkinD3D9BeginCallBack begin;
    RpSkinD3D9LightsCallBack lights;
    RpSkinD3D9ShaderCallBack shader;
    RpSkinD3D9DrawMeshCallBack drawMesh;
    RpSkinD3D9EndCallBack end;
};

void RpSkinD3D9ReadCaps();
const RpSkinD3D9Caps& RpSkinD3D9GetCaps();

RwBool RpSkinD3D9NodeInit(RwPipelineNode* node);
// Instances the atomic's geometry when needed, skins it on the processor when
// it has a hierarchy and no shader skinning, refreshes what changed and draws
// it. A geometry without vertices or meshes draws nothing and succeeds; a
// hierarchy too large for the palette is not drawn.
RwBool RpSkinD3D9NodeBody(RwPipelineNode* node, const RwPipelineExecParams* params);

// The instance callback: palette size and shader choice, vertex layout, the first fill.
RwBool RpSkinD3D9InstanceCallBack(void* atomic, RwD3D9InstanceData* data, RwBool reinstance);
// The vertex declaration and buffers: one pooled stream, or stream 0 written every frame and stream 1 pooled.
RwBool RpSkinD3D9CreateVertexLayout(RpAtomic* atomic, RwD3D9InstanceData* data, bool hasHierarchy);
// Fills the given parts (0xFFF: everything, with the blend weights and indices for shader skinning).
void RpSkinD3D9InstanceVertices(RpAtomic* atomic, RwD3D9InstanceData* data, const RpHAnimHierarchy* hierarchy,
                                uint32_t parts);
// Deforms positions and normals into stream 0 for this frame; false when nothing was written.
bool RpSkinD3D9SoftwareSkin(RpAtomic* atomic, RpGeometry* geometry, RpSkin* skin, RpHAnimHierarchy* hierarchy);
void RpSkinD3D9ShaderRender(const RpSkinD3D9NodeData& steps, RpAtomic* atomic, RpSkin* skin,
                            RpHAnimHierarchy* hierarchy);
void RpSkinD3D9FixedFunctionRender(const RpSkinD3D9NodeData& steps, RwResEntry* entry, RpAtomic* atomic,
                                   uint32_t geometryFlags);
// NORMALIZENORMALS while lighting: always with hardware T&L, else for a scaling world matrix.
bool RpSkinD3D9NeedsNormalizing(const RwMatrix* matrix);
// The begin callback: texture sets, prelit, normals, material colour and fog of the atomic.
void RpSkinD3D9BuildShaderDescriptor(void* object, uint32_t objectType, RwD3D9ShaderFeatures* descriptor);
// Processor skinning takes the SSE routine when the processor has SSE, unless switched off (tests, benchmarks).
void RpSkinD3D9UseSSE(bool use);
