/*
 * Places a moving entity by blending the slot's position with the logic's current one, on turns
 * and frames alike. Init supplies the entity and slot that every later placement relies on.
 */
#include "display/behaviors/DisplayBehaviorMovement.h"

#include "display/Entity.h"
#include "display/behaviors/LogicSlot.h"
#include "logic/interfaces/EntityDisplay.h"

#include <algorithm>
#include <cmath>

namespace ED {

namespace {

constexpr float Pi = 3.14159265f;
constexpr float TwoPi = 2.0f * Pi;
constexpr float TurnSeconds = 0.1f;

}  // namespace

// From 3.0 to -3.0 the difference is -6.0, below -pi, so adding 2 pi gives a turn of about 0.28.
float ShortTurn(float from, float to) {
    float d = std::fmod(to - from, TwoPi);
    if (d > Pi)
        d -= TwoPi;
    else if (d < -Pi)
        d += TwoPi;
    return d;
}

void CDisplayBehaviorMovement::Init(CEntity& entity, const CBehaviorProps& props) {
    m_entity = &entity;
    m_slot = FindLogicSlotOf<Slot>(entity, props);
    entity.SetFlags(entity.GetFlags() | CEntity::FlagSurfaceHeight);
}

void CDisplayBehaviorMovement::Glide(int32_t turn, float time) {
    EGL::IEntityDisplay* logic = m_entity ? m_entity->GetLogic() : nullptr;
    if (!m_slot || !logic)
        return;
    EGL::CEntityPlacement placement;
    logic->GetPlacement(placement);
    EGL::SSlotArgsMovingEntity previous;
    m_slot->GetArgs(&previous);
    // A frame drawn while the logic lags behind the game time stands at the
    // logic's place rather than beyond it (and never before the turn's start).
    const float f = std::clamp((time - static_cast<float>(turn) * TurnSeconds) / TurnSeconds, 0.0f, 1.0f);
    // On turn 50 at time 5.05 f is 0.5, so from x = 10 to x = 12 the entity stands at 11. Fields
    // not blended here keep the logic's values.
    placement.x = previous.x + (placement.x - previous.x) * f;
    placement.y = previous.y + (placement.y - previous.y) * f;
    const float d = ShortTurn(previous.orientation, placement.orientation);
    if (d != 0.0f)
        placement.orientation = previous.orientation + d * f;
    m_entity->Place(placement);
}

}  // namespace ED
