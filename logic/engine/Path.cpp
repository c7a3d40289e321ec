/*
 * Builds a unit's waypoint list from either the cell search or the tile search. Compute is the
 * main way in: it empties the list, reserves room, adds the exact start, lets FindFine or
 * FindCoarse append points, then makes the list end at the exact goal. Find, FindFine and
 * FindCoarse append to what is there, so a caller that wants a new path must clear first. An empty
 * list after the fine search means that there is no way.
 */
#include "logic/engine/Path.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/VectorListHandler.h"
#include "logic/engine/AStar64.h"
#include "logic/engine/Grid.h"
#include "logic/engine/GridPredicates.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/PathFinder.h"
#include "logic/engine/Tiling.h"
#include "logic/interfaces/NetEvents.h"

#include <algorithm>

namespace EGL {

namespace {

constexpr int32_t FreeCellRings = 20;
// In world units; with cells of 100 units the box is 30 cells wide.
constexpr float BoxSize = 3000.0f;

// The waypoint list as saved: reading stops with an error past MaxWayPoints.
const QN::CFieldListHandler* GetWayPointListHandler() {
    // A copy of the shared vector handler, made once, in which only AddElement is replaced; the
    // shared handler itself stays unbounded.
    static const QN::CFieldListHandler handler = [] {
        QN::CFieldListHandler bounded = *QN::GetVectorListHandler<C2DVector>();
        bounded.AddElement = [](void* container) -> void* {
            auto& points = *static_cast<std::vector<C2DVector>*>(container);
            // With 256 points present the next call answers null. The pointer answered before
            // holds only until the vector grows again.
            return points.size() < CPath::MaxWayPoints ? &points.emplace_back() : nullptr;
        };
        return bounded;
    }();
    return &handler;
}

// The cell nearest a position, clamped onto the grid and moved to the nearest
// cell not blocked for walking within 20 rings when there is one.
uint32_t WalkableCellNear(const C2DVector& pos) {
    int32_t x = PathCellNearest(pos.x);
    int32_t y = PathCellNearest(pos.y);
    const int32_t last = static_cast<int32_t>(CTiling::GetWidth()) - 1;
    // With a width of 0 `last` is -1; the inner max keeps the clamp's upper bound from falling
    // below its lower one, which would be undefined.
    x = std::clamp(x, 0, std::max(last, 0));
    y = std::clamp(y, 0, std::max(last, 0));
    CGLELandscape* landscape = CTiling::GetLandscape();
    if (landscape) {
        CBlockingStatusPredicate unblocked(CGrid::Blocked, false);
        int32_t fx = 0;
        int32_t fy = 0;
        // When no free cell is found the clamped cell stays, even if it is blocked.
        if (landscape->GetGrid().SpiralSearch(x, y, fx, fy, FreeCellRings, unblocked)) {
            x = fx;
            y = fy;
        }
    }
    return PackCell(x, y);
}

// The 2 stands for start and goal, the rest for one point per ring entry. If a ring grew past
// this, the reserved room would be too small and computing would allocate again.
static_assert(CPath::ComputedWayPoints >= 2 + CCoarsePath::Capacity);
static_assert(CPath::ComputedWayPoints >= 2 + CMoveRing::Capacity);

}  // namespace

// Clearing a vector keeps its capacity, so after the first call this normally does nothing.
void CPath::ReserveRoom() {
    if (wayPoints.capacity() < ComputedWayPoints)
        wayPoints.reserve(ComputedWayPoints);
}

void CPath::Find(uint32_t startCell, uint32_t goalCell) {
    CMoveRing moves;
    if (!GetAStar64Normal().Search(startCell, goalCell, moves)) {
        // This also removes the start point that Compute has added, which is how Compute learns
        // that the search failed.
        wayPoints.clear();
        return;
    }
    // A packed cell has x in the low 16 bits and y in the high 16: 0x00050003 is x 3, y 5. The
    // moves are then replayed from there, one point per step.
    int32_t x = static_cast<int32_t>(startCell & 0xFFFF);
    int32_t y = static_cast<int32_t>(startCell >> 16);
    wayPoints.push_back(CellToWorld(PackCell(x, y)));
    for (uint32_t i = 0; i < moves.count; ++i) {
        x += MoveDX[moves.Move(i)];
        y += MoveDY[moves.Move(i)];
        wayPoints.push_back(CellToWorld(PackCell(x, y)));
    }
}

size_t CPath::FindFine(const C2DVector& startPos, const C2DVector& goalPos) {
    const uint32_t start = WalkableCellNear(startPos);
    const uint32_t goal = WalkableCellNear(goalPos);
    // No search is needed within one cell; called from Compute, this leaves just the exact start
    // and goal.
    if (start == goal)
        wayPoints.push_back(goalPos);
    else
        Find(start, goal);
    return wayPoints.size();
}

int CPath::FindCoarse(const C2DVector& startPos, const C2DVector& goalPos) {
    const uint32_t start = PackCell(PathCellNearest(startPos.x), PathCellNearest(startPos.y));
    // The goal may be swapped for a point that can be reached, so the test for equal cells comes
    // after it.
    const uint32_t goal = GetReachableGoal(start, PackCell(PathCellNearest(goalPos.x), PathCellNearest(goalPos.y)));
    if (start == goal)
        return 0;
    CCoarsePath ring;
    FindTilePath(start, goal, ring, PathSparse);
    uint32_t point = 0;
    // Pop gives the points from the start towards the goal, because the search pushed them from
    // the goal backwards.
    while (ring.Pop(point))
        wayPoints.push_back(CellToWorld(point));
    if (wayPoints.size() > 2) {
        C2DVector low = wayPoints.front();
        C2DVector high = low;
        for (const C2DVector& p : wayPoints) {
            low = low.Min(p);
            high = high.Max(p);
        }
        // The box covers all points in the list, including the start that Compute put there. A
        // route spanning 2500 by 1200 collapses to a straight line; one exactly 3000 wide does
        // not.
        if (high.x - low.x < BoxSize && high.y - low.y < BoxSize) {
            wayPoints.assign({startPos, goalPos});
            return 2;
        }
    }
    // Pop lowers count but not pushed, so the total is still there after the loop has emptied the
    // ring.
    return static_cast<int>(ring.pushed);
}

void CPath::Compute(const C2DVector& startPos, const C2DVector& goalPos, int mode) {
    wayPoints.clear();
    ReserveRoom();
    wayPoints.push_back(startPos);
    if (mode == Coarse)
        FindCoarse(startPos, goalPos);
    else
        FindFine(startPos, goalPos);
    if (wayPoints.empty())
        return;
    if (mode == Coarse) {
        // The goal is already last when the route was collapsed or when it lies exactly on the
        // last cell's point; a second copy would add a leg of zero length.
        if (wayPoints.back().x != goalPos.x || wayPoints.back().y != goalPos.y)
            wayPoints.push_back(goalPos);
    } else if (wayPoints.size() >= 2) {
        // The fine search ends on a cell's point, so a goal at x 1234 came out as 1200; the exact
        // position replaces it.
        wayPoints.back() = goalPos;
    } else {
        wayPoints.push_back(goalPos);
    }
}

// Works on packed cells only: the ends stay on the cells' points and blocked cells are not moved.
// Find appends, hence the clearing first.
void CPath::FindAgain(uint32_t startCell, uint32_t goalCell) {
    wayPoints.clear();
    ReserveRoom();
    Find(startCell, goalCell);
}

const QN::CFieldInfo* CPath::GetFieldTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Embedded("WayPoints", QN_FIELD_OFFSET(CPath, wayPoints), sizeof(std::vector<C2DVector>),
                                 GetPositionFieldTable(), GetWayPointListHandler())
            .Stored(4, 16),
        QN::CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CPath);
