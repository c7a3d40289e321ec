#pragma once

#include "core/Object.h"
#include "logic/interfaces/C2DVector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QN {
struct CFieldInfo;
}

namespace EGL {

// A unit's path: waypoints in world units, found cell by cell near the unit
// or over the tiling's tiles further away. Saved with its owner through the
// field table ("WayPoints"); a saved path holds at most MaxWayPoints points.
class CPath : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0xA46A8293;
    static constexpr size_t MaxWayPoints = 256;
    // The most points Compute or FindAgain make: start, one per ring entry, goal.
    static constexpr size_t ComputedWayPoints = 34;
    // Compute's modes.
    static constexpr int Fine = 0;
    static constexpr int Coarse = 1;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t) override { return nullptr; }
    // Appends the start cell's point and one point per move of the fine
    // search to the goal cell (packed cells); clears the path when there is no way.
    virtual void Find(uint32_t startCell, uint32_t goalCell);

    // Cells nearest the positions, moved to the nearest walkable cell within
    // 20 rings; the goal position itself when both are one cell. Answers the waypoint count.
    size_t FindFine(const C2DVector& startPos, const C2DVector& goalPos);
    // Appends the coarse route's waypoints towards the reachable goal; a
    // route inside a 3000 x 3000 box becomes just start and goal (answer 2).
    // Otherwise answers how many waypoints the search pushed; 0 for one cell.
    int FindCoarse(const C2DVector& startPos, const C2DVector& goalPos);
    // A new path from start to goal (mode Fine or Coarse) that ends at the goal; empty without a way.
    void Compute(const C2DVector& startPos, const C2DVector& goalPos, int mode);
    void FindAgain(uint32_t startCell, uint32_t goalCell);
    size_t GetWaypointCount() const { return wayPoints.size(); }
    void Clear() { wayPoints.clear(); }
    // Room for ComputedWayPoints points: computing into it then never allocates.
    void ReserveRoom();

    static const QN::CFieldInfo* GetFieldTable();

    std::vector<C2DVector> wayPoints;
};

}  // namespace EGL
