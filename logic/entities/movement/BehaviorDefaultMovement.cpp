/*
 * Moves an entity along a route planned on two levels: a ring of coarse cells for the long way,
 * and a list of fine way points for the stretch ahead. At each step GetNextWaypoint asks for the
 * point to walk to; reaching one advances the index, and the end of a stretch, a blocked point or
 * a lost index leads to new planning. An index of -1 means there is no usable fine path, which is
 * how other methods request a fresh plan. When no route can be made, the move ends by making the
 * current position the target.
 */
#include "logic/entities/movement/BehaviorDefaultMovement.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/Path.h"
#include "logic/engine/RotatedArea.h"
#include "logic/engine/Tiling.h"
#include "logic/entities/movement/GridPosition.h"
#include "logic/entities/movement/UnitPaths.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace GGL {

namespace {

constexpr float Epsilon = 1e-10f;
constexpr float TwoPi = 6.2831855f;
constexpr uint8_t WalkingMask = 1;

// The tolerance is far below the spacing of floats at usual map coordinates, about 0.00003 near
// 300, so in practice both points must be equal.
bool SameWithin(const EGL::C2DVector& a, const EGL::C2DVector& b) {
    return std::fabs(a.x - b.x) <= Epsilon && std::fabs(a.y - b.y) <= Epsilon;
}

// Inside the cell of `of`, widened by 5 units on every side (open square).
bool InWidenedCell(const EGL::C2DVector& of, const EGL::C2DVector& point) {
    // For x = 250 the cell starts at 200, so points strictly between 195 and 305 count as inside.
    const float fx = std::floor(of.x * 0.01f) * 100.0f - 5.0f;
    const float fy = std::floor(of.y * 0.01f) * 100.0f - 5.0f;
    return fx < point.x && point.x < fx + 110.0f && fy < point.y && point.y < fy + 110.0f;
}

// A tile without links has a count of 0 and so no neighbours.
bool IsNeighbourTile(uint16_t tile, uint16_t other) {
    const uint16_t* links = EGL::CTiling::GetLinks(tile);
    const uint32_t count = links ? EGL::CTiling::GetLinkCount(tile) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (links[i] == other)
            return true;
    }
    return false;
}

// Without a landscape the result is 0, which GetNextWayPoint takes as no known tile and so doesn't
// plan on it.
uint16_t TileAt(const EGL::C2DVector& pos) {
    const EGL::CGLELandscape* landscape = EGL::CTiling::GetLandscape();
    return landscape ? landscape->GetTileIndexAt(pos) : 0;
}

// Both cells walkable and in different sectors: no walk joins them. A target
// on a blocked cell is left to the coarse search, which heads for the
// reachable tile nearest it.
bool OnOtherIsland(const EGL::C2DVector& position, const EGL::C2DVector& target) {
    const auto sector = [](const EGL::C2DVector& pos) {
        const uint16_t tile = EGL::CTiling::TileAt(EGL::PackCell(EGL::PathCellNearest(pos.x), EGL::PathCellNearest(pos.y)));
        // Sector 0 stands for no walkable tile here. Sectors 3 and 5 are different islands, while
        // 3 and 0 are not reported as such.
        return tile != 0 ? EGL::CTiling::GetTile(tile).sector : 0u;
    };
    const uint32_t from = sector(position);
    const uint32_t to = sector(target);
    return from != 0 && to != 0 && from != to;
}

template <uint32_t Id, class Payload>
using TBehaviorDefaultMovementHandler = EGL::TEventHandler<Id, Payload, CBehaviorDefaultMovement>;

}  // namespace

// m_pathObject owns the path; m_finePath is only a typed view of the same object and must not be
// deleted as well.
CBehaviorDefaultMovement::~CBehaviorDefaultMovement() {
    delete m_pathObject;
}

// Takes ownership of the new path and sets both pointers together, so that m_finePath never points
// at the deleted one.
void CBehaviorDefaultMovement::ReplacePath(EGL::CPath* path) {
    delete m_pathObject;
    m_pathObject = path;
    m_finePath = path;
}

EGL::CPath* CBehaviorDefaultMovement::CreatePath() {
    return new EGL::CPath();
}

