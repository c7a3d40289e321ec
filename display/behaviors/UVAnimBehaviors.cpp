/*
 * Feeds the game time to the UV-animated atomics of a model. One behavior collects its layers at
 * Init and gives time only to those the logic slot has on; the other walks the whole model on each
 * update. Both must first set the effect data's flag at Init, since a time written without it is
 * not applied.
 */
#include "display/behaviors/UVAnimBehaviors.h"

#include "display/Entity.h"
#include "display/behaviors/LogicSlot.h"
#include "render/ext/AtomicEffectData.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"

namespace ED {

namespace {

bool IsUVAnimated(const RpAtomic* atomic) {
    return atomic->object.object.flags & QNRw::AtomicFlagUVAnimated;
}

// The render callback applies the atomic's texture time only with this flag.
void LetTimeApply(RpAtomic* atomic) {
    if (QNRw::SAtomicEffectData* data = QNRw::GetAtomicEffectData(atomic))
        data->flags |= QNRw::SAtomicEffectData::FlagUVAnimated;
}

void SetTime(RpAtomic* atomic, float time) {
    if (QNRw::SAtomicEffectData* data = QNRw::GetAtomicEffectData(atomic))
        data->uvAnimTime = time;
}

RpAtomic* FindLayer(RpAtomic* atomic, void* data) {
    RwFrame* frame = RpAtomicGetFrame(atomic);
    // A frame with id 702 gives layer 2; a missing frame gives -701, which the range test rejects.
    const int32_t k = (frame ? RpHAnimFrameGetID(frame) : -1) - CUVAnimBehavior::FirstNode;
    if (k >= 0 && k < CUVAnimBehavior::LayerCount && IsUVAnimated(atomic)) {
        LetTimeApply(atomic);
        static_cast<RpAtomic**>(data)[k] = atomic;
    }
    return atomic;
}

RpAtomic* TakeTimeApply(RpAtomic* atomic, void*) {
    if (IsUVAnimated(atomic))
        LetTimeApply(atomic);
    return atomic;
}

RpAtomic* TakeTime(RpAtomic* atomic, void* data) {
    if (IsUVAnimated(atomic))
        SetTime(atomic, *static_cast<const float*>(data));
    return atomic;
}

}  // namespace

void CUVAnimBehavior::Init(CEntity& entity, const CBehaviorProps& props) {
    m_slot = FindLogicSlotOf<Slot>(entity, props);
    if (RpClump* clump = entity.GetModelInstance())
        RpClumpForAllAtomics(clump, FindLayer, m_layers);
}

void CUVAnimBehavior::UpdateTurn(int32_t turn, float time) {
    if (m_slot) {
        EGL::SSlotArgsUVAnims args;
        m_slot->GetArgs(&args);
        for (int k = 0; k < LayerCount; ++k)
            m_on[k] = args.active[k];
    }
    // The flags are read first, so a layer switched on this turn gets this turn's time.
    UpdateFrame(turn, time);
}

void CUVAnimBehavior::UpdateFrame(int32_t, float time) {
    // A layer that is off keeps its last time, and on return it takes the current time instead of
    // resuming where it stopped.
    for (int k = 0; k < LayerCount; ++k)
        if (m_on[k] && m_layers[k])
            SetTime(m_layers[k], time);
}

void CPermanentUVAnimBehavior::Init(CEntity& entity, const CBehaviorProps&) {
    m_entity = &entity;
    if (RpClump* clump = entity.GetModelInstance())
        RpClumpForAllAtomics(clump, TakeTimeApply, nullptr);
}

void CPermanentUVAnimBehavior::UpdateFrame(int32_t, float time) {
    // The model instance is asked for again on each update, so no atomic pointers are kept between
    // updates.
    if (RpClump* clump = m_entity ? m_entity->GetModelInstance() : nullptr)
        RpClumpForAllAtomics(clump, TakeTime, &time);
}

}  // namespace ED
