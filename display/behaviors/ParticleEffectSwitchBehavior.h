#pragma once

#include "display/EntityBehavior.h"
#include "logic/interfaces/slots/ParticleEffectSwitchSlot.h"

struct RpAtomic;

namespace ED {

// Switches the model's particle effects as the logic's 32 bits say: bit k
// lets the emitters of the particle atomic on hierarchy node 100 + k emit.
// All of them are off at Init; only bits that changed are applied.
class CParticleEffectSwitchBehavior final : public IDisplayBehavior {
public:
    static constexpr uint32_t ClassId = 0xD6E2E097;
    static constexpr int32_t FirstNode = 100;
    static constexpr int Count = 32;
    using Slot = EGL::IParticleEffectSwitchSlot;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void Init(CEntity& entity, const CBehaviorProps& props) override;
    void UpdateFrame(int32_t, float) override { Apply(); }
    void UpdateTurn(int32_t, float) override { Apply(); }
    void Resync(int32_t, float) override { Apply(); }

private:
    void Apply();

    CEntity* m_entity = nullptr;
    Slot* m_slot = nullptr;
    uint32_t m_bits = 0;
};

// The particle atomic on the entity's hierarchy node (the node frame's first
// atomic, when it has emitters); null without one.
RpAtomic* FindParticleAtomic(CEntity& entity, int32_t nodeId);
// Lets every emitter of the atomic emit, or stops them all.
void SwitchEmitters(RpAtomic* atomic, bool on);

}  // namespace ED