void CBehaviorDefaultMovement::AddHandlers(uint32_t id) {
    CMovementBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    // Only a path of this class wants the entity id. The path must exist by now, so the props have
    // to be set before the handlers are added if it is to be bound.
    if (auto* bound = dynamic_cast<CPath*>(m_finePath))
        bound->SetEntity(id);
    entity->AddStateHandler(PathMovingState, new EGL::TStateHandler<CBehaviorDefaultMovement>(
                                                 this, &CBehaviorDefaultMovement::MovingStateHandler));
    entity->AddEventHandler(MovementEvents::PathMove,
                            new TBehaviorDefaultMovementHandler<MovementEvents::PathMove, EGL::CEventPosition>(
                                this, &CBehaviorDefaultMovement::OnPathMove));
    entity->AddEventHandler(MovementEvents::GetWayPoint, new TBehaviorDefaultMovementHandler<0, QN::CEvent>(
                                                             this, &CBehaviorDefaultMovement::OnGetWayPoint));
    entity->AddEventHandler(MovementEvents::MakeWay, new TBehaviorDefaultMovementHandler<0, QN::CEvent>(
                                                         this, &CBehaviorDefaultMovement::OnForgetPath));
}

// For a new entity: any earlier path is dropped and an empty one made. SetPropsAfterLoad is the
// counterpart that keeps the path read from the save.
void CBehaviorDefaultMovement::SetProps(const EGL::CGLEBehaviorProps* props) {
    CMovementBehavior::SetProps(props);
    ReplacePath(CreatePath());
    m_finePath->ReserveRoom();
}

void CBehaviorDefaultMovement::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CMovementBehavior::SetProps(props);
    // A saved game may name an object of another class as the path.
    m_finePath = dynamic_cast<EGL::CPath*>(m_pathObject);
    if (!m_finePath)
        ReplacePath(CreatePath());
    // A saved game is untrusted: the ring holds at most its capacity.
    m_coarsePath.count = std::min(m_coarsePath.count, EGL::CCoarsePath::Capacity);
    m_coarsePath.index %= EGL::CCoarsePath::Capacity;
    const auto wayPoints = static_cast<int32_t>(std::min<size_t>(m_finePath->wayPoints.size(), INT32_MAX));
    // An index that fits no loaded way point becomes -1, so the next step along a planned path
    // plans anew and doesn't read outside the list.
    if (m_fineWayPointIndex < -1 || m_fineWayPointIndex >= wayPoints)
        m_fineWayPointIndex = -1;
    // With the highest value allowed, ReplanAfter - 1, the next way point reached brings the count
    // to ReplanAfter and triggers a new plan.
    m_movedFineWaypoints = std::clamp(m_movedFineWaypoints, 0, ReplanAfter - 1);
}

// Carries the route over when one entity replaces another. The old behaviour is fetched by event,
// and one of another class yields null, leaving this one with just what the base class copied.
void CBehaviorDefaultMovement::CopyStateFrom(EGL::CGLEEntity* oldEntity) {
    CMovementBehavior::CopyStateFrom(oldEntity);
    if (!oldEntity)
        return;
    EGL::CEventGetValueMovementBehavior query(EGL::EventId::GetMovementBehavior);
    oldEntity->DispatchEvent(query);
    const auto* old = dynamic_cast<const CBehaviorDefaultMovement*>(query.GetValue());
    if (!old || old == this)
        return;
    // Copies the points and not the pointer, since each behaviour deletes its own path object.
    if (m_finePath && old->m_finePath)
        m_finePath->wayPoints = old->m_finePath->wayPoints;
    m_coarsePath = old->m_coarsePath;
    m_fineWayPointIndex = old->m_fineWayPointIndex;
    m_pathingUsed = old->m_pathingUsed;
}

// Leaves the fine way points in the list; index -1 alone makes them unused, and the count of 0
// empties the ring.
void CBehaviorDefaultMovement::ResetPath() {
    m_coarsePath.count = 0;
    m_fineWayPointIndex = -1;
    // The engine's own moves that need not keep off blocked cells walk straight.
    m_pathingUsed = KeepsToBlocking();
}

float CBehaviorDefaultMovement::GetSpeed() {
    return GetModifiedSpeed() * 0.1f * m_speedFactor;
}

