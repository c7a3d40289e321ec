#pragma once

#include "display/shadow/ShadowCoverage.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct RpAtomic;
struct RpClump;
struct RpGeometry;
struct RwMatrix;
struct RwRGBA;
struct RwSphere;

namespace QNRw {
class CEffect;
class IEffects;
struct SAtomicEffectData;
}  // namespace QNRw

namespace ED {

class IClumpDisplayInfo;

// What the queue does to effects, atomics and the device. The defaults go to
// the effect system and the engine; tests and benchmarks put recorders in.
struct SRenderQueueOps {
    const QNRw::SAtomicEffectData* (*data)(RpAtomic* atomic);
    // The atomic's effect, loaded on first use; null for none.
    QNRw::CEffect* (*effect)(RpAtomic* atomic);
    uint32_t (*flags)(const QNRw::CEffect* effect);
    uint32_t (*sortKey)(const QNRw::CEffect* effect);
    // The effect's shadow effect, loaded on first use; null for none.
    QNRw::CEffect* (*shadow)(QNRw::CEffect* effect);
    bool (*begin)(QNRw::CEffect* effect);
    void (*end)(QNRw::CEffect* effect);
    void (*setPlayerColour)(QNRw::CEffect* effect, const float colour[4]);
    void (*setShadowMatrix)(QNRw::CEffect* effect, const RwMatrix& matrix);
    bool (*hasRenderCallBack)(RpAtomic* atomic);
    // Through the atomic's render callback.
    void (*render)(RpAtomic* atomic);
    // The engine's default atomic render.
    void (*renderDefault)(RpAtomic* atomic);
    void (*setRenderState)(uint32_t state, uint32_t value);
    // Colour factor 1; null: its default.
    void (*setColourFactor)(const RwRGBA* colour);
    // The pipeline's forced-effect callback (true) or its own one (false).
    void (*useForcedEffect)(QNRw::IEffects* effects, bool forced);
    // The world matrix of the atomic's frame; null without one.
    const RwMatrix* (*worldMatrix)(RpAtomic* atomic);
    RpClump* (*clump)(RpAtomic* atomic);
    // The world z of the clump's frame.
    float (*clumpHeight)(RpClump* clump);
    // The ground under (x, y); 0 until there is a landscape.
    float (*groundHeight)(float x, float y);
    // The atomic's bounding sphere in the world; null without one.
    const RwSphere* (*worldSphere)(RpAtomic* atomic);
    // The atomic's geometry when it is drawn as its positions stand (one
    // morph target, no skin); null otherwise.
    const RpGeometry* (*rigidGeometry)(RpAtomic* atomic);
};
const SRenderQueueOps& DefaultRenderQueueOps();

// What the display logic's queues share in a frame: the group numbering
// (reset before the queues begin, so an effect has one group number per frame
// across them) and the frame's settings.
struct SRenderQueueShared {
    struct SStamp {
        uint32_t frame = 0;
        uint32_t group = 0;
    };

    uint32_t nextGroup = 0;
    std::unordered_map<const QNRw::CEffect*, SStamp> stamps;
    // Drawn for the atomics without an effect.
    QNRw::CEffect* defaultEffect = nullptr;
    int32_t viewingPlayer = 1;
    // The shadow-map size render option is 1.
    bool smallShadowMap = false;
    IClumpDisplayInfo* clumpInfo = nullptr;
    const SRenderQueueOps* ops = &DefaultRenderQueueOps();
};

// A render queue of atomics grouped by effect: between Begin and Render the
// atomics are only collected; Render draws each group with its effect begun
// once as the forced effect. Group 0 holds the atomics without an effect and
// those of the default effect. The arrays keep their capacity across frames.
class CRenderQueue {
public:
    using EffectCallBack = void (*)(QNRw::CEffect* effect, void* data);

    // Effect flags the queue reads.
    enum Flag : uint32_t {
        FlagUsable = 0x8,
        FlagMarkByPlayer = 0x100,
        FlagMark = 0x400,
        FlagPlayerColour = 0x80000,
        FlagNoShadowOnSmallMap = 0x100000,
        FlagShadowAboveGround = 0x400000,
    };
    // Marker flags of an atomic's effect data.
    enum Marker : uint8_t { MarkAlways = 0x2, MarkViewingPlayer = 0x4 };
    static constexpr uint32_t AllPasses = 0xFFFFFFFF;

    CRenderQueue(QNRw::IEffects* effects, SRenderQueueShared* shared);

    void Begin();
    void Add(RpAtomic* atomic);
    // Draws the groups whose effect flags, less the excluded ones, share a
    // bit with the pass mask; `callBack` hears each effect before its group.
    void Render(uint32_t passMask, uint32_t excludeMask, EffectCallBack callBack = nullptr,
                void* data = nullptr);
    // Draws the groups' atomics with their effects' shadow effects; each
    // drawn atomic's sphere goes into `coverage` where it is given.
    void RenderShadowCasters(CShadowCoverage* coverage = nullptr);

    // Atomics added since the last Begin.
    size_t Size() const { return m_count; }
    uint32_t GetFrame() const { return m_frame; }
    // The group number of an effect in this frame; -1 when it has none.
    int32_t GetGroup(const QNRw::CEffect* effect) const;
    const std::vector<RpAtomic*>& GetGroupAtomics(uint32_t group) const { return m_groups[group].atomics; }
    // Groups in use this frame, group 0 included.
    size_t GetGroupCount() const { return m_used; }
    QNRw::IEffects* Effects() const { return m_effects; }
    // How often the queue was asked to draw.
    uint32_t RenderCount() const { return m_renders; }

private:
    struct SGroup {
        uint32_t sortKey = 0;
        std::vector<RpAtomic*> atomics;
    };

    const SRenderQueueOps& Ops() const { return *m_shared->ops; }
    QNRw::CEffect* EffectOf(RpAtomic* atomic) const;
    void RenderUntextured();
    void SortGroups();
    void RenderGroup(const SGroup& group, uint32_t flags);
    bool IsMarked(RpAtomic* atomic, uint32_t flags) const;
    bool CastsShadow(QNRw::CEffect* shadow) const;
    void SetShadowMatrix(RpAtomic* atomic, QNRw::CEffect* shadow) const;
    // The ground height that shadows above the ground are drawn from.
    float GroundUnder(RpAtomic* atomic, const RwMatrix& world) const;
    // The world matrix lowered by that height, as shadows above the ground are drawn.
    RwMatrix LoweredToGround(RpAtomic* atomic, const RwMatrix& world) const;
    void Cover(CShadowCoverage& coverage, RpAtomic* atomic, bool aboveGround) const;
    // Marks under each triangle of a rigid caster; false when it has none.
    bool CoverTriangles(CShadowCoverage& coverage, RpAtomic* atomic, bool aboveGround) const;

    QNRw::IEffects* m_effects;
    SRenderQueueShared* m_shared;
    uint32_t m_frame = 0;
    size_t m_count = 0;
    // Group arrays are kept with their capacity; m_used of them are this frame's.
    std::vector<SGroup> m_groups;
    size_t m_used = 1;
    // The groups in drawing order; capacity kept.
    std::vector<const SGroup*> m_order;
    uint32_t m_renders = 0;
    // The casters' vertices in the shadow map, one caster at a time.
    mutable std::vector<CShadowCoverage::SMapPoint> m_mapPoints;
};

}  // namespace ED
