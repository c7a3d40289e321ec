#pragma once

#include "render/ext/EffectPipeline.h"

struct RwNodeDefinition;
struct RwPipelineExecParams;

namespace QNRw {

// The vertex-shader effect pipeline: one engine pipeline whose node
// ("EPVSAllInOneNodeDef.qn") instances geometry with a declaration of its
// own and hands transforms, the player colour and bone palettes of at most
// 58 bones to the effect's shaders. Rigid and skinned atomics both draw
// through it; pipeline B is pipeline A. Rendering thread only.
class CEffectPipelineVS : public CEffectPipelineBase {
public:
    // Bone palette slots the shaders hold.
    static constexpr int32_t MaxPaletteBones = 58;

    // Builds the pipeline; its pointers stay null when it could not be made.
    CEffectPipelineVS();
    ~CEffectPipelineVS() override;
    CEffectPipelineVS(const CEffectPipelineVS&) = delete;
    CEffectPipelineVS& operator=(const CEffectPipelineVS&) = delete;

    void UseForcedEffect() override;
    void UseOwnEffects() override;
    // Destroys what an earlier build made and builds the pipeline again.
    void Build();

private:
    void Destroy();
};

RwNodeDefinition* GetVSNodeDefinition();
// Installs the own-effect callback as the node's active callback.
RwBool VSNodeInit(RwPipelineNode* node);
// Keeps the atomic's geometry instanced (one morph target: VSInstanceCallBack;
// several: the engine's default instancing) and calls the active callback.
// A geometry without vertices or meshes succeeds at once; a failed instancing
// fails.
RwBool VSNodeBody(RwPipelineNode* node, const RwPipelineExecParams* params);
// Builds one pooled vertex stream: position, normal, colour, texture
// coordinates, tangent, blend weights and indices (times 3, remapped for a
// split skin). Normals and tangents pack as DEC3N when the device takes it.
// A re-instance is refused.
RwBool VSInstanceCallBack(void* atomic, RwD3D9InstanceData* data, RwBool reinstance);

void VSOwnEffectRenderCallBack(RwResEntry* entry, void* object, uint8_t objectKind, uint32_t flags);
// Draws every mesh with the current effect: "World", "WorldView",
// "WorldViewProjection", "PlayerColor", the bone palette and the material
// parameters. Nothing without a current effect; a skinned atomic without a
// hierarchy, a split skin whose hierarchy lacks local-space matrices or an
// unsplit one of more than 58 nodes draws nothing; a split mesh needing a
// slot from 58 up, or naming a bone outside the hierarchy, stops the draw
// there.
void VSForcedEffectRenderCallBack(RwResEntry* entry, void* object, uint8_t objectKind, uint32_t flags);

}  // namespace QNRw