float CBehaviorDefaultMovement::GetRotationSpeed() {
    return m_rotationSpeed * m_speedFactor * 0.1f;
}

void CBehaviorDefaultMovement::GetNextWaypoint(EGL::C2DVector& waypoint) {
    waypoint = GetNextWayPoint();
    // Asked again at every step, so a way point that became blocked re-plans.
    m_waypointValid = false;
}

// Turns the shorter way as given by AngleDifference, by at most m_rotationSpeed per call, and
// lands exactly on the wanted angle once the rest is smaller. The stored angle is brought back to
// the range from 0 to two pi: 6.2 plus 0.2 becomes about 0.117.
bool CBehaviorDefaultMovement::TurnTowards(float orientation) {
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return true;
    const float d = EGL::AngleDifference(entity->GetOrientation(), orientation);
    float step = d;
    if (std::fabs(d) >= m_rotationSpeed)
        step = d > 0.0f ? m_rotationSpeed : -m_rotationSpeed;
    float angle = entity->GetOrientation() + step;
    // Bounded: the angles are finite and the step is at most pi beyond a full turn here.
    for (int i = 0; i < 64 && angle < 0.0f; ++i)
        angle += TwoPi;
    for (int i = 0; i < 64 && angle >= TwoPi; ++i)
        angle -= TwoPi;
    entity->SetOrientation(angle);
    return true;
}

// True when the step from p to n meets or passes w on at least one axis. From x = 10 to 13 a way
// point at 12 counts as reached; an axis on which p already equals w proves nothing, so a walk
// straight along x is judged by x alone.
bool CBehaviorDefaultMovement::HasReached(const EGL::C2DVector& w, const EGL::C2DVector& p,
                                          const EGL::C2DVector& n) {
    const bool onX = (p.x < w.x && w.x <= n.x) || (w.x < p.x && n.x <= w.x);
    const bool onY = (p.y < w.y && w.y <= n.y) || (w.y < p.y && n.y <= w.y);
    return onX || onY;
}

EGL::C2DVector CBehaviorDefaultMovement::OwnPosition() const {
    const EGL::CGLEEntity* entity = GetEntity();
    return entity ? entity->GetPosition() : EGL::C2DVector{};
}

// Index 0 deliberately falls through to the own position: it is where the fine path begins, and
// the next call goes on from there.
EGL::C2DVector CBehaviorDefaultMovement::PlannedWayPoint() const {
    if (m_fineWayPointIndex > 0 && m_finePath &&
        static_cast<size_t>(m_fineWayPointIndex) < m_finePath->wayPoints.size())
        return m_finePath->wayPoints[static_cast<size_t>(m_fineWayPointIndex)];
    return OwnPosition();
}

// With the target equal to the position no distance is left to walk.
void CBehaviorDefaultMovement::EndMoveInPlace() {
    if (EGL::CMovingEntity* entity = GetMovingEntity())
        entity->SetTargetPosition(entity->GetPosition());
}

// The order of the tests matters. Moves without pathing go straight for the target; then a missing
// route or index forces a plan, and only after that is the current way point read, checked for
// arrival and checked for blocking.
EGL::C2DVector CBehaviorDefaultMovement::GetNextWayPoint() {
    EGL::CMovingEntity* entity = GetMovingEntity();
    if (!entity || !m_finePath)
        return OwnPosition();
    if (!m_pathingUsed)
        return entity->GetTargetPosition();
    if (m_coarsePath.count < 1) {
        // Without a coarse route, a target in another tile needs one.
        const uint16_t here = TileAt(entity->GetPosition());
        // Within one tile the fine path alone is enough, so an empty ring is no reason to plan
        // again there.
        if (here != 0 && here != TileAt(entity->GetTargetPosition()))
            return Replan();
    }
    if (m_fineWayPointIndex < 0 || static_cast<size_t>(m_fineWayPointIndex) >= m_finePath->wayPoints.size())
        return Replan();
    EGL::C2DVector w = m_finePath->wayPoints[static_cast<size_t>(m_fineWayPointIndex)];
    if (SameWithin(entity->GetPosition(), w)) {
        QN::CEvent reached(MovementEvents::WayPointReached);
        entity->DispatchEvent(reached);
        // Handlers of the event just sent may have reset the path or given a new order. The index
        // is therefore read again: -1 calls for a new plan, as there is nothing to advance from.
        w = m_fineWayPointIndex < 0 ? Replan() : AdvanceWayPoint();
    }
    // The event or the planning may also have destroyed the entity, in which case it must not be
    // planned for again.
    if (entity->IsDestroyed())
        return w;
    const EGL::CGLELandscape* landscape = EGL::CTiling::GetLandscape();
    if (landscape && landscape->IsPositionBlocked(w, WalkingMask))
        return Replan();
    return w;
}

