#pragma once

#include "render/ext/EffectPipeline.h"

struct RwNodeDefinition;
struct RwPipelineExecParams;

namespace QNRw {

// The fixed-function effect pipeline. Pipeline A is the engine's default
// atomic node without its lighting step, for rigid atomics; pipeline B has a
// node of its own ("EPFFPSkinAllInOneNodeDef.qn") for skinned atomics, which
// are blended on the processor. Both draw through the effect's fixed-function
// passes, one CommitChanges per mesh at most. Rendering thread only.
class CEffectPipelineFFP : public CEffectPipelineBase {
public:
    // Builds the pipelines; a pointer stays null when its pipeline could not be
    // made.
    CEffectPipelineFFP();
    ~CEffectPipelineFFP() override;
    CEffectPipelineFFP(const CEffectPipelineFFP&) = delete;
    CEffectPipelineFFP& operator=(const CEffectPipelineFFP&) = delete;

    void UseForcedEffect() override;
    void UseOwnEffects() override;
    // Destroys what an earlier build made and builds both pipelines again.
    void Build();

private:
    void Install(RwD3D9AllInOneRenderCallBack callback);
    void Destroy();

    RwPipelineNode* m_nodeB = nullptr;
};

// The skinned pipeline's node definition.
RwNodeDefinition* GetFFPSkinNodeDefinition();
// Installs the own-effect callback as the node's active callback.
RwBool FFPSkinNodeInit(RwPipelineNode* node);
// Instances the skinned geometry for processor skinning when needed, blends
// it, sets the world transform and calls the active callback. A geometry
// without vertices or meshes succeeds at once; a failed instancing, a missing
// skin or hierarchy fail (nothing drawn).
RwBool FFPSkinNodeBody(RwPipelineNode* node, const RwPipelineExecParams* params);

// Draws the atomic with its own usable effect as the current effect.
void FFPOwnEffectRenderCallBack(RwResEntry* entry, void* object, uint8_t objectKind, uint32_t flags);
// Draws every mesh with the current effect: the material texture on stage 0
// (or "Diffuse0"/"Diffuse1"), "TextureTransform0", "PlayerColor", one commit
// per mesh when a parameter changed. Nothing without a current effect.
void FFPForcedEffectRenderCallBack(RwResEntry* entry, void* object, uint8_t objectKind, uint32_t flags);

}  // namespace QNRw
