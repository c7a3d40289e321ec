#pragma once

#include "display/EntityBehavior.h"
#include "logic/interfaces/slots/MovingEntitySlot.h"

namespace ED {

// Lets a moving entity glide between the places the logic gives it at each
// turn: every frame it stands the fraction of the turn that has passed on
// the way from where it was at the turn's start (the movement slot) to where
// the logic has it now, turned the short way round; a frame drawn more than a
// turn late stands where the logic has it. Stands the entity on the
// higher of ground and water. Without a slot it does nothing.
class CDisplayBehaviorMovement final : public IDisplayBehavior {
public:
    static constexpr uint32_t ClassId = 0x166A8A03;
    using Slot = EGL::IMovingEntitySlot;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t GetPriority() const override { return 25; }
    void Init(CEntity& entity, const CBehaviorProps& props) override;
    void UpdateFrame(int32_t turn, float time) override { Glide(turn, time); }
    void UpdateTurn(int32_t turn, float time) override { Glide(turn, time); }
    void Resync(int32_t turn, float time) override { Glide(turn, time); }

private:
    void Glide(int32_t turn, float time);

    CEntity* m_entity = nullptr;
    Slot* m_slot = nullptr;
};

// The turn from `from` to `to` (radians) the short way: in [-pi, pi].
float ShortTurn(float from, float to);

}  // namespace ED
