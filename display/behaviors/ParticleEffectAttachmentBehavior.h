#pragma once

#include "display/EntityBehavior.h"
#include "display/behaviors/ParticleAttachment.h"
#include "logic/interfaces/slots/ParticleEffectAttachmentSlot.h"

namespace ED {

class CEffectParticleSystemProps;

// Shows the particle effects the logic attaches to the entity: record k's
// effect type, when its display props are particle-system props, hangs its
// model on hierarchy node 500 + k from the record's start turn for its
// duration in turns, and takes it away after.
class CParticleEffectAttachmentBehavior final : public IDisplayBehavior {
public:
    static constexpr uint32_t ClassId = 0x2DB43D17;
    static constexpr int Count = 3;
    static constexpr int32_t FirstNode = 500;
    using Slot = EGL::IParticleEffectAttachmentSlot;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void Init(CEntity& entity, const CBehaviorProps& props) override;
    void UpdateFrame(int32_t turn, float) override { Apply(turn); }
    void UpdateTurn(int32_t turn, float) override { Apply(turn); }
    void Resync(int32_t turn, float) override { Apply(turn); }

    const CParticleAttachment& GetAttachment(int k) const { return m_attachments[k]; }

private:
    void Apply(int32_t turn);

    CEntity* m_entity = nullptr;
    Slot* m_slot = nullptr;
    CParticleAttachment m_attachments[Count];
};

// The particle-system display props of the effect type in the display
// globals' effect types; null for another kind or an unknown type.
const CEffectParticleSystemProps* FindParticleSystemProps(uint32_t effectType);

}  // namespace ED
