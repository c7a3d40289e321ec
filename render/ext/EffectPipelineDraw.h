#pragma once

#include "render/core/RwResources.h"
#include "render/core/d3d9/RwD3D9AtomicAllInOne.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"

#include <cstdint>

namespace D3DX9 {
class ID3DXEffect;
}

struct RwPipelineNode;

namespace QNRw {

// The private data of the effect pipelines' own nodes: the active render
// callback first.
struct SEffectNodeData {
    RwD3D9AllInOneRenderCallBack render;
    uint32_t reserved;
};

SEffectNodeData* EffectNodeData(RwPipelineNode* node);

}  // namespace QNRw

// The draw steps the two effect pipelines share. Rendering thread only.
namespace QNRw::EffectPipelineDraw {

// Index buffer (when there is one), both streams and the declaration, through
// the engine's caches.
void BindInstanceData(const RwD3D9InstanceData* data);
// Flushes the cached states and draws the mesh, indexed when there is an index
// buffer.
void DrawMesh(const RwD3D9InstanceData* data, const RwD3D9MeshInstance& mesh);
// CommitChanges when `changed`, which is then cleared.
void CommitIfChanged(D3DX9::ID3DXEffect* effect, bool& changed);
// The player's colour; null without the display's tables or for an index past
// the last player.
const uint32_t* PackedPlayerColor(uint8_t player);
const float* RealPlayerColor(uint8_t player);
// The own-effect callbacks: the atomic's usable effect begins, becomes the
// current effect for `forced` to draw with, ends and is cleared again.
void DrawWithOwnEffect(RwResEntry* entry, void* atomic, uint8_t objectKind, uint32_t flags,
                       RwD3D9AllInOneRenderCallBack forced);

}  // namespace QNRw::EffectPipelineDraw