// Builds both levels from the entity's present position: coarse route first, then the passed cells
// are dropped, then the fine path is computed to what remains of the route.
EGL::C2DVector CBehaviorDefaultMovement::Replan() {
    EGL::CMovingEntity* entity = GetMovingEntity();
    const EGL::CGLELandscape* landscape = EGL::CTiling::GetLandscape();
    if (!entity || !landscape)
        return {};
    if (landscape->IsPositionBlocked(entity->GetPosition(), WalkingMask))
        entity->PushAwayFromBlockedCells(true);
    if (entity->IsDestroyed())
        return {};
    // Read only after the push out of blocked cells, which can move the entity; an earlier copy
    // would start the route from the wrong place.
    const EGL::C2DVector position = entity->GetPosition();
    const EGL::C2DVector target = entity->GetTargetPosition();
    if (!SameWithin(position, target)) {
        // The cheap tests come first: points outside the world and targets on another island are
        // turned down before the coarse search is run.
        if (!landscape->IsInWorld(position) || !landscape->IsInWorld(target) || OnOtherIsland(position, target) ||
            !EGL::FindCoarsePath(m_coarsePath, position, target, true)) {
            EndMoveInPlace();
            return {};
        }
    }
    if (m_coarsePath.count > 0)
        DropPassedCoarseCells();
    m_fineWayPointIndex = -1;
    PlanFinePath();
    const EGL::C2DVector result = PlannedWayPoint();
    // Still -1 means PlanFinePath got one point or none, so there is nothing to walk along and the
    // move ends.
    if (m_fineWayPointIndex < 0)
        EndMoveInPlace();
    return result;
}

// The cell at index is the next one to head for, and the route continues backwards through the
// ring. Going from index 0 leads to 31; adding the capacity before subtracting keeps the unsigned
// value from wrapping below zero.
void CBehaviorDefaultMovement::DropCoarseCell() {
    if (m_coarsePath.count == 0)
        return;
    --m_coarsePath.count;
    m_coarsePath.index = (m_coarsePath.index + EGL::CCoarsePath::Capacity - 1) % EGL::CCoarsePath::Capacity;
}

// Skips cells in the entity's own tile or in one linked to it, so the fine path aims further ahead
// and not at a place already as good as reached.
void CBehaviorDefaultMovement::DropPassedCoarseCells() {
    const EGL::CGLELandscape* landscape = EGL::CTiling::GetLandscape();
    if (!landscape)
        return;
    const uint16_t here = TileAt(OwnPosition());
    // The last cell always stays, as PlanFinePath needs it to tell whether the route has come to
    // the target's tile.
    while (m_coarsePath.count > 1) {
        const uint16_t tile = landscape->GetTileIndexPacked(m_coarsePath.points[m_coarsePath.index % 32]);
        if (tile != here && !IsNeighbourTile(here, tile))
            break;
        DropCoarseCell();
    }
}

