/*
 * Moves an entity along waypoints towards its target, and lets a task switch an entity's task
 * list. The movement hands out one waypoint at a time: the target itself when the line to it is
 * walkable, else points of a coarse path, with a fine path bridging any coarse point that cannot
 * be reached in a straight line. Paths are computed on request after ResetPath and used up through
 * two indices. All movers read the same blocking grid through CTiling.
 */
#include "tests/logic/world/StandInBehaviors.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Grid.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/PathFinder.h"
#include "logic/engine/Tiling.h"
#include "logic/engine/TaskArgs.h"

#include <algorithm>
#include <cmath>

namespace EGL {

namespace {

constexpr float Pi = 3.14159265f;
constexpr float TwoPi = 6.2831855f;
// Used both to register the handler and as its template argument, so the two cannot drift apart.
constexpr int SetTaskListTask = 10;

float GlobalMoveSpeedModifier() {
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    return world ? world->GetGameTime().globalMoveSpeedModifier : 1.0f;
}

// The angle brought into 0..2 pi.
float Wrapped(float angle) {
    if (!std::isfinite(angle))
        return 0.0f;
    // fmod keeps the sign, so -1 stays -1 and needs a full turn added, giving about 5.283.
    angle = std::fmod(angle, TwoPi);
    return angle < 0.0f ? angle + TwoPi : angle;
}

// On one axis: the waypoint lies past `from` and not past `candidate`, in the step's direction.
bool ReachedOnAxis(float waypoint, float from, float candidate) {
    // The start is excluded and the end included: a step from 100 to 130 reaches 130 but not 100,
    // so a waypoint the entity already stands on is not counted again.
    if (candidate > from)
        return waypoint > from && waypoint <= candidate;
    if (candidate < from)
        return waypoint < from && waypoint >= candidate;
    return false;
}

// Points along a segment are tested this far apart for blocked cells.
constexpr float LineSampleStep = 25.0f;
// Caps the work on long lines; beyond 204800 units (8192 x 25) the samples lie further apart than
// LineSampleStep.
constexpr int MaxLineSamples = 8192;

// Points off the grid count as blocked, and so does every point while there is no tiling.
// IsLineWalkable tests for the tiling first because it needs the opposite answer then.
bool IsWalkableCell(const C2DVector& p) {
    const uint8_t* grid = CTiling::GetBlockingGrid();
    const int32_t width = static_cast<int32_t>(CTiling::GetWidth());
    if (!grid || !CTiling::IsBuilt())
        return false;
    const int32_t x = PathCellNearest(p.x);
    const int32_t y = PathCellNearest(p.y);
    return x >= 0 && y >= 0 && x < width && y < width &&
           (grid[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] & CGrid::Blocked) == 0;
}

// True when every cell the segment crosses (sampled) can be walked, or when
// there is no tiling to find paths over.
bool IsLineWalkable(const C2DVector& from, const C2DVector& to) {
    if (!CTiling::IsBuilt())
        return true;
    const float length = from.Distance(to);
    // The added 1 keeps the division below from being by zero when both points are equal. A length
    // of 100 gives 5 samples, so 6 points 20 apart are tested, both ends included.
    const int samples = std::min(static_cast<int>(length / LineSampleStep) + 1, MaxLineSamples);
    for (int i = 0; i <= samples; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(samples);
        if (!IsWalkableCell({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}))
            return false;
    }
    return true;
}

}  // namespace

// Movers find their paths again and again: the room is made once.
CStraightMovementBehavior::CStraightMovementBehavior() {
    m_coarse.ReserveRoom();
    m_fine.ReserveRoom();
}

float CStraightMovementBehavior::GetSpeed() {
    return GetModifiedSpeed() * m_speedFactor * GlobalMoveSpeedModifier();
}

// Uses the same two factors as GetSpeed, so a slowed entity also turns more slowly.
float CStraightMovementBehavior::GetRotationSpeed() {
    return m_rotationSpeed * m_speedFactor * GlobalMoveSpeedModifier();
}

// Clearing m_pathValid is what makes the next GetNextWaypoint look for a path again; call this
// when the old path no longer fits.
void CStraightMovementBehavior::ResetPath() {
    m_coarse.Clear();
    m_fine.Clear();
    m_coarseIndex = m_fineIndex = 0;
    m_pathValid = false;
}

// Without an entity the waypoint is left as it was. Once the path is used up, further calls answer
// the target.
void CStraightMovementBehavior::GetNextWaypoint(C2DVector& waypoint) {
    const CMovingEntity* entity = GetMovingEntity();
    if (!entity)
        return;
    const C2DVector target = entity->GetTargetPosition();
    const C2DVector position = entity->GetPosition();
    if (!m_pathValid) {
        ResetPath();
        m_pathValid = true;
        // No path is computed from a blocked cell; the entity then heads straight for the target.
        // m_pathValid is set even so, which keeps the search from being repeated on each call.
        if (!IsLineWalkable(position, target) && IsWalkableCell(position)) {
            m_coarse.Compute(position, target, CPath::Coarse);
            m_coarseIndex = 1;  // the first point is where the entity stands
        }
    }
    waypoint = target;
    if (m_coarse.GetWaypointCount() == 0 && m_fine.GetWaypointCount() == 0) {
        // Straight to the target: nothing in the way, or no path from here.
        m_waypointValid = true;
        return;
    }
    // Each round either takes a point or uses up one coarse point, so the loop ends. Remaining
    // fine points come first, as they lead to the coarse point already passed over by the index.
    for (;;) {
        if (m_fineIndex < m_fine.GetWaypointCount()) {
            waypoint = m_fine.wayPoints[m_fineIndex++];
            break;
        }
        if (m_coarseIndex >= m_coarse.GetWaypointCount())
            break;
        const C2DVector next = m_coarse.wayPoints[m_coarseIndex++];
        if (IsLineWalkable(position, next)) {
            waypoint = next;
            break;
        }
        m_fine.Compute(position, next, CPath::Fine);
        // Past the entity's own point and its cell's centre.
        m_fineIndex = m_fine.GetWaypointCount() > 2 ? 2 : 1;
        // With no fine path either, the entity walks directly at the coarse point instead of
        // stopping.
        if (m_fine.GetWaypointCount() == 0) {
            waypoint = next;
            break;
        }
    }
    m_waypointValid = true;
}

// Turns the shorter way round, by at most one rotation step. From 6.0 to 0.2 the plain difference
// is -5.8, which becomes about 0.483; with a limit of 0.1 the new orientation is 6.1.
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

// One axis is enough, because a step parallel to an axis does not change the other coordinate, and
// ReachedOnAxis answers false for that one.
bool CStraightMovementBehavior::HasReached(const C2DVector& waypoint, const C2DVector& from,
                                           const C2DVector& candidate) {
    return ReachedOnAxis(waypoint.x, from.x, candidate.x) || ReachedOnAxis(waypoint.y, from.y, candidate.y);
}

// Lists the path state beside the base class's fields. The sizes given must match the members, and
// End closes the table.
const QN::CFieldInfo* CStraightMovementBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CStraightMovementBehavior;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CMovementBehavior), CMovementBehavior::GetFieldTable()),
        CFieldInfo::Embedded("CoarsePath", QN_FIELD_OFFSET(Self, m_coarse), sizeof(CPath), CPath::GetFieldTable()),
        CFieldInfo::Member("CoarseIndex", QN_FIELD_OFFSET(Self, m_coarseIndex), 4, &QN::UIntFieldHandler),
        CFieldInfo::Embedded("FinePath", QN_FIELD_OFFSET(Self, m_fine), sizeof(CPath), CPath::GetFieldTable()),
        CFieldInfo::Member("FineIndex", QN_FIELD_OFFSET(Self, m_fineIndex), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("PathValid", QN_FIELD_OFFSET(Self, m_pathValid), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// The base class registers its handlers first. Without an entity there is nothing to attach to,
// and the task stays unhandled by this behaviour.
void CSetTaskListBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    if (CGLEEntity* entity = GetEntity()) {
        entity->AddTaskHandler(SetTaskListTask, new TTaskHandler<SetTaskListTask, CGLETaskArgs, CSetTaskListBehavior>(
                                                    this, &CSetTaskListBehavior::OnSetTaskList));
    }
}

int CSetTaskListBehavior::OnSetTaskList(CGLETaskArgs* task) {
    CGLEEntity* entity = GetEntity();
    // The cast gives null for a null task or arguments of another type; the task list is then left
    // alone, and the answer is 2 either way.
    const auto* arguments = dynamic_cast<const CGLETaskArgsTaskListID*>(task);
    if (entity && arguments)
        entity->SetTaskListByID(arguments->taskList, true);
    return 2;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CStraightMovementBehavior);
QN_REGISTER_CLASS(EGL::CSetTaskListBehavior);
