#include "logic/engine/FlyingEffect.h"

#include "core/ClassFactory.h"
#include "logic/engine/EffectProps.h"
#include "logic/engine/EntityLandscape.h"

#include <cmath>

namespace EGL {

namespace {

// One turn is 100 ms.
constexpr float TurnSeconds = 0.1f;

float TerrainHeightAt(const C2DVector& position) {
    const auto cell = [](float v) { return static_cast<int32_t>(std::floor(v * 0.01f + 0.5f)); };
    return GetEntityLandscape().GetTerrainHeight(cell(position.x), cell(position.y));
}

}  // namespace

void CFlyingEffectSlot::GetArgs(SSlotArgsFlyingEffect* args) {
    if (!args || !m_effect)
        return;
    const CFlyingEffect::CFlight& flight = m_effect->GetFlight();
    args->startTurn = m_effect->GetStartTurn();
    args->startX = m_effect->GetStartPosition().x;
    args->startY = m_effect->GetStartPosition().y;
    args->targetX = m_effect->GetTargetPosition().x;
    args->targetY = m_effect->GetTargetPosition().y;
    args->gravity = flight.gravity;
    args->verticalSpeed = flight.verticalSpeed;
    args->startHeight = flight.startHeight;
    args->speed = m_effect->GetSpeed();
    args->orientation = m_effect->GetOrientation();
}

CFlyingEffect::CFlyingEffect() : m_slot(this) {}

void CFlyingEffect::InitFromCreator(const CGLEEffectCreator& creator) {
    const auto* flying = dynamic_cast<const CFlyingEffectCreator*>(&creator);
    if (!flying)
        return;
    CEffect::InitFromCreator(creator);
    m_props = dynamic_cast<const CFlyingEffectProps*>(GetTypeProps());
    if (!m_props)
        return;
    m_speed = m_props->speed;
    m_startPosition = flying->startPosition;
    m_flightPosition = flying->startPosition;
    m_previousFlightPosition = flying->startPosition;
    SetPosition(flying->startPosition);
    m_targetPosition = flying->targetPosition;
    m_orientation = m_startPosition.AngleTo(m_targetPosition);
    ComputeFlight();
}

void CFlyingEffect::ComputeFlight() {
    m_flight = {};
    if (!m_props)
        return;
    const float h0 = TerrainHeightAt(m_startPosition) + m_props->heightOffsetStart;
    const float h1 = TerrainHeightAt(m_targetPosition) + m_props->heightOffsetTarget;
    const float g = m_props->gravityFactor;
    const float length = m_startPosition.Distance(m_targetPosition);
    // No flight without length or speed: it arrives in its first tick.
    if (!(length > 0.0f) || !(m_speed > 0.0f))
        return;
    const float time = length / m_speed;
    m_flight.gravity = g;
    m_flight.verticalSpeed = (h1 - h0) / time + time * g;
    m_flight.startHeight = h0;
}

void CFlyingEffect::Tick() {
    m_previousFlightPosition = m_flightPosition;
    const float step = m_speed * TurnSeconds;
    const float left = m_flightPosition.Distance(m_targetPosition);
    if (!(m_speed > 0.0f) || left <= step) {
        SetPosition(m_targetPosition);
        OnArrived();
        return;
    }
    const C2DVector delta = (m_targetPosition - m_flightPosition) * (step / left);
    m_flightPosition = {m_flightPosition.x + delta.x, m_flightPosition.y + delta.y};
    SetPosition(m_flightPosition);
}

void CFlyingEffect::OnArrived() {
    delete this;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CFlyingEffect);
QN_REGISTER_CLASS(EGL::CFlyingEffectSlot);
