/*
 * Draws rigid and skinned atomics through one pipeline node for effects with vertex shaders.
 * VSNodeBody finds, makes or refreshes the instanced data and calls the node's active callback.
 * The forced callback binds the buffers, sets transforms and player colour, and then takes one of
 * three ways: plain meshes, one bone palette for the whole skin, or one palette per mesh for a
 * split skin. Blending is left to the shader, which receives the palette as rows of float4 in the
 * effect's bones parameter. ForcedEffect must hold a begun effect while drawing; the own-effect
 * callback sees to that.
 */
#include "render/ext/EffectPipelineVS.h"

#include "platform/devices/d3dx9/D3DX9.h"
#include "platform/devices/d3dx9/D3DXEffect.h"
#include "render/core/RpGeometry.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwResources.h"
#include "render/core/d3d9/RwD3D9Camera.h"
#include "render/ext/DisplaySupport.h"
#include "render/ext/Effect.h"
#include "render/ext/EffectPipelineDraw.h"
#include "render/ext/Effects.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/objects/RpAtomic.h"

namespace QNRw {

namespace {

using namespace D3DX9;
using namespace EffectPipelineDraw;

constexpr uint8_t ObjectKindAtomic = 1;
constexpr int32_t InterpolatorDirty = 1;
constexpr uint16_t PositionsAndNormals = 6;
constexpr int32_t MaxBones = CEffectPipelineVS::MaxPaletteBones;

// Used for both rigid and skinned atomics. The private data size makes room for the active
// callback, which VSNodeInit fills in.
RwNodeDefinition g_node = {"EPVSAllInOneNodeDef.qn",
                           VSNodeBody,
                           nullptr,
                           nullptr,
                           VSNodeInit,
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

// Three float4 rows a bone: row k holds component k of right, up, at and
// position.
struct SPalette {
    D3DXVECTOR4 rows[MaxBones * 3];

    // Stores the matrix transposed, so that a dot product of row k with (x, y, z, 1) gives
    // component k of the moved point. Slot 5 fills rows 15 to 17. The slot is not checked here;
    // callers must keep it from 0 to MaxBones - 1.
    void Write(int32_t slot, const RwMatrix& m) {
        D3DXVECTOR4* out = rows + slot * 3;
        out[0] = {m.right.x, m.up.x, m.at.x, m.pos.x};
        out[1] = {m.right.y, m.up.y, m.at.y, m.pos.y};
        out[2] = {m.right.z, m.up.z, m.at.z, m.pos.z};
    }
};

// Applies a first and then b, as vectors are rows here. Swapping the arguments would give a
// different transform.
RwMatrix Product(const RwMatrix& a, const RwMatrix& b) {
    RwMatrix out;
    RwMatrixMultiply(&out, &a, &b);
    return out;
}

RwMatrix Identity() {
    RwMatrix out;
    RwMatrixSetIdentity(&out);
    return out;
}

const RwMatrix* AtomicWorldMatrix(RpAtomic* atomic) {
    RwFrame* frame = RpAtomicGetFrame(atomic);
    return frame ? RwFrameGetWorldMatrix(frame) : nullptr;
}

// An atomic without a frame counts as standing at the origin, so its inverse is the identity.
RwMatrix InverseWorld(RpAtomic* atomic) {
    const RwMatrix* world = AtomicWorldMatrix(atomic);
    RwMatrix out = Identity();
    if (world)
        RwMatrixInvert(&out, world);
    return out;
}

// Copies component by component rather than as a block, so nothing but the x, y and z of the four
// vectors is taken from the engine matrix. The 1 in the last corner is what lets the position row
// translate points.
D3DXMATRIX AsD3DXMatrix(const RwMatrix* m) {
    D3DXMATRIX out;
    if (!m) {
        for (int i = 0; i < 4; ++i)
            out.m[i][i] = 1.0f;
        return out;
    }
    const RwV3d* rows[4] = {&m->right, &m->up, &m->at, &m->pos};
    for (int r = 0; r < 4; ++r) {
        out.m[r][0] = rows[r]->x;
        out.m[r][1] = rows[r]->y;
        out.m[r][2] = rows[r]->z;
    }
    out.m[3][3] = 1.0f;
    return out;
}

// Each product is computed only when the effect has that parameter. World comes first in the
// products because row vectors are multiplied from the left. Nothing here marks a change, so the
// caller must commit afterwards: the plain path does so by starting with `changed` true, the split
// path by committing for each mesh.
void SetTransforms(CEffect* effect, ID3DXEffect* d3dx, RpAtomic* atomic) {
    const uint32_t flags = effect->GetFlags();
    if (!(flags & (CEffect::FlagUsesWorld | CEffect::FlagUsesWorldView | CEffect::FlagUsesWorldViewProjection)))
        return;
    const D3DXMATRIX world = AsD3DXMatrix(AtomicWorldMatrix(atomic));
    if (flags & CEffect::FlagUsesWorld)
        d3dx->SetMatrix(effect->GetHandle(CEffect::HandleWorld), &world);
    if (flags & CEffect::FlagUsesWorldView) {
        D3DXMATRIX view;
        if (const D3D9::D3DMATRIX* current = RwD3D9GetViewMatrix())
            static_cast<D3D9::D3DMATRIX&>(view) = *current;
        D3DXMATRIX product;
        D3DXMatrixMultiply(&product, &world, &view);
        d3dx->SetMatrix(effect->GetHandle(CEffect::HandleWorldView), &product);
    }
    if (flags & CEffect::FlagUsesWorldViewProjection) {
        D3DXMATRIX viewProjection;
        if (const D3D9::D3DMATRIX* current = GetViewProjectionMatrix())
            static_cast<D3D9::D3DMATRIX&>(viewProjection) = *current;
        D3DXMATRIX product;
        D3DXMatrixMultiply(&product, &world, &viewProjection);
        d3dx->SetMatrix(effect->GetHandle(CEffect::HandleWorldViewProjection), &product);
    }
}

// Entry i for every node of an unsplit skin; false (nothing drawn) past the
// palette's size.
bool BuildUnsplitPalette(SPalette& palette, const RpSkin* skin, const RpHAnimHierarchy* hierarchy, RpAtomic* atomic) {
    const int32_t nodes = hierarchy->numNodes;
    // The limit is on hierarchy nodes, not skin bones, because one entry is written and uploaded
    // for each node.
    if (nodes > MaxBones)
        return false;
    const RwMatrix* inverses = RpSkinGetSkinToBoneMatrices(skin);
    const bool localSpace = hierarchy->flags & rpHANIMHIERARCHYLOCALSPACEMATRICES;
    const bool fromFrames = hierarchy->flags & rpHANIMHIERARCHYNOMATRICES;
    // Matrices already in the atomic's space need no inverse. Frame matrices are always world
    // matrices, so when they are the source the inverse is needed even if the local-space flag is
    // set.
    const RwMatrix inverseWorld = (localSpace && !fromFrames) ? Identity() : InverseWorld(atomic);
    // Nodes past the skin's bones have no inverse matrix; no vertex names them.
    const RwMatrix zero{};
    for (int32_t i = 0; i < nodes; ++i) {
        // With 40 nodes and 38 bones, entries 38 and 39 become zero. Skipping them would upload
        // uninitialised rows, since the caller sends all nodes.
        if (i >= skin->numBones) {
            palette.Write(i, zero);
            continue;
        }
        RwMatrix bone;
        if (fromFrames) {
            RwFrame* frame = hierarchy->pNodeInfo[i].pFrame;
            bone = frame ? *RwFrameGetWorldMatrix(frame) : Identity();
        } else if (hierarchy->pMatrixArray) {
            bone = hierarchy->pMatrixArray[i];
        } else {
            return false;
        }
        // Takes a vertex from skin to bone space, then to where the bone is now, then back into
        // the atomic's space. Along one axis, with the bone bound at 2 and now at world 12 and the
        // atomic at 10, a vertex at 3 goes to 1, 13 and back to 3. Without the last step the world
        // transform would be applied twice.
        RwMatrix entry = Product(inverses[i], bone);
        if (fromFrames || !localSpace)
            entry = Product(entry, inverseWorld);
        palette.Write(i, entry);
    }
    return true;
}

// The palette of one mesh of a split skin and the highest slot written (-1
// for none); false when the mesh cannot be drawn: a run outside the skin, a
// bone outside the hierarchy or a slot from 58 up, tested before anything is
// written.
bool BuildMeshPalette(SPalette& palette, const RpSkin* skin, const RpHAnimHierarchy* hierarchy, uint32_t mesh,
                      int32_t* highest) {
    *highest = -1;
    // The mesh number indexes the skin's own table, so the instanced meshes must be in the same
    // order as the skin's meshes.
    if (mesh >= uint32_t(skin->numMeshes))
        return false;
    const RwMatrix* inverses = RpSkinGetSkinToBoneMatrices(skin);
    const RpSkinRange& range = skin->meshRunRanges[mesh];
    if (range.first + range.count > skin->numRuns)
        return false;
    // A mesh names a range of runs, and each run names consecutive bones. A range starting at 4
    // with count 2, where run 4 is (0, 3) and run 5 is (10, 2), covers bones 0, 1, 2, 10 and 11.
    for (int32_t r = range.first; r < range.first + range.count; ++r) {
        const RpSkinRange& run = skin->runs[r];
        for (int32_t b = run.first; b < run.first + run.count; ++b) {
            if (b >= skin->numBones || b >= hierarchy->numNodes)
                return false;
            // The remap table turns a bone of the skin into the slot that this mesh's vertices
            // use, which is how a skin with more bones than the palette holds can still be drawn.
            const int32_t slot = skin->remap[b];
            if (slot >= MaxBones)
                return false;
            // No inverse world matrix is applied, because DrawSplitSkin accepts only hierarchies
            // with local-space matrices. Slots of earlier bones may already be filled when a later
            // one fails, so the palette must not be used after a false result.
            palette.Write(slot, Product(inverses[b], hierarchy->pMatrixArray[b]));
            *highest = slot > *highest ? slot : *highest;
        }
    }
    return true;
}

// `changed` carries over from the caller, so parameters set before the loop go out with the first
// mesh's commit.
void DrawMeshes(CEffect* effect, ID3DXEffect* d3dx, const RwD3D9InstanceData* data, bool& changed) {
    const RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
    for (uint32_t i = 0; i < data->numMeshes; ++i) {
        SetMaterialEffectParams(effect, meshes[i].material, changed);
        CommitIfChanged(d3dx, changed);
        DrawMesh(data, meshes[i]);
    }
}

// Draws mesh by mesh because each mesh has its own palette. If one mesh's palette cannot be built,
// drawing stops there: the meshes before it are already drawn, and those after it are left out.
void DrawSplitSkin(CEffect* effect, ID3DXEffect* d3dx, const RwD3D9InstanceData* data, const RpSkin* skin,
                   const RpHAnimHierarchy* hierarchy) {
    if (!(hierarchy->flags & rpHANIMHIERARCHYLOCALSPACEMATRICES) || !hierarchy->pMatrixArray)
        return;
    if (effect->GetCurrentPass() != 0)
        effect->BeginPass(0);
    SPalette palette;
    const D3DXHANDLE bones = effect->GetHandle(CEffect::HandleBones);
    const RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
    for (uint32_t i = 0; i < data->numMeshes; ++i) {
        // The result is not read, since the palette differs from mesh to mesh and the commit below
        // happens in any case.
        bool changed = false;
        SetMaterialEffectParams(effect, meshes[i].material, changed);
        int32_t highest = -1;
        if (!BuildMeshPalette(palette, skin, hierarchy, i, &highest))
            return;
        // Only rows up to the highest slot in use are uploaded: a highest slot of 4 gives 15 rows,
        // and -1 gives none.
        d3dx->SetVectorArray(bones, palette.rows, UINT((highest + 1) * 3));
        d3dx->CommitChanges();
        DrawMesh(data, meshes[i]);
    }
}

}  // namespace

CEffectPipelineVS::CEffectPipelineVS() {
    m_forcedCallBack = VSForcedEffectRenderCallBack;
    m_ownCallBack = VSOwnEffectRenderCallBack;
    Build();
}

CEffectPipelineVS::~CEffectPipelineVS() {
    Destroy();
}

void CEffectPipelineVS::Destroy() {
    m_nodeA = nullptr;
    // This is the same pipeline as m_pipelineA, so it is only forgotten here. Destroying it too
    // would free the pipeline twice.
    m_pipelineB = nullptr;
    if (m_pipelineA)
        RwPipelineDestroy(m_pipelineA);
    m_pipelineA = nullptr;
}

// The pipeline pointers are set only after the unlock has succeeded, so a failure leaves them null
// and the Use methods do nothing. VSNodeInit puts the own-effect callback into a new node, so a
// rebuild also ends a forced-effect choice.
void CEffectPipelineVS::Build() {
    Destroy();
    RwPipeline* pipeline = RwPipelineCreate();
    if (!pipeline)
        return;
    if (!RwPipelineLock(pipeline) || !RwPipelineAddNodes(pipeline, nullptr, &g_node, nullptr) ||
        !RwPipelineUnlock(pipeline)) {
        RwPipelineDestroy(pipeline);
        return;
    }
    m_pipelineA = m_pipelineB = pipeline;
    m_nodeA = RwPipelineFindNodeByName(pipeline, g_node.name, nullptr, nullptr);
}

void CEffectPipelineVS::UseForcedEffect() {
    if (m_nodeA)
        EffectNodeData(m_nodeA)->render = m_forcedCallBack;
}

void CEffectPipelineVS::UseOwnEffects() {
    if (m_nodeA)
        EffectNodeData(m_nodeA)->render = m_ownCallBack;
}

RwNodeDefinition* GetVSNodeDefinition() {
    return &g_node;
}

RwBool VSNodeInit(RwPipelineNode* node) {
    EffectNodeData(node)->render = VSOwnEffectRenderCallBack;
    return 1;
}

namespace {

// The single-morph-target entry, owned by the geometry.
RwResEntry* GeometryEntry(RpAtomic* atomic, RpGeometry* geometry, RwResEntry* entry) {
    // Unlike the morphing entry, a locked geometry is not refilled in place: its entry is freed
    // and a new one made from the current data.
    if (entry && geometry->lockedSinceLastInst) {
        RwResourcesFreeEntry(entry);
        entry = nullptr;
    }
    if (entry) {
        RwResourcesUseEntry(entry);
        return entry;
    }
    entry = RwD3D9CreateInstanceData(atomic, geometry, ObjectKindAtomic, &geometry->repEntry, geometry->mesh,
                                     VSInstanceCallBack, (geometry->flags & rpGEOMETRYNATIVEINSTANCE) != 0);
    if (entry)
        geometry->lockedSinceLastInst = 0;
    return entry;
}

// The morphing entry, owned by the atomic and refilled when the interpolation
// moved.
RwResEntry* MorphEntry(RpAtomic* atomic, RpGeometry* geometry, RwResEntry* entry) {
    if (!entry) {
        entry = RwD3D9CreateInstanceData(atomic, atomic, ObjectKindAtomic, &atomic->repEntry, geometry->mesh,
                                         RwD3D9AtomicDefaultInstanceCallBack, 0);
        if (entry)
            geometry->lockedSinceLastInst = 0;
        return entry;
    }
    if ((atomic->interpolator.morph.flags & InterpolatorDirty) || geometry->lockedSinceLastInst) {
        // The interpolator can move without the geometry being locked, so the bits for positions
        // and normals (2 + 4 = 6) are set by hand to tell the instancing callback what to refill.
        geometry->lockedSinceLastInst = PositionsAndNormals;
        if (!RwD3D9AtomicDefaultInstanceCallBack(atomic, RwD3D9EntryInstanceData(entry), 1)) {
            // A refill that failed may have left the vertices half written, so the entry is
            // dropped and the node body reports failure instead of drawing it.
            RwResourcesFreeEntry(entry);
            return nullptr;
        }
        atomic->interpolator.morph.flags &= ~InterpolatorDirty;
        geometry->lockedSinceLastInst = 0;
    }
    RwResourcesUseEntry(entry);
    return entry;
}

}  // namespace

RwBool VSNodeBody(RwPipelineNode* node, const RwPipelineExecParams* params) {
    auto* atomic = static_cast<RpAtomic*>(params->data);
    RpGeometry* geometry = atomic ? atomic->geometry : nullptr;
    if (!geometry || geometry->numVertices < 1 || !geometry->mesh || geometry->mesh->numMeshes == 0)
        return 1;
    RwResEntry* entry = nullptr;
    // Native geometry carries its instanced data ready made, so it is used without a serial check
    // or refill. Having none is not an error; there is just nothing to draw.
    if (geometry->flags & rpGEOMETRYNATIVE) {
        entry = geometry->repEntry;
        if (!entry)
            return 1;
    } else {
        const bool onGeometry = geometry->numMorphTargets == 1;
        entry = onGeometry ? geometry->repEntry : atomic->repEntry;
        // Data made for another mesh header is useless whatever its owner. Setting the pointer to
        // null sends both helpers down their creation path.
        if (entry && RwD3D9EntryInstanceData(entry)->serialNumber != geometry->mesh->serialNum) {
            RwResourcesFreeEntry(entry);
            entry = nullptr;
        }
        entry = onGeometry ? GeometryEntry(atomic, geometry, entry) : MorphEntry(atomic, geometry, entry);
        if (!entry)
            return 0;
    }
    // Such a geometry passes through only to have its data built, so the node succeeds before any
    // drawing.
    if (geometry->flags & rpGEOMETRYNATIVEINSTANCE)
        return 1;
    if (RwD3D9AllInOneRenderCallBack render = EffectNodeData(node)->render)
        render(entry, atomic, ObjectKindAtomic, geometry->flags);
    return 1;
}

void VSOwnEffectRenderCallBack(RwResEntry* entry, void* object, uint8_t objectKind, uint32_t flags) {
    DrawWithOwnEffect(entry, object, objectKind, flags, VSForcedEffectRenderCallBack);
}

void VSForcedEffectRenderCallBack(RwResEntry* entry, void* object, uint8_t, uint32_t) {
    CEffect* effect = ForcedEffect;
    ID3DXEffect* d3dx = effect ? effect->GetD3DXEffect() : nullptr;
    auto* atomic = static_cast<RpAtomic*>(object);
    if (!d3dx || !entry || !atomic)
        return;
    const RwD3D9InstanceData* data = RwD3D9EntryInstanceData(entry);
    BindInstanceData(data);
    // Transforms and player colour do not report their changes, so this starts true and makes the
    // first mesh commit them.
    bool changed = true;
    SetTransforms(effect, d3dx, atomic);
    if (effect->GetFlags() & CEffect::FlagUsesPlayerColor) {
        if (const float* color = RealPlayerColor(GetAtomicPlayer(atomic))) {
            const D3DXVECTOR4 vector{color[0], color[1], color[2], color[3]};
            d3dx->SetVector(effect->GetHandle(CEffect::HandlePlayerColor), &vector);
        }
    }
    const RpSkin* skin = atomic->geometry ? RpSkinGeometryGetSkin(atomic->geometry) : nullptr;
    // A skinned atomic whose effect takes no bones skips the palette and is drawn as plain meshes,
    // unblended.
    if ((effect->GetFlags() & CEffect::FlagUsesBones) && skin) {
        const RpHAnimHierarchy* hierarchy = RpSkinAtomicGetHAnimHierarchy(atomic);
        if (!hierarchy)
            return;
        // A split skin has vertex indices that count slots of a per-mesh palette, so the
        // whole-skin palette below would move its vertices by the wrong bones.
        if (skin->numMeshes > 0 && skin->remap) {
            DrawSplitSkin(effect, d3dx, data, skin, hierarchy);
            return;
        }
        SPalette palette;
        if (!BuildUnsplitPalette(palette, skin, hierarchy, atomic))
            return;
        // The row count follows the node count, as the palette has one entry per node: 40 nodes
        // give 120 rows.
        d3dx->SetVectorArray(effect->GetHandle(CEffect::HandleBones), palette.rows, UINT(hierarchy->numNodes * 3));
        changed = true;
    }
    DrawMeshes(effect, d3dx, data, changed);
}

}  // namespace QNRw
