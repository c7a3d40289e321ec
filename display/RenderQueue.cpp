/*
 * Collects atomics by effect during a frame and draws them so that an effect is begun once for its
 * whole group. Begin opens the frame, Add files the atomics, and then Render and
 * RenderShadowCasters read the groups without emptying them, so both can run several times on one
 * collection. Group numbers come from stamps in the shared state, which lets several queues agree
 * on an effect's number. Drawing, effect access and device state go through the table of
 * operations, whose engine-backed defaults are defined first.
 */
#include "display/RenderQueue.h"

#include "display/DisplayLogic.h"
#include "display/shadow/ShadowCoverage.h"
#include "platform/devices/d3dx9/D3DXEffect.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwVector.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/ext/AtomicEffectData.h"
#include "render/ext/Effect.h"
#include "render/ext/Effects.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"

#include <algorithm>
#include <limits>

namespace ED {

namespace {

using QNRw::CEffect;

CEffect* AtomicEffect(RpAtomic* atomic) {
    const QNRw::SAtomicEffectData* data = QNRw::GetAtomicEffectData(atomic);
    return data ? data->effect.Get() : nullptr;
}

void SetPlayerColour(CEffect* effect, const float colour[4]) {
    D3DX9::ID3DXEffect* d3dx = effect->GetD3DXEffect();
    if (D3DX9::D3DXHANDLE handle = effect->GetHandle(CEffect::HandlePlayerColor); d3dx && handle)
        d3dx->SetFloatArray(handle, colour, 4);
}

// An RwMatrix supplies x, y and z of each row; the fourth column is written here as 0, 0, 0, 1, so
// the translation sits in the fourth row.
void SetShadowMatrix(CEffect* effect, const RwMatrix& matrix) {
    D3DX9::ID3DXEffect* d3dx = effect->GetD3DXEffect();
    D3DX9::D3DXHANDLE handle = effect->GetHandle(CEffect::HandleWorldEx);
    if (!d3dx || !handle)
        return;
    D3DX9::D3DXMATRIX out;
    const RwV3d* rows[4] = {&matrix.right, &matrix.up, &matrix.at, &matrix.pos};
    for (int row = 0; row < 4; ++row) {
        out.m[row][0] = rows[row]->x;
        out.m[row][1] = rows[row]->y;
        out.m[row][2] = rows[row]->z;
        out.m[row][3] = row == 3 ? 1.0f : 0.0f;
    }
    d3dx->SetMatrix(handle, &out);
}

const RwMatrix* FrameMatrix(RwFrame* frame) {
    return frame ? RwFrameGetWorldMatrix(frame) : nullptr;
}

// Several morph targets or a skin would move the vertices away from the stored positions, so such
// geometry is refused. The null makes CoverTriangles return false, and Cover then falls back to
// the bounding sphere.
const RpGeometry* RigidGeometry(RpAtomic* atomic) {
    const RpGeometry* geometry = atomic ? atomic->geometry : nullptr;
    if (!geometry || geometry->numMorphTargets != 1 || !geometry->morphTarget || !geometry->morphTarget[0].verts ||
        !geometry->triangles || geometry->numTriangles <= 0 || RpSkinGeometryGetSkin(geometry))
        return nullptr;
    return geometry;
}

// The entries are matched to SRenderQueueOps by position alone. Some neighbours, such as render
// and renderDefault, have the same signature, so swapping them would still compile.
const SRenderQueueOps DefaultOps{
    [](RpAtomic* atomic) -> const QNRw::SAtomicEffectData* { return QNRw::GetAtomicEffectData(atomic); },
    AtomicEffect,
    [](const CEffect* effect) { return effect->GetFlags(); },
    [](const CEffect* effect) { return static_cast<uint32_t>(effect->GetPriority()); },
    [](CEffect* effect) { return effect->shadowEffect.Get(); },
    QNRw::BeginForcedEffect,
    QNRw::EndForcedEffect,
    SetPlayerColour,
    SetShadowMatrix,
    [](RpAtomic* atomic) { return atomic->renderCallBack != nullptr; },
    [](RpAtomic* atomic) { atomic->renderCallBack(atomic); },
    [](RpAtomic* atomic) { RpAtomicDefaultRender(atomic); },
    [](uint32_t state, uint32_t value) { RwD3D9SetRenderStateCached(state, value); },
    [](const RwRGBA* colour) { RwD3D9SetColorFactor(1, colour); },
    [](QNRw::IEffects* effects, bool forced) {
        if (!effects)
            return;
        if (forced)
            effects->SelectForcedEffectCallbacks();
        else
            effects->SelectDefaultCallbacks();
    },
    [](RpAtomic* atomic) { return FrameMatrix(RpAtomicGetFrame(atomic)); },
    [](RpAtomic* atomic) { return atomic->clump; },
    [](RpClump* clump) {
        const RwMatrix* matrix = FrameMatrix(RpClumpGetFrame(clump));
        return matrix ? matrix->pos.z : 0.0f;
    },
    [](float, float) { return 0.0f; },
    RpAtomicGetWorldBoundingSphere,
    RigidGeometry,
};

}  // namespace

const SRenderQueueOps& DefaultRenderQueueOps() {
    return DefaultOps;
}

CRenderQueue::CRenderQueue(QNRw::IEffects* effects, SRenderQueueShared* shared)
    : m_effects(effects), m_shared(shared) {
    // Group 0 exists from the start because Add files atomics without an effect there without
    // checking the size.
    m_groups.resize(1);
    m_groups[0].atomics.reserve(16);
}

void CRenderQueue::Begin() {
    // A new frame number makes the older stamps stale without clearing the map. The counter
    // belongs to this queue but the stamps are shared, so queues that share them must begin
    // equally often to agree on the numbers.
    ++m_frame;
    m_count = 0;
    for (size_t i = 0; i < m_used; ++i)
        m_groups[i].atomics.clear();
    m_used = 1;
    // Stamping the default effect with group 0 puts its atomics together with those that have no
    // effect.
    if (m_shared->defaultEffect)
        m_shared->stamps[m_shared->defaultEffect] = {m_frame, 0};
}

CEffect* CRenderQueue::EffectOf(RpAtomic* atomic) const {
    return Ops().effect(atomic);
}

void CRenderQueue::Add(RpAtomic* atomic) {
    ++m_count;
    CEffect* effect = EffectOf(atomic);
    if (!effect) {
        m_groups[0].atomics.push_back(atomic);
        return;
    }
    SRenderQueueShared::SStamp& stamp = m_shared->stamps[effect];
    // The first atomic of an effect in a frame draws the next number. The counter is raised before
    // use, so from 0 the first effect gets 1 and group 0 stays reserved. Begin must have run: a
    // fresh stamp has frame 0, which would match a queue still at frame 0.
    if (stamp.frame != m_frame)
        stamp = {m_frame, ++m_shared->nextGroup};
    // Another queue may have taken the numbers in between. With only group 0 here and a stamp of
    // 3, the array grows to four groups, and groups 1 and 2 stay empty and are skipped when
    // drawing.
    if (stamp.group >= m_groups.size())
        m_groups.resize(stamp.group + 1);
    m_used = std::max<size_t>(m_used, stamp.group + 1);
    m_groups[stamp.group].atomics.push_back(atomic);
}

// A stamp from an earlier frame counts as none. A number may also come from another queue, so a
// valid result does not prove that this queue holds atomics of the effect.
int32_t CRenderQueue::GetGroup(const CEffect* effect) const {
    const auto found = m_shared->stamps.find(effect);
    if (found == m_shared->stamps.end() || found->second.frame != m_frame)
        return -1;
    return static_cast<int32_t>(found->second.group);
}

void CRenderQueue::Render(uint32_t passMask, uint32_t excludeMask, EffectCallBack callBack, void* data) {
    ++m_renders;
    const SRenderQueueOps& ops = Ops();
    // Group 0 is drawn only for the full mask, and before the forced callbacks are selected,
    // because its atomics are drawn with no effect begun. SortGroups leaves that group out.
    if (passMask == AllPasses)
        RenderUntextured();
    SortGroups();
    ops.useForcedEffect(m_effects, true);
    for (const SGroup* group : m_order) {
        // The effect is read again from the first atomic rather than remembered from Add, hence
        // the fallback to the default effect.
        CEffect* effect = EffectOf(group->atomics.front());
        if (!effect)
            effect = m_shared->defaultEffect;
        if (!effect)
            continue;
        // Excluded bits also vanish from what RenderGroup sees: flags 0x408 less FlagMark (0x400)
        // leave 0x8, so a pass mask of 0x8 still draws the group but without stencil marking. If
        // nothing is left, even AllPasses skips the group. A failed begin skips the callback and
        // the end as well.
        const uint32_t flags = ops.flags(effect) & ~excludeMask;
        if (!(flags & passMask) || !ops.begin(effect))
            continue;
        if (callBack)
            callBack(effect, data);
        RenderGroup(*group, flags);
        ops.end(effect);
    }
    ops.useForcedEffect(m_effects, false);
}

// The atomics without an effect, each through its own callback in its colour.
void CRenderQueue::RenderUntextured() {
    const SRenderQueueOps& ops = Ops();
    bool coloured = false;
    for (RpAtomic* atomic : m_groups[0].atomics) {
        if (!ops.hasRenderCallBack(atomic))
            continue;
        const QNRw::SAtomicEffectData* data = ops.data(atomic);
        const RwRGBA colour = data ? RwRGBA{data->colour[0], data->colour[1], data->colour[2], data->colour[3]}
                                   : RwRGBA{255, 255, 255, 255};
        ops.setColourFactor(&colour);
        coloured = true;
        ops.render(atomic);
    }
    // The default factor is restored so that the last atomic's colour does not carry over into
    // later drawing.
    if (coloured)
        ops.setColourFactor(nullptr);
}

// Rebuilds the order on each Render, since m_order points into m_groups and Add may have moved
// that array. The keys are fetched once before sorting; groups with equal keys come out in no
// guaranteed order.
void CRenderQueue::SortGroups() {
    m_order.clear();
    for (size_t i = 1; i < m_used; ++i) {
        SGroup& group = m_groups[i];
        if (group.atomics.empty())
            continue;
        const CEffect* effect = EffectOf(group.atomics.front());
        group.sortKey = effect ? Ops().sortKey(effect) : 0;
        m_order.push_back(&group);
    }
    std::sort(m_order.begin(), m_order.end(),
              [](const SGroup* a, const SGroup* b) { return a->sortKey < b->sortKey; });
}

// FlagMarkByPlayer wins when both marking flags are set: the atomic then needs MarkViewingPlayer
// and the viewing player's number, and MarkAlways alone gives false.
bool CRenderQueue::IsMarked(RpAtomic* atomic, uint32_t flags) const {
    const QNRw::SAtomicEffectData* data = Ops().data(atomic);
    if (!data)
        return false;
    if (!(flags & FlagMarkByPlayer))
        return (data->flags & MarkAlways) != 0;
    return (data->flags & MarkViewingPlayer) && data->player == m_shared->viewingPlayer;
}

void CRenderQueue::RenderGroup(const SGroup& group, uint32_t flags) {
    const SRenderQueueOps& ops = Ops();
    const bool marking = (flags & (FlagMarkByPlayer | FlagMark)) != 0;
    const bool playerColour = (flags & FlagPlayerColour) != 0;
    // The whole group shares one effect, so it is looked up once, and only when colours have to be
    // set.
    CEffect* effect = playerColour ? EffectOf(group.atomics.front()) : nullptr;
    if (playerColour && !effect)
        effect = m_shared->defaultEffect;
    for (RpAtomic* atomic : group.atomics) {
        if (playerColour) {
            const QNRw::SAtomicEffectData* data = ops.data(atomic);
            float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            // Bytes become 0..1 values, 51 giving 0.2; an atomic without effect data keeps white,
            // so it does not inherit its predecessor's colour.
            for (int i = 0; data && i < 4; ++i)
                colour[i] = data->colour[i] / 255.0f;
            ops.setPlayerColour(effect, colour);
        }
        const bool mark = marking && IsMarked(atomic, flags);
        // The stencil test is on only around a marked atomic, so unmarked neighbours in the same
        // group are drawn without it.
        if (mark)
            ops.setRenderState(D3D9::D3DRS_STENCILENABLE, 1);
        ops.render(atomic);
        if (mark)
            ops.setRenderState(D3D9::D3DRS_STENCILENABLE, 0);
    }
}

bool CRenderQueue::CastsShadow(CEffect* shadow) const {
    if (!shadow)
        return false;
    const uint32_t flags = Ops().flags(shadow);
    if (!(flags & FlagUsable))
        return false;
    // An effect with FlagNoShadowOnSmallMap drops out only while the small shadow map is in use.
    return !((flags & FlagNoShadowOnSmallMap) && m_shared->smallShadowMap);
}

void CRenderQueue::SetShadowMatrix(RpAtomic* atomic, CEffect* shadow) const {
    const SRenderQueueOps& ops = Ops();
    const RwMatrix* world = ops.worldMatrix(atomic);
    if (!world)
        return;
    ops.setShadowMatrix(shadow, LoweredToGround(atomic, *world));
}

// Only the height changes; rotation and x, y stay. An atomic at z 130 over ground at 100 ends up
// at 30.
RwMatrix CRenderQueue::LoweredToGround(RpAtomic* atomic, const RwMatrix& world) const {
    RwMatrix matrix = world;
    matrix.pos.z -= GroundUnder(atomic, world);
    return matrix;
}

float CRenderQueue::GroundUnder(RpAtomic* atomic, const RwMatrix& world) const {
    const SRenderQueueOps& ops = Ops();
    // Atomics of a clump take one common height, either the recorded ground height or that of the
    // clump's own frame, so its parts keep their offsets to each other. Only an atomic without a
    // clump asks for the ground at its own position.
    if (RpClump* clump = ops.clump(atomic)) {
        SClumpDisplayInfo info;
        if (m_shared->clumpInfo)
            m_shared->clumpInfo->Get(clump, info);
        return info.hasGroundHeight ? info.groundHeight : ops.clumpHeight(clump);
    }
    return ops.groundHeight(world.pos.x, world.pos.y);
}

// The triangles land in the map where the generation pass draws them: a
// rigid caster's shadow is often much smaller than its sphere's.
bool CRenderQueue::CoverTriangles(CShadowCoverage& coverage, RpAtomic* atomic, bool aboveGround) const {
    const SRenderQueueOps& ops = Ops();
    const RpGeometry* geometry = ops.rigidGeometry ? ops.rigidGeometry(atomic) : nullptr;
    const RwMatrix* world = geometry ? ops.worldMatrix(atomic) : nullptr;
    if (!world)
        return false;
    const RwMatrix matrix = aboveGround ? LoweredToGround(atomic, *world) : *world;
    const RwV3d* verts = geometry->morphTarget[0].verts;
    // Each vertex is transformed once and then shared by its triangles. The buffer is reused by
    // the next caster, so its points are valid only within this call.
    m_mapPoints.resize(static_cast<size_t>(geometry->numVertices));
    for (size_t i = 0; i < m_mapPoints.size(); ++i) {
        RwV3d p;
        RwVectorDefaultTransformPoint(&p, &verts[i], &matrix);
        m_mapPoints[i] = coverage.ToMap(p.x, p.y, p.z);
    }
    for (int32_t t = 0; t < geometry->numTriangles; ++t) {
        const uint16_t* index = geometry->triangles[t].vertIndex;
        // A triangle that refers past the vertex count is skipped, as its index would read outside
        // the buffer.
        if (index[0] >= m_mapPoints.size() || index[1] >= m_mapPoints.size() || index[2] >= m_mapPoints.size())
            continue;
        coverage.AddTriangle(m_mapPoints[index[0]], m_mapPoints[index[1]], m_mapPoints[index[2]]);
    }
    return true;
}

// Shadows above the ground are drawn lowered by the ground height, so is their sphere.
void CRenderQueue::Cover(CShadowCoverage& coverage, RpAtomic* atomic, bool aboveGround) const {
    const SRenderQueueOps& ops = Ops();
    if (CoverTriangles(coverage, atomic, aboveGround))
        return;
    const RwSphere* sphere = ops.worldSphere ? ops.worldSphere(atomic) : nullptr;
    if (!sphere) {
        // Without a sphere the caster's extent is unknown, so it is entered with an infinite
        // radius rather than left out.
        coverage.AddSphere(0.0f, 0.0f, 0.0f, std::numeric_limits<float>::infinity());
        return;
    }
    float z = sphere->center.z;
    // With a centre at z 105 and ground at 100 the sphere is entered at 5, matching the lowered
    // drawing.
    if (aboveGround)
        if (const RwMatrix* world = ops.worldMatrix(atomic))
            z -= GroundUnder(atomic, *world);
    coverage.AddSphere(sphere->center.x, sphere->center.y, z, sphere->radius);
}

void CRenderQueue::RenderShadowCasters(CShadowCoverage* coverage) {
    const SRenderQueueOps& ops = Ops();
    ops.useForcedEffect(m_effects, true);
    // Starting at 1 means that atomics without an effect and those of the default effect cast no
    // shadow here. The groups go in number order, not by sort key.
    for (size_t i = 1; i < m_used; ++i) {
        const SGroup& group = m_groups[i];
        if (group.atomics.empty())
            continue;
        CEffect* effect = EffectOf(group.atomics.front());
        CEffect* shadow = effect ? ops.shadow(effect) : nullptr;
        // The usability test comes first, so begin is not called for an effect that would be
        // rejected; each successful begin is paired with the end below.
        if (!CastsShadow(shadow) || !ops.begin(shadow))
            continue;
        const bool aboveGround = (ops.flags(shadow) & FlagShadowAboveGround) != 0;
        for (RpAtomic* atomic : group.atomics) {
            // The lowered matrix differs per atomic and has to be in the effect before that atomic
            // is drawn.
            if (aboveGround)
                SetShadowMatrix(atomic, shadow);
            // The default render bypasses the atomic's own callback, unlike the draw in
            // RenderGroup.
            ops.renderDefault(atomic);
            if (coverage)
                Cover(*coverage, atomic, aboveGround);
        }
        ops.end(shadow);
    }
    ops.useForcedEffect(m_effects, false);
}

}  // namespace ED
