/*
 * Turns the records of the entity's logic slot into attached particle models, polled on every
 * frame, turn and resync. Apply tests each record's turn window, releases the attachment outside
 * it and, inside it, looks up the display props and attaches their model if nothing is attached
 * yet.
 */
#include "display/behaviors/ParticleEffectAttachmentBehavior.h"

#include "display/Entity.h"
#include "display/GlobalsBase.h"
#include "display/behaviors/LogicSlot.h"
#include "display/effects/EffectParticleSystem.h"
#include "logic/interfaces/DisplayTables.h"

namespace ED {

const CEffectParticleSystemProps* FindParticleSystemProps(uint32_t effectType) {
    const CGlobalsBaseEx* globals = GetDisplayGlobals();
    const auto* table = globals ? static_cast<const GGlue::CEffectsDisplayTable*>(globals->effectTypesView) : nullptr;
    // The effect type is a direct index into the table, so it is checked against the size first.
    if (!table || effectType >= table->props.size())
        return nullptr;
    return QN::CastByClassId<CEffectParticleSystemProps>(table->props[effectType].get());
}

void CParticleEffectAttachmentBehavior::Init(CEntity& entity, const CBehaviorProps& props) {
    m_entity = &entity;
    m_slot = FindLogicSlotOf<Slot>(entity, props);
}

void CParticleEffectAttachmentBehavior::Apply(int32_t turn) {
    if (!m_slot)
        return;
    EGL::SSlotArgsParticleEffectAttachment args;
    m_slot->GetArgs(&args);
    for (int k = 0; k < Count; ++k) {
        const EGL::SAttachedParticleEffect& record = args.attachedEffect[k];
        if (!record.effectType)
            continue;
        const int64_t start = record.startTurn;
        // The window is half open: start 10 with duration 5 shows on turns 10 to 14 and releases
        // on 15.
        const bool showing = turn >= start && turn < start + record.duration;
        CParticleAttachment& attachment = m_attachments[k];
        if (!showing) {
            attachment.Release();
        } else if (!attachment.IsAttached()) {
            if (const CEffectParticleSystemProps* particles = FindParticleSystemProps(record.effectType))
                attachment.Attach(*m_entity, particles->model, FirstNode + k, false);
        }
    }
}

}  // namespace ED
