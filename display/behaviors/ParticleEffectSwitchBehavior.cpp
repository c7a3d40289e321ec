/*
 * Turns particle emitters of a model on and off to follow a bit mask from the logic slot. Init
 * switches all of them off, and Apply then compares each new mask with m_bits and touches only the
 * nodes whose bits differ.
 */
#include "display/behaviors/ParticleEffectSwitchBehavior.h"

#include "display/Entity.h"
#include "display/behaviors/LogicSlot.h"
#include "render/ext/ObjectQueries.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/particles/RpPrtStd.h"

namespace ED {

namespace {

RpPrtStdEmitter* SetEmitting(RpAtomic*, RpPrtStdEmitter* emitter, void* data) {
    if (*static_cast<const bool*>(data))
        emitter->flag |= rpPRTSTDEMITTERFLAGEMIT;
    else
        emitter->flag &= ~rpPRTSTDEMITTERFLAGEMIT;
    // Returning the emitter keeps the iteration going; null would end it early.
    return emitter;
}

}  // namespace

RpAtomic* FindParticleAtomic(CEntity& entity, int32_t nodeId) {
    RpHAnimHierarchy* hierarchy = entity.GetHierarchy();
    const int32_t index = hierarchy ? RpHAnimIDGetIndex(hierarchy, nodeId) : -1;
    if (index < 0)
        return nullptr;
    // A cloned model's nodes know their frames once the hierarchy is attached.
    if (!hierarchy->pNodeInfo[index].pFrame)
        RpHAnimHierarchyAttach(hierarchy);
    RwFrame* frame = hierarchy->pNodeInfo[index].pFrame;
    RpAtomic* atomic = frame ? QNRw::GetFirstAtomicOfFrame(frame) : nullptr;
    return atomic && RpPrtStdAtomicHasEmitters(atomic) ? atomic : nullptr;
}

void SwitchEmitters(RpAtomic* atomic, bool on) {
    if (atomic)
        RpPrtStdAtomicForAllEmitters(atomic, SetEmitting, &on);
}

void CParticleEffectSwitchBehavior::Init(CEntity& entity, const CBehaviorProps& props) {
    m_entity = &entity;
    m_slot = FindLogicSlotOf<Slot>(entity, props);
    // This makes the model agree with m_bits, which starts at 0; otherwise Apply would see no
    // change for an emitter that was on.
    for (int k = 0; k < Count; ++k)
        SwitchEmitters(FindParticleAtomic(entity, FirstNode + k), false);
}

void CParticleEffectSwitchBehavior::Apply() {
    if (!m_slot)
        return;
    EGL::SSlotArgsParticleEffectSwitch args;
    m_slot->GetArgs(&args);
    // With old bits 0101 and new bits 0110, changed is 0011: node 100 goes off and node 101 goes
    // on.
    const uint32_t changed = args.onOffBits ^ m_bits;
    for (int k = 0; k < Count; ++k)
        if (changed & (1u << k))
            SwitchEmitters(FindParticleAtomic(*m_entity, FirstNode + k), (args.onOffBits >> k) & 1u);
    m_bits = args.onOffBits;
}

}  // namespace ED