// Chooses the goal of the fine path: the exact target when the ring is empty or its last cell lies
// in the target's tile, otherwise the next coarse cell. With one point or none the index is left
// as it was, which is why callers set it to -1 first.
void CBehaviorDefaultMovement::PlanFinePath() {
    const EGL::CMovingEntity* entity = GetMovingEntity();
    const EGL::CGLELandscape* landscape = EGL::CTiling::GetLandscape();
    if (!entity || !landscape || !m_finePath)
        return;
    const EGL::C2DVector position = entity->GetPosition();
    const EGL::C2DVector target = entity->GetTargetPosition();
    int32_t sx = 0;
    int32_t sy = 0;
    int32_t tx = 0;
    int32_t ty = 0;
    WorldToGridPosition(position, sx, sy, 0);
    WorldToGridPosition(target, tx, ty, 0);
    const uint32_t start = EGL::PackCell(sx, sy);
    const uint32_t tail = m_coarsePath.points[m_coarsePath.index % 32];
    const bool lastInTargetTile =
        m_coarsePath.count == 1 && landscape->GetTileIndexPacked(tail) == landscape->GetTileIndexPacked(EGL::PackCell(tx, ty));
    if (m_coarsePath.count == 0 || lastInTargetTile)
        m_finePath->Compute(position, target, EGL::CPath::Fine);
    else
        m_finePath->FindAgain(start, tail);
    const auto& points = m_finePath->wayPoints;
    if (points.size() <= 1)
        return;
    // Skips points still close to the start. From (250, 250), a point at (290, 250) lies in the
    // widened cell and one at (350, 250) does not, so the index stops at the former. If the second
    // point is already outside, the index stays 0.
    m_fineWayPointIndex = 0;
    for (size_t k = 1; k < points.size() && InWidenedCell(position, points[k]); ++k)
        m_fineWayPointIndex = static_cast<int32_t>(k);
}

// Called once the current way point is reached. Either the next fine point is taken, or the
// following stretch is planned from the coarse ring, or the whole route is searched again.
EGL::C2DVector CBehaviorDefaultMovement::AdvanceWayPoint() {
    EGL::CMovingEntity* entity = GetMovingEntity();
    if (!entity || !m_finePath)
        return OwnPosition();
    ++m_movedFineWaypoints;
    const auto& points = m_finePath->wayPoints;
    // Adding 1 to the index is sound only because the caller has ruled out -1. More than one cell
    // left in the ring means the route goes on, so a new stretch is enough and no coarse search is
    // run.
    if (points.empty() || static_cast<size_t>(m_fineWayPointIndex) + 1 >= points.size()) {
        if (m_coarsePath.count > 1) {
            DropPassedCoarseCells();
            m_fineWayPointIndex = -1;
            PlanFinePath();
            const EGL::C2DVector result = PlannedWayPoint();
            if (m_fineWayPointIndex < 0)
                EndMoveInPlace();
            return result;
        }
        // At the target the last point is returned again. Stopping at the end of the list but
        // short of the target calls for a full plan.
        if (entity->IsAtTarget() && !points.empty())
            return points.back();
        return Replan();
    }
    // Plans again after every ReplanAfter way points even if nothing is blocked, so a long walk
    // takes up changes on the map.
    if (m_movedFineWaypoints < ReplanAfter) {
        ++m_fineWayPointIndex;
        return points[static_cast<size_t>(m_fineWayPointIndex)];
    }
    m_movedFineWaypoints = 0;
    return Replan();
}

void CBehaviorDefaultMovement::OnPathMove(EGL::CEventPosition* event) {
    // The engine's move in task state 12; it resets the path and marks the entity moving.
    EGL::CEventPositionAndTaskState move(EGL::EventId::MoveToPositionInState, event->GetPosition(), PathMovingState);
    if (EGL::CGLEEntity* entity = GetEntity())
        entity->DispatchEvent(move);
    // Has to follow the dispatch: the reset it causes sets this flag from KeepsToBlocking and
    // would undo an earlier assignment.
    m_pathingUsed = true;
}

void CBehaviorDefaultMovement::AnswerWayPoint(EGL::C2DVector& position) const {
    if (const EGL::CMovingEntity* entity = GetMovingEntity())
        AnswerWayPoint(*entity, position);
}

// Reports a point without planning or changing anything, unlike GetNextWayPoint: the own position
// at rest, the current way point on a route, and the final target when no valid index exists.
void CBehaviorDefaultMovement::AnswerWayPoint(const EGL::CMovingEntity& entity, EGL::C2DVector& position) const {
    if (entity.GetMovementState() != EGL::CMovingEntity::MovementMoving)
        position = entity.GetPosition();
    else if (m_fineWayPointIndex >= 0 && m_finePath &&
             static_cast<size_t>(m_fineWayPointIndex) < m_finePath->wayPoints.size())
        position = m_finePath->wayPoints[static_cast<size_t>(m_fineWayPointIndex)];
    else
        position = entity.GetTargetPosition();
}

