/*
 * Draws atomics through an effect's fixed-function passes. Rigid atomics run through the engine's
 * own atomic node, which only gets a different render callback. Skinned atomics run through
 * FFPSkinNodeBody, which finds or makes the instanced data, blends the vertices on the processor,
 * refreshes the vertex data, sets the world matrix and then calls the callback stored in the node.
 * Either way the drawing ends in FFPForcedEffectRenderCallBack, which takes its effect from
 * ForcedEffect; the own-effect callback is a wrapper that sets that pointer around it.
 */
#include "render/ext/EffectPipelineFFP.h"

#include "platform/devices/d3dx9/D3DXEffect.h"
#include "render/core/RpGeometry.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RwFrame.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwResources.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/ext/DisplaySupport.h"
#include "render/ext/Effect.h"
#include "render/ext/EffectPipelineDraw.h"
#include "render/ext/Effects.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/anim/RpSkinD3D9.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"

namespace QNRw {

namespace {

using namespace EffectPipelineDraw;

constexpr uint8_t ObjectKindAtomic = 1;
constexpr int32_t InterpolatorDirty = 1;

// The private data size reserves room for SEffectNodeData in each node made from this definition;
// FFPSkinNodeInit and Install write the callback there.
RwNodeDefinition g_skinNode = {"EPFFPSkinAllInOneNodeDef.qn",
                               FFPSkinNodeBody,
                               nullptr,
                               nullptr,
                               FFPSkinNodeInit,
                               nullptr,
                               nullptr,
                               nullptr,
                               0,
                               nullptr,
                               nullptr,
                               0,
                               nullptr,
                               sizeof(SEffectNodeData),
                               0,
                               0};

RwPipeline* CreateSkinPipeline() {
    RwPipeline* pipeline = RwPipelineCreate();
    if (!pipeline)
        return nullptr;
    if (!RwPipelineLock(pipeline) || !RwPipelineAddNodes(pipeline, nullptr, &g_skinNode, nullptr) ||
        !RwPipelineUnlock(pipeline)) {
        RwPipelineDestroy(pipeline);
        return nullptr;
    }
    return pipeline;
}

// The instanced data of a skinned atomic, made for processor skinning when
// missing or stale.
RwResEntry* SkinnedEntry(RpAtomic* atomic, RpGeometry* geometry) {
    // With a single morph target the instanced vertices belong to the geometry, so atomics sharing
    // it share the entry. With several, the entry is kept on the atomic.
    const bool onGeometry = geometry->numMorphTargets == 1;
    RwResEntry** ref = onGeometry ? &geometry->repEntry : &atomic->repEntry;
    RwResEntry* entry = *ref;
    // A serial number that differs from the mesh header's means the entry was made for other
    // meshes, so it is dropped and built anew.
    if (entry && RwD3D9EntryInstanceData(entry)->serialNumber != geometry->mesh->serialNum) {
        RwResourcesFreeEntry(entry);
        entry = nullptr;
    }
    if (entry) {
        RwResourcesUseEntry(entry);
        return entry;
    }
    void* owner = onGeometry ? static_cast<void*>(geometry) : static_cast<void*>(atomic);
    // The flag is raised only around the creation and lowered again even when that fails, so later
    // instancing does not run with it set.
    RpSkinSetInstanceFlag(1);
    entry =
        RwD3D9CreateInstanceData(atomic, owner, ObjectKindAtomic, ref, geometry->mesh, RpSkinD3D9InstanceCallBack, 0);
    RpSkinSetInstanceFlag(0);
    // A new entry already holds the current geometry, so the pending lock bits are cleared and the
    // node body need not refill it for them.
    if (entry)
        geometry->lockedSinceLastInst = 0;
    return entry;
}

}  // namespace

CEffectPipelineFFP::CEffectPipelineFFP() {
    m_forcedCallBack = FFPForcedEffectRenderCallBack;
    m_ownCallBack = FFPOwnEffectRenderCallBack;
    Build();
}

CEffectPipelineFFP::~CEffectPipelineFFP() {
    Destroy();
}

// The node pointers point into the pipelines and are dropped with them, so Install cannot reach a
// destroyed node. With null pipelines this does nothing, which lets the constructor call it
// through Build.
void CEffectPipelineFFP::Destroy() {
    m_nodeA = nullptr;
    m_nodeB = nullptr;
    if (m_pipelineA)
        RwPipelineDestroy(m_pipelineA);
    if (m_pipelineB)
        RwPipelineDestroy(m_pipelineB);
    m_pipelineA = nullptr;
    m_pipelineB = nullptr;
}

// Either pipeline may fail without stopping the other, as Install skips a null node. A rebuild
// returns to the own-effect callback, so a caller that had chosen the forced one must choose it
// again.
void CEffectPipelineFFP::Build() {
    Destroy();
    m_pipelineA = CreateAllInOneAtomicPipeline();
    m_nodeA = FindAllInOneAtomicNode(m_pipelineA);
    if (m_nodeA)
        RwD3D9AllInOneNodeSetLightingCallBack(m_nodeA, nullptr);
    m_pipelineB = CreateSkinPipeline();
    m_nodeB = m_pipelineB ? RwPipelineFindNodeByName(m_pipelineB, g_skinNode.name, nullptr, nullptr) : nullptr;
    Install(m_ownCallBack);
}

void CEffectPipelineFFP::Install(RwD3D9AllInOneRenderCallBack callback) {
    if (m_nodeA)
        RwD3D9AllInOneNodeSetRenderCallBack(m_nodeA, callback);
    if (m_nodeB)
        EffectNodeData(m_nodeB)->render = callback;
}

void CEffectPipelineFFP::UseForcedEffect() {
    Install(m_forcedCallBack);
}

void CEffectPipelineFFP::UseOwnEffects() {
    Install(m_ownCallBack);
}

RwNodeDefinition* GetFFPSkinNodeDefinition() {
    return &g_skinNode;
}

RwBool FFPSkinNodeInit(RwPipelineNode* node) {
    EffectNodeData(node)->render = FFPOwnEffectRenderCallBack;
    return 1;
}

RwBool FFPSkinNodeBody(RwPipelineNode* node, const RwPipelineExecParams* params) {
    auto* atomic = static_cast<RpAtomic*>(params->data);
    RpGeometry* geometry = atomic ? atomic->geometry : nullptr;
    if (!geometry || geometry->numVertices < 1 || !geometry->mesh || geometry->mesh->numMeshes == 0)
        return 1;
    RwResEntry* entry = SkinnedEntry(atomic, geometry);
    if (!entry)
        return 0;
    RpSkin* skin = RpSkinGeometryGetSkin(geometry);
    RpHAnimHierarchy* hierarchy = RpSkinAtomicGetHAnimHierarchy(atomic);
    if (!skin || !hierarchy)
        return 0;
    RpSkinD3D9SoftwareSkin(atomic, geometry, skin, hierarchy);
    // Tested after the blend, so lock bits present at that point are handled before this draw.
    // They are cleared once the vertices are refilled, or the next draw would repeat the work.
    if (geometry->lockedSinceLastInst) {
        RpSkinD3D9InstanceVertices(atomic, RwD3D9EntryInstanceData(entry), hierarchy, geometry->lockedSinceLastInst);
        geometry->lockedSinceLastInst = 0;
    }
    atomic->interpolator.morph.flags &= ~InterpolatorDirty;
    RwFrame* frame = RpAtomicGetFrame(atomic);
    // The fixed-function passes take the object's position from this device transform, so it must
    // be set before the callback draws.
    RwD3D9SetWorldMatrixCached(frame ? RwFrameGetWorldMatrix(frame) : nullptr);
    if (RwD3D9AllInOneRenderCallBack render = EffectNodeData(node)->render)
        render(entry, atomic, ObjectKindAtomic, geometry->flags);
    return 1;
}

void FFPOwnEffectRenderCallBack(RwResEntry* entry, void* object, uint8_t objectKind, uint32_t flags) {
    DrawWithOwnEffect(entry, object, objectKind, flags, FFPForcedEffectRenderCallBack);
}

void FFPForcedEffectRenderCallBack(RwResEntry* entry, void* object, uint8_t, uint32_t) {
    CEffect* effect = ForcedEffect;
    D3DX9::ID3DXEffect* d3dx = effect ? effect->GetD3DXEffect() : nullptr;
    if (!d3dx || !entry)
        return;
    const uint32_t effectFlags = effect->GetFlags();
    const bool usesDiffuse = effectFlags & (CEffect::FlagUsesDiffuse0 | CEffect::FlagUsesDiffuse1);
    const uint32_t* playerColor = (effectFlags & CEffect::FlagUsesPlayerColor)
                                      ? PackedPlayerColor(GetAtomicPlayer(static_cast<RpAtomic*>(object)))
                                      : nullptr;
    // Starts true so that the first mesh commits parameters set since the pass began. An effect
    // using no material or player parameter thus commits once for three meshes; one that gets the
    // player colour commits three times.
    bool changed = true;
    const RwD3D9InstanceData* data = RwD3D9EntryInstanceData(entry);
    BindInstanceData(data);
    const RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
    for (uint32_t i = 0; i < data->numMeshes; ++i) {
        RpMaterial* material = meshes[i].material;
        // An effect that reads neither diffuse parameter gets the material texture directly on
        // stage 0. Otherwise SetMaterialEffectParams hands the textures over as parameters.
        if (!usesDiffuse)
            RwD3D9SetTexture(material ? material->texture : nullptr, 0);
        SetMaterialEffectParams(effect, material, changed);
        if (playerColor) {
            // The packed colour is passed as an integer with its bits unchanged. If no colour was
            // found, the parameter keeps its earlier value.
            d3dx->SetInt(effect->GetHandle(CEffect::HandlePlayerColor), int(*playerColor));
            changed = true;
        }
        CommitIfChanged(d3dx, changed);
        DrawMesh(data, meshes[i]);
    }
}

}  // namespace QNRw
