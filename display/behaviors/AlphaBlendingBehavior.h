#pragma once

#include "display/EntityBehavior.h"
#include "logic/interfaces/slots/AlphaBlendingSlot.h"

namespace GD {

// Fades the entity's opacity as the logic's fade record says: from the start
// alpha at the start time to the target alpha over the duration (seconds of
// game time). Before the start the alpha stays; after the end it is the
// target. Without a slot it does nothing.
class CAlphaBlendingBehavior final : public ED::IDisplayBehavior {
public:
    static constexpr uint32_t ClassId = 0xBDB4C703;
    using Slot = GGL::IAlphaBlendingSlot;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void OnCreate(ED::CEntity& entity, const ED::CBehaviorProps& props, ED::SEntityCreation& creation) override;
    void UpdateFrame(int32_t turn, float time) override;
    void UpdateTurn(int32_t turn, float time) override { UpdateFrame(turn, time); }
    void Resync(int32_t turn, float time) override { UpdateFrame(turn, time); }

private:
    ED::CEntity* m_entity = nullptr;
    Slot* m_slot = nullptr;
};

// The alpha of a fade at `elapsed` seconds after its start; `current` while
// it has not begun. Clamped to 0..255.
int32_t FadeAlpha(int32_t current, int32_t start, int32_t target, float duration, float elapsed);

}  // namespace GD
