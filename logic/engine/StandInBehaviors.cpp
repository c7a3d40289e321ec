/*
 * Provides two entity behaviours. One moves an entity in a straight line to its target position:
 * it supplies the waypoint, the scaled speeds, the limited turn and the test for arrival. The
 * other answers a task by switching the entity to the task list named in the task's arguments.
 */
#include "logic/engine/StandInBehaviors.h"

#include "core/ClassFactory.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/TaskArgs.h"

#include <cmath>

namespace EGL {

namespace {

constexpr float Pi = 3.14159265f;
constexpr float TwoPi = 6.2831855f;
constexpr int SetTaskListTask = 10;

// Without a world the factor is 1, which leaves speeds unscaled.
float GlobalMoveSpeedModifier() {
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    return world ? world->GetGameTime().globalMoveSpeedModifier : 1.0f;
}

// The angle brought into 0..2 pi.
float Wrapped(float angle) {
    if (!std::isfinite(angle))
        return 0.0f;
    // fmod keeps the sign, so -1 stays -1 and needs a full turn added, giving about 5.28.
    angle = std::fmod(angle, TwoPi);
    return angle < 0.0f ? angle + TwoPi : angle;
}

// On one axis: the waypoint lies past `from` and not past `candidate`, in the step's direction.
bool ReachedOnAxis(float waypoint, float from, float candidate) {
    if (candidate > from)
        return waypoint > from && waypoint <= candidate;
    if (candidate < from)
        return waypoint < from && waypoint >= candidate;
    return false;
}

}  // namespace

float CStraightMovementBehavior::GetSpeed() {
    return GetModifiedSpeed() * m_speedFactor * GlobalMoveSpeedModifier();
}

float CStraightMovementBehavior::GetRotationSpeed() {
    return m_rotationSpeed * m_speedFactor * GlobalMoveSpeedModifier();
}

void CStraightMovementBehavior::GetNextWaypoint(C2DVector& waypoint) {
    if (const CMovingEntity* entity = GetMovingEntity())
        waypoint = entity->GetTargetPosition();
}

// Turns the shorter way by at most one call's rotation speed. From 6.0 toward 0.2 the difference
// -5.8 becomes about 0.48; with a limit of 0.1 the new orientation is 6.1. True is returned even
// while part of the turn remains.
bool CStraightMovementBehavior::TurnTowards(float orientation) {
    CMovingEntity* entity = GetMovingEntity();
    if (!entity)
        return true;
    const float current = Wrapped(entity->GetOrientation());
    float difference = Wrapped(orientation) - current;
    if (difference > Pi)
        difference -= TwoPi;
    else if (difference < -Pi)
        difference += TwoPi;
    const float limit = std::fabs(GetRotationSpeed());
    if (difference > limit)
        difference = limit;
    else if (difference < -limit)
        difference = -limit;
    entity->SetOrientation(Wrapped(current + difference));
    return true;
}

// One axis is enough, since on a straight path to the waypoint both are reached together and one
// of them may not move at all.
bool CStraightMovementBehavior::HasReached(const C2DVector& waypoint, const C2DVector& from,
                                           const C2DVector& candidate) {
    return ReachedOnAxis(waypoint.x, from.x, candidate.x) || ReachedOnAxis(waypoint.y, from.y, candidate.y);
}

void CSetTaskListBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    if (CGLEEntity* entity = GetEntity()) {
        entity->AddTaskHandler(SetTaskListTask, new TTaskHandler<SetTaskListTask, CGLETaskArgs, CSetTaskListBehavior>(
                                                    this, &CSetTaskListBehavior::OnSetTaskList));
    }
}

// Arguments of another type, or none, leave the task list unchanged; the return value is the same
// either way.
int CSetTaskListBehavior::OnSetTaskList(CGLETaskArgs* task) {
    CGLEEntity* entity = GetEntity();
    const auto* arguments = dynamic_cast<const CGLETaskArgsTaskListID*>(task);
    if (entity && arguments)
        entity->SetTaskListByID(arguments->taskList, true);
    return 2;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CStraightMovementBehavior);
QN_REGISTER_CLASS(EGL::CSetTaskListBehavior);
