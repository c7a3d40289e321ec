#pragma once

#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace EGL {

// The step distance of both searches: 6 per straight and 8 per diagonal step.
inline uint32_t Distance(int32_t dx, int32_t dy) {
    const uint32_t ax = static_cast<uint32_t>(dx < 0 ? -dx : dx);
    const uint32_t ay = static_cast<uint32_t>(dy < 0 ? -dy : dy);
    return ax > ay ? 6 * ax + 2 * ay : 6 * ay + 2 * ax;
}

// The distance between two packed cells (y << 16 | x).
uint32_t PackedDistance(uint32_t a, uint32_t b);

// The coarse search's route: up to 32 packed cells pushed from the end back
// toward the start, so the newest point is the one nearest the start.
struct CCoarsePath {
    static constexpr uint32_t Capacity = 32;

    uint32_t end = 0xFFFFFFFF;  // the goal, or the centre of the reachable tile nearest it
    uint32_t cost = 0;
    uint32_t pushed = 0;
    uint32_t count = 0;
    uint32_t index = 31;  // ring position of the newest point
    uint32_t points[Capacity] = {};
    uint8_t complete = 0;  // 1 while nothing was pushed out

    void Clear();
    void Push(uint32_t point);
    // The first push, which also sets the end and the cost.
    void ResetWithEnd(uint32_t point, uint32_t routeCost);
    // Takes the newest point; false when empty.
    bool Pop(uint32_t& point);
    // Copies up to n points, newest first; answers how many.
    uint32_t Copy(uint32_t n, uint32_t* out) const;
};

// Empties a route by popping every point.
void ClearCoarsePath(CCoarsePath& path);

// Flags of FindTilePath.
inline constexpr uint32_t PathPartial = 0x40;  // accept a route to the tile nearest the goal
inline constexpr uint32_t PathSparse = 0x80;   // waypoints only about every 32 distance units

// The coarse search over the live tiling's tiles between two packed cells:
// 1 for a complete route, -1 for a partial one (PathPartial), 0 for none.
// Not re-entrant; allocates nothing.
int FindTilePath(uint32_t startCell, uint32_t goalCell, CCoarsePath& ring, uint32_t flags);

// The goal, or, when it lies in another sector than the start, the centre of
// the reachable tile nearest it.
uint32_t GetReachableGoal(uint32_t startCell, uint32_t goalCell);

// True for two positions in one cell, or when a complete sparse route exists
// (towards the reachable goal with substitute).
bool FindCoarsePath(CCoarsePath& path, const C2DVector& startPos, const C2DVector& goalPos, bool substitute);

struct CPathLength {
    uint8_t found;
    float length;
};
// The length of the coarse route through its waypoints; {0, FLT_MAX} without a route.
CPathLength GetPathLength(const C2DVector& startPos, const C2DVector& goalPos);

// World positions and cells: 100 world units a cell, nearest rounding.
int32_t PathCellNearest(float v);
uint32_t PackCell(int32_t x, int32_t y);
C2DVector CellToWorld(uint32_t packedCell);

}  // namespace EGL
