/*
 * Flies an effect from a start to a target in a straight line on the map, one step per Tick, while
 * its height is described by a separate curve. InitFromCreator fills the flight record and then
 * calls ComputeFlight for the curve; Tick advances the position and calls OnArrived at the end.
 * The slot hands the same record out as display arguments.
 */
#include "logic/engine/FlyingEffect.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/engine/EffectProps.h"
#include "logic/engine/EntityLandscape.h"
#include "logic/interfaces/NetEvents.h"

namespace EGL {

namespace {

// One turn is 100 ms.
constexpr float TurnSeconds = 0.1f;

float TerrainHeightAt(const C2DVector& position) {
    return GetEntityLandscape().GetTerrainHeight(TerrainCellOf(position.x), TerrainCellOf(position.y));
}

}  // namespace

void CFlyingEffectSlot::GetArgs(SSlotArgsFlyingEffect* args) {
    // A slot made without an effect leaves the arguments as they were.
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

// The slot keeps this object's address, so it is only good for as long as the effect stays where
// it was built.
CFlyingEffect::CFlyingEffect() : m_slot(this) {}

const QN::CFieldInfo* CFlyingEffect::GetFieldTable() {
    using QN::CFieldInfo;
    using Record = CFlightRecord;
    static const CFieldInfo recordTable[] = {
        CFieldInfo::Member("StartTurn", QN_FIELD_OFFSET(Record, startTurn), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("a", QN_FIELD_OFFSET(Record, flight.gravity), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("b", QN_FIELD_OFFSET(Record, flight.verticalSpeed), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("c", QN_FIELD_OFFSET(Record, flight.startHeight), 4, &QN::FloatFieldHandler),
        CFieldInfo::Embedded("Position", QN_FIELD_OFFSET(Record, position), sizeof(C2DVector),
                             GetPositionFieldTable()),
        CFieldInfo::Embedded("StartPosition", QN_FIELD_OFFSET(Record, startPosition), sizeof(C2DVector),
                             GetPositionFieldTable()),
        CFieldInfo::Member("Orientation", QN_FIELD_OFFSET(Record, orientation), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("Speed", QN_FIELD_OFFSET(Record, speed), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    // The previous flight position is not in the table; Tick sets it from the record before it
    // moves anything.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CEffect), CEffect::GetFieldTable()),
        CFieldInfo::Embedded("FlyingEffectSlot", QN_FIELD_OFFSET(CFlyingEffect, m_record), sizeof(Record),
                             recordTable),
        CFieldInfo::Embedded("TargetPosition", QN_FIELD_OFFSET(CFlyingEffect, m_targetPosition), sizeof(C2DVector),
                             GetPositionFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

const CFlyingEffectProps* CFlyingEffect::GetFlyingProps() {
    // Only a successful lookup is kept; while the type gives no flying props, each call tries
    // again.
    if (!m_props)
        m_props = dynamic_cast<const CFlyingEffectProps*>(GetTypeProps());
    return m_props;
}

void CFlyingEffect::InitFromCreator(const CGLEEffectCreator& creator) {
    const auto* flying = dynamic_cast<const CFlyingEffectCreator*>(&creator);
    if (!flying)
        return;
    // The base goes first, since the start turn read next is the base's.
    CEffect::InitFromCreator(creator);
    m_record.startTurn = GetStartTurn();
    const CFlyingEffectProps* props = GetFlyingProps();
    // Without flying props a new effect keeps speed 0, so its first Tick goes straight to the
    // arrival.
    if (!props)
        return;
    m_record.speed = props->speed;
    m_record.startPosition = flying->startPosition;
    m_record.position = flying->startPosition;
    m_previousFlightPosition = flying->startPosition;
    // ComputeFlight measures from GetPosition, so the position, the target and the speed must all
    // be set before it is called.
    SetPosition(flying->startPosition);
    m_targetPosition = flying->targetPosition;
    m_record.orientation = m_record.startPosition.AngleTo(m_targetPosition);
    ComputeFlight();
}

void CFlyingEffect::ComputeFlight() {
    m_record.flight = {};
    const CFlyingEffectProps* props = GetFlyingProps();
    if (!props)
        return;
    const float h0 = TerrainHeightAt(GetPosition()) + props->heightOffsetStart;
    const float h1 = TerrainHeightAt(m_targetPosition) + props->heightOffsetTarget;
    const float g = props->gravityFactor;
    const float length = GetPosition().Distance(m_targetPosition);
    // No flight without length or speed: it arrives in its first tick.
    if (!(length > 0.0f) || !(m_record.speed > 0.0f))
        return;
    const float time = length / m_record.speed;
    m_record.flight.gravity = g;
    // Chosen so that the curve ends at h1 after the flight time. With length 10, speed 5, g 3, h0
    // 1 and h1 5, the time is 2 and the value is 2 * 3 + 4 / 2 = 8; the height at 2 s is 1 + 8 * 2
    // - 3 * 4 = 5.
    m_record.flight.verticalSpeed = time * g + (h1 - h0) / time;
    m_record.flight.startHeight = h0;
}

void CFlyingEffect::Tick() {
    m_previousFlightPosition = m_record.position;
    const float step = m_record.speed * TurnSeconds;
    const float left = m_record.position.Distance(m_targetPosition);
    // The last step is cut short to land exactly on the target. At speed 5 a step is 0.5, so a
    // distance of 1.2 shrinks to 0.7, then 0.2, and the third tick arrives. This also means left
    // is above zero in the division below.
    if (!(m_record.speed > 0.0f) || left <= step) {
        m_record.position = m_targetPosition;
        SetPosition(m_targetPosition);
        // The effect may be deleted by this call, so no member may be touched after it.
        OnArrived();
        return;
    }
    const C2DVector delta = (m_targetPosition - m_record.position) * (step / left);
    m_record.position = {m_record.position.x + delta.x, m_record.position.y + delta.y};
    SetPosition(m_record.position);
}

void CFlyingEffect::OnArrived() {
    // Needs an effect allocated with new; Tick has already moved it to the target, so an override
    // still finds it there.
    delete this;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CFlyingEffect);
QN_REGISTER_CLASS(EGL::CFlyingEffectSlot);