void CBehaviorDefaultMovement::OnGetWayPoint(QN::CEvent* event) {
    auto* query = static_cast<EGL::CEventGetPosition*>(event);
    // Starts from the position already in the event, so without a moving entity the sender gets
    // its own value back.
    EGL::C2DVector position = query->GetPosition();
    AnswerWayPoint(position);
    query->SetPosition(position);
}

// Forgetting the route doesn't stop the entity; its target remains, and the next step plans again
// or walks straight, as the reset flag says.
void CBehaviorDefaultMovement::OnForgetPath(QN::CEvent* /*event*/) {
    ResetPath();
}

// Describes the saved state. The nested tables are built from the inside out, as each one points
// to the table before it.
const QN::CFieldInfo* CBehaviorDefaultMovement::GetFieldTable() {
    using QN::CFieldInfo;
    using Ring = EGL::CCoarsePath;
    // The ring of 32 cells in ring order; stored tables need a name per row.
    static const char* const cellNames[Ring::Capacity] = {
        "Cell0",  "Cell1",  "Cell2",  "Cell3",  "Cell4",  "Cell5",  "Cell6",  "Cell7",  "Cell8",  "Cell9",  "Cell10",
        "Cell11", "Cell12", "Cell13", "Cell14", "Cell15", "Cell16", "Cell17", "Cell18", "Cell19", "Cell20", "Cell21",
        "Cell22", "Cell23", "Cell24", "Cell25", "Cell26", "Cell27", "Cell28", "Cell29", "Cell30", "Cell31"};
    // Built once by the lambda: one row per ring cell at offsets 0, 4, 8 up to 124 from the start
    // of points, and a closing row, hence the capacity plus one.
    static const auto itemRows = [] {
        std::array<CFieldInfo, Ring::Capacity + 1> rows{};
        for (uint32_t i = 0; i < Ring::Capacity; ++i)
            rows[i] = CFieldInfo::Member(cellNames[i], 4 * i, 4, &QN::IntFieldHandler);
        rows[Ring::Capacity] = CFieldInfo::End();
        return rows;
    }();
    // Signed as saved games hold them: the goal of an empty ring is -1.
    static const CFieldInfo wayPointsTable[] = {
        CFieldInfo::Member("Goal", QN_FIELD_OFFSET(Ring, end), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("GoalDistance", QN_FIELD_OFFSET(Ring, cost), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("WaypointsCount", QN_FIELD_OFFSET(Ring, pushed), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("CacheCount", QN_FIELD_OFFSET(Ring, count), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("CacheTail", QN_FIELD_OFFSET(Ring, index), 4, &QN::IntFieldHandler),
        CFieldInfo::Embedded("CacheItem", QN_FIELD_OFFSET(Ring, points), sizeof(Ring::points), itemRows.data()),
        CFieldInfo::Member("GoalCached", QN_FIELD_OFFSET(Ring, complete), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    // The coarse path's one record.
    static const CFieldInfo coarseTable[] = {
        CFieldInfo::Embedded("WayPoints", 0, sizeof(Ring), wayPointsTable),
        CFieldInfo::End(),
    };
    using Self = CBehaviorDefaultMovement;
    // FinePath stores the owning m_pathObject and not m_finePath, which SetPropsAfterLoad derives
    // again with a checked cast.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CMovementBehavior), EGL::CMovementBehavior::GetFieldTable()),
        CFieldInfo::Member("IsPathingUsed", QN_FIELD_OFFSET(Self, m_pathingUsed), 1, &QN::BoolFieldHandler),
        CFieldInfo::Pointer("FinePath", QN_FIELD_OFFSET(Self, m_pathObject)),
        CFieldInfo::Embedded("CoarsePath", QN_FIELD_OFFSET(Self, m_coarsePath), sizeof(Ring), coarseTable),
        CFieldInfo::Member("FineWayPointIndex", QN_FIELD_OFFSET(Self, m_fineWayPointIndex), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("MovedFineWaypoints", QN_FIELD_OFFSET(Self, m_movedFineWaypoints), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CBehaviorDefaultMovement);
