#pragma once

#include "render/core/RwTypes.h"
#include "render/core/d3d9/RwD3D9AtomicAllInOne.h"

#include <cstdint>

struct RpAtomic;
struct RpMaterial;
struct RwPipeline;
struct RwPipelineNode;

namespace D3D9 {
struct D3DCAPS9;
}

namespace QNRw {

class CEffect;

// An effect pipeline: the engine pipelines it made and the two render
// callbacks it can install in their nodes. The own-effect callback (the
// normal one) draws each atomic with the effect of its effect data; the
// forced-effect callback draws every atomic with `ForcedEffect` and draws
// nothing while that is null. Rendering thread only.
class IEffectPipeline {
public:
    // Destroys the engine pipelines the object made.
    virtual ~IEffectPipeline() = default;
    virtual void UseForcedEffect() = 0;
    virtual void UseOwnEffects() = 0;
};

// The engine pipelines and callbacks both effect pipelines keep. Pipeline B
// is the skinned pipeline of the fixed-function one; the vertex-shader one
// stores pipeline A there again. Any pointer is null when it could not be made.
class CEffectPipelineBase : public IEffectPipeline {
public:
    // The pipeline for rigid atomics.
    RwPipeline* GetAtomicPipeline() const { return m_pipelineA; }
    // The pipeline for skinned atomics.
    RwPipeline* GetSkinnedPipeline() const { return m_pipelineB; }

protected:
    RwPipeline* m_pipelineA = nullptr;
    RwPipeline* m_pipelineB = nullptr;
    RwPipelineNode* m_nodeA = nullptr;
    RwD3D9AllInOneRenderCallBack m_forcedCallBack = nullptr;
    RwD3D9AllInOneRenderCallBack m_ownCallBack = nullptr;
};

// What the pipelines read of an atomic's effect data; the model loading,
// which owns that atomic extension, installs it. Without it (or for a null
// atomic) an atomic has no effect and player 0.
struct SAtomicEffectAccess {
    // The atomic's effect, loaded on first use; null for none.
    CEffect* (*effect)(RpAtomic* atomic) = nullptr;
    // The atomic's index into the player colour tables.
    uint8_t (*player)(RpAtomic* atomic) = nullptr;
};
void SetAtomicEffectAccess(const SAtomicEffectAccess& access);
CEffect* GetAtomicEffect(RpAtomic* atomic);
uint8_t GetAtomicPlayer(RpAtomic* atomic);

// Whether the device can run the vertex-shader effect pipeline: vertex and
// pixel shaders 1.1 and at least 192 vertex-shader constants; false for null.
bool CanUseVSEffectPipeline(const D3D9::D3DCAPS9* caps);

// "Diffuse0", "Diffuse1" and "TextureTransform0" of one mesh's material,
// each one the effect uses; sets `changed` when one was set.
void SetMaterialEffectParams(CEffect* effect, RpMaterial* material, bool& changed);

}  // namespace QNRw
