/*
 * Gives an entity a position to walk to, an orientation to turn to and a movement state that tells
 * how the walk stands. It does not walk by itself: CMovementBehavior sets these values and reads
 * them back to know when to stop. The tick adds one more duty, drowning entities that can drown.
 */
#include "logic/engine/MovingEntity.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/engine/EntityLandscape.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/RegionLists.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/EngineEventIds.h"

#include <cmath>

namespace EGL {

namespace {

constexpr float TwoPi = 6.2831855f;
constexpr float TargetTolerance = 0.0001f;
constexpr uint32_t DrownedReason = 4;

}  // namespace

// A negative m_moverSlot leaves nothing to retarget. Otherwise the region array must hear of the
// new target, which is why the other methods come through here instead of assigning
// m_targetPosition.
void CMovingEntity::SetTargetPosition(const C2DVector& position) {
    m_targetPosition = position;
    if (m_moverSlot < 0)
        return;
    if (CRegionArray* regions = GetRegionArray())
        regions->Retarget(*this);
}

// The base runs first because m_position is needed here: it becomes the target, so a new entity
// counts as arrived.
void CMovingEntity::InitFromCreator(const CGLEEntityCreator& creator) {
    CGLEEntity::InitFromCreator(creator);
    SetTargetPosition(m_position);
    m_targetOrientation = 0.0f;
    m_targetOrientationValid = false;
}

// On a blocked cell the answer depends on what the entity is doing: a move that keeps to the grid
// gives its target's sector, a dying entity falls back on the base, and the rest ask by event.
int32_t CMovingEntity::GetSector() {
    if (!GetEntityLandscape().IsBlockedForWalking(m_position))
        return CGLEEntity::GetSector();
    if (m_movementState == MovementMoving) {
        CEventGetValueBool keepsToGrid(EventId::KeepsToBlockingGrid);
        DispatchEvent(keepsToGrid);
        if (keepsToGrid.GetValue())
            return GetEntityLandscape().GetSector(m_targetPosition);
    }
    if (m_entityState == StateDying)
        return CGLEEntity::GetSector();
    CEventGetValueInt sector(EventId::SectorOnBlockedCell);
    DispatchEvent(sector);
    return sector.GetValue();
}

void CMovingEntity::Tick() {
    const CGLEEntityProps* props = GetTypeProps();
    if (props && props->canDrown && m_entityState != StateDying) {
        // Hook: the landscape glue answers blocking and water (EntityLandscape.h).
        // Water first: on a map without water that answer comes at once.
        const IEntityLandscape& landscape = GetEntityLandscape();
        // It takes both water and a blocked cell to drown, so water that can be walked through
        // does no harm. The base's tick is skipped in that case.
        if (landscape.IsUnderWater(m_position) && landscape.IsBlockedForWalking(m_position)) {
            Drown();
            return;
        }
    }
    CGLEEntity::Tick();
}

void CMovingEntity::Drown() {
    Hurt(m_health);
    PostFeedbackEventSimple(DrownedReason, 0);
}

// Code that wants another movement state has to set it after this call.
void CMovingEntity::SetTaskState(int state) {
    CGLEEntity::SetTaskState(state);
    m_movementState = MovementArrived;
}

void CMovingEntity::CopyStateFrom(CGLEEntity& other) {
    if (auto* moving = dynamic_cast<CMovingEntity*>(&other)) {
        SetTargetPosition(moving->m_targetPosition);
        m_targetOrientationValid = moving->m_targetOrientationValid;
        m_movementState = moving->m_movementState;
    }
    CGLEEntity::CopyStateFrom(other);
}

bool CMovingEntity::GetTargetOrientation(float& angle) const {
    angle = m_targetOrientationValid ? m_targetOrientation : 0.0f;
    return m_targetOrientationValid;
}

// The result lies between 0 and TwoPi, both included: -1.5708 becomes about 4.7124, and 250, being
// beyond 32 turns (about 201), is cut by fmod to about 4.956.
void CMovingEntity::SetTargetOrientation(float angle) {
    // Non-finite angles would never fit; they turn to 0. Far-off angles are
    // brought near first, so that the steps below stay few.
    if (!std::isfinite(angle))
        angle = 0.0f;
    else if (std::fabs(angle) > 32.0f * TwoPi)
        angle = std::fmod(angle, TwoPi);
    while (angle < 0.0f)
        angle += TwoPi;
    while (angle > TwoPi)
        angle -= TwoPi;
    m_targetOrientation = angle;
    m_targetOrientationValid = true;
}

// Far looser than the behaviour's own tolerance, so that small rounding left by the last step
// still counts as arrival.
bool CMovingEntity::IsAtTarget() const {
    return std::fabs(m_position.x - m_targetPosition.x) <= TargetTolerance &&
           std::fabs(m_position.y - m_targetPosition.y) <= TargetTolerance;
}

const QN::CFieldInfo* CMovingEntity::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CGLEEntity), CGLEEntity::GetFieldTable()),
        CFieldInfo::Embedded("TargetPos", QN_FIELD_OFFSET(CMovingEntity, m_targetPosition), sizeof(C2DVector),
                             GetPositionFieldTable()),
        CFieldInfo::Member("TargetOrientationValid", QN_FIELD_OFFSET(CMovingEntity, m_targetOrientationValid), 1,
                           &QN::BoolFieldHandler),
        CFieldInfo::Member("TargetOrientation", QN_FIELD_OFFSET(CMovingEntity, m_targetOrientation), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("MovementState", QN_FIELD_OFFSET(CMovingEntity, m_movementState), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CMovingEntity);
