/*
 * Searches for coarse routes over the tiling's linked tiles with A*, and hands them back as points
 * in a ring of 32 slots. FindTilePath does the search; GetReachableGoal, FindCoarsePath and
 * GetPathLength build on it. Routes are traced from the goal back to the start, so popping the
 * ring yields the start side first. The search state is static and shared, so searches must run
 * one after another, and each overwrites the nodes of the last. Tile 0 stands for no tile.
 */
#include "logic/engine/PathFinder.h"

#include "logic/engine/PathHeap.h"
#include "logic/engine/Tiling.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace EGL {

namespace {

constexpr uint32_t BarredKinds = 0x2C000000;
// Bounds the walk along the parents, so a broken chain cannot loop forever.
constexpr uint32_t MaxWalk = 32768;
constexpr uint32_t SparseStep = 31;

// One tile's search state: g is the cost from the start, parent the tile it was entered from, and
// closed turns 1 once the tile is popped. During the search an entry counts only when the tile's
// visited bit is set, which is why the array is not cleared between searches.
struct CTileNode {
    uint32_t g;
    uint16_t parent;
    uint8_t closed;
    uint8_t linkKind;
};

// Heap positions of the open tiles.
uint16_t s_heapPosition[CTiling::MaxTiles];

struct CCoarseHeapTracker {
    template <class Entry>
    static void Placed(const Entry& entry, uint32_t position) {
        s_heapPosition[entry.value] = static_cast<uint16_t>(position);
    }
};

// Keys are f << 32 | g: f first, then the smaller g, as with 16-bit fields,
// but without overflow on long routes.
struct CCoarseState {
    TPathHeap<uint64_t, CTiling::MaxTiles, CCoarseHeapTracker> heap;
    CTileNode nodes[CTiling::MaxTiles];
    uint32_t visited[CTiling::MaxTiles / 32];
};

CCoarseState s_coarse;
// A ring of its own for GetReachableGoal, so its trial search leaves the caller's ring alone.
CCoarsePath s_reachable;

int32_t CellX(uint32_t p) {
    return static_cast<int32_t>(p & 0xFFFF);
}
int32_t CellY(uint32_t p) {
    return static_cast<int32_t>(p >> 16);
}

uint32_t Centre(uint16_t tile) {
    return CTiling::GetTile(tile).centre;
}

bool IsBarred(uint16_t tile) {
    return (CTiling::GetTile(tile).flags & BarredKinds) != 0;
}

// One bit per tile: tile 70 is bit 6 of word 2.
bool IsVisited(uint16_t tile) {
    return (s_coarse.visited[tile >> 5] >> (tile & 31) & 1) != 0;
}

void MarkVisited(uint16_t tile) {
    s_coarse.visited[tile >> 5] |= 1u << (tile & 31);
}

// The cost of entering `to` from `from`: doubled for tiles marked so, at least 1.
uint32_t StepCost(uint16_t from, uint16_t to) {
    const uint32_t d = PackedDistance(Centre(from), Centre(to));
    const uint32_t doubled = (CTiling::GetTile(to).flags & CTileRecord::DoubleCost) != 0 ? 1 : 0;
    // The shifts multiply by 1 or 2: a distance of 5 costs 5, or 10 for a doubled tile. Only the
    // entered tile counts, so the way back may cost something else.
    const uint32_t cost = (d << (1 + doubled)) >> 1;
    // The minimum makes each step raise g, even between tiles whose centres coincide.
    return cost > 1 ? cost : 1;
}

// An open tile is in the heap exactly once, where the tracker last saw it.
void RemoveFromHeap(uint16_t tile) {
    // Heap positions start at 1. The table is not cleared between searches, so the entry found
    // there must hold this tile before it is removed.
    const uint32_t i = s_heapPosition[tile];
    if (i >= 1 && i <= s_coarse.heap.GetSize() && s_coarse.heap.At(i).value == tile)
        s_coarse.heap.RemoveAt(i);
}

// Pushes tile centres from `from` back to, not including, `start`.
int WalkBack(uint16_t from, uint16_t start, CCoarsePath& ring, bool sparse) {
    uint32_t walked = 0;
    uint32_t sum = 0;
    // ring.end must already be set, since the first distance is measured from it.
    uint32_t previous = ring.end;
    // The start's parent is 0, so the walk ends there as well.
    for (uint16_t t = from; t != start && t != 0; t = s_coarse.nodes[t].parent) {
        if (++walked >= MaxWalk) {
            ring.Clear();
            return 0;
        }
        if (!sparse) {
            ring.Push(Centre(t));
            continue;
        }
        // Adds up the distance since the last kept point: after steps of 20 and 15 the sum is 35,
        // the second tile's centre is pushed and the sum begins again at 0.
        sum += PackedDistance(previous, Centre(t));
        previous = Centre(t);
        if (sum > SparseStep) {
            ring.Push(Centre(t));
            sum = 0;
        }
    }
    return 1;
}

int BuildRoute(uint16_t goalTile, uint16_t start, uint32_t goalCell, CCoarsePath& ring, uint32_t flags) {
    // The goal cell itself stands for the goal tile, so the walk begins at that tile's parent.
    ring.ResetWithEnd(goalCell, s_coarse.nodes[goalTile].g);
    const bool sparse = (flags & PathSparse) != 0;
    if (WalkBack(s_coarse.nodes[goalTile].parent, start, ring, sparse) == 0)
        return 0;
    // The newest point is the one nearest the start; dropping it makes the route head straight for
    // the next one. With fewer than three points all are kept.
    if (sparse && ring.count >= 3) {
        uint32_t dropped = 0;
        ring.Pop(dropped);
    }
    return 1;
}

}  // namespace

uint32_t PackedDistance(uint32_t a, uint32_t b) {
    return Distance(CellX(a) - CellX(b), CellY(a) - CellY(b));
}

// index is 31 so that the first Push wraps to slot 0.
void CCoarsePath::Clear() {
    end = 0xFFFFFFFF;
    cost = pushed = count = 0;
    index = 31;
    complete = 0;
}

// Once count has reached Capacity it stays there and complete becomes 0, which marks a route that
// has lost its earliest pushed points, those on the goal side. The push that fills the last place
// still leaves complete at 1.
void CCoarsePath::Push(uint32_t point) {
    ++pushed;
    complete = count < Capacity ? 1 : 0;
    count = count < Capacity ? count + 1 : Capacity;
    index = (index + 1) & 31;
    points[index] = point;
}

void CCoarsePath::ResetWithEnd(uint32_t point, uint32_t routeCost) {
    end = point;
    cost = routeCost;
    pushed = count = 1;
    index = 0;
    points[0] = point;
    complete = 1;
}

// Takes the newest point first. On an empty ring `point` is left unchanged.
bool CCoarsePath::Pop(uint32_t& point) {
    if (count == 0)
        return false;
    point = points[index & 31];
    --count;
    index = (index - 1) & 31;
    return true;
}

// Reads in the same order as Pop but removes nothing; `out` needs room for the smaller of n and
// count.
uint32_t CCoarsePath::Copy(uint32_t n, uint32_t* out) const {
    const uint32_t copied = n < count ? n : count;
    uint32_t at = index;
    for (uint32_t i = 0; i < copied; ++i, at = (at - 1) & 31)
        out[i] = points[at & 31];
    return copied;
}

// Unlike Clear this keeps end, cost, pushed and complete, and only empties the points.
void ClearCoarsePath(CCoarsePath& path) {
    uint32_t point = 0;
    while (path.Pop(point)) {
    }
}

// Answers 1 for a route to the goal, -1 for a partial route to the nearest tile found, and 0 for
// none, in which case the ring is empty.
int FindTilePath(uint32_t startCell, uint32_t goalCell, CCoarsePath& ring, uint32_t flags) {
    ring.Clear();
    const uint16_t start = CTiling::TileAt(startCell);
    const uint16_t goal = CTiling::TileAt(goalCell);
    // A goal without a tile is accepted only for a partial search, which can still end at the tile
    // nearest to it.
    if (start == 0 || (goal == 0 && (flags & PathPartial) == 0))
        return 0;
    // Only Push is used here, so ring.end keeps its cleared value.
    if (start == goal) {
        ring.Push(goalCell);
        return 1;
    }
    // Only the start needs this test; a barred goal is skipped among the links below and so is not
    // reached.
    if (IsBarred(start))
        return 0;
    std::memset(s_coarse.visited, 0, sizeof(s_coarse.visited));
    s_coarse.heap.Clear();
    MarkVisited(start);
    s_coarse.nodes[start] = CTileNode{0, 0, 0, 0};
    const uint32_t startH = PackedDistance(Centre(start), goalCell);
    s_coarse.heap.Push(static_cast<uint64_t>(startH) << 32, start);
    const bool partial = (flags & PathPartial) != 0;
    // Without PathPartial bestH is 0, and no unsigned distance is below that, so best stays 0 and
    // the end of the search answers 0.
    uint16_t best = partial ? start : 0;
    uint32_t bestH = partial ? startH : 0;
    while (!s_coarse.heap.IsEmpty()) {
        const auto top = s_coarse.heap.Pop();
        const uint16_t t = static_cast<uint16_t>(top.value);
        // The low half of the key is g: with g 40 and h 25 the key holds 65 above and 40 below.
        const uint32_t g = static_cast<uint32_t>(top.key);
        s_coarse.nodes[t].closed = 1;
        const uint32_t count = CTiling::GetLinkCount(t);
        const uint16_t* links = CTiling::GetLinks(t);
        for (uint32_t k = 0; k < count; ++k) {
            const uint16_t n = links[k];
            if (IsBarred(n))
                continue;
            const uint32_t gn = g + StepCost(t, n);
            // The search ends when the goal is first met as a neighbour, not when it would be
            // popped, so a cheaper way in over another tile is not looked for.
            if (n == goal) {
                s_coarse.nodes[n] = CTileNode{gn, t, 0, 0};
                return BuildRoute(n, start, goalCell, ring, flags);
            }
            // A tile seen before is taken up again only for a smaller g. An open one leaves the
            // heap first, so that it is not in there twice; a closed one was already popped and is
            // simply opened again.
            if (IsVisited(n)) {
                if (gn >= s_coarse.nodes[n].g)
                    continue;
                if (s_coarse.nodes[n].closed == 0)
                    RemoveFromHeap(n);
            }
            const uint32_t h = PackedDistance(Centre(n), goalCell);
            if (h < bestH) {
                best = n;
                bestH = h;
            }
            // The sum is made in 64 bits so that it cannot wrap before the shift. If the heap
            // refuses the entry, the search gives up with an empty ring.
            if (!s_coarse.heap.Push((static_cast<uint64_t>(gn) + h) << 32 | gn, n))
                return 0;
            MarkVisited(n);
            s_coarse.nodes[n] = CTileNode{gn, t, 0, 0};
        }
    }
    // If no tile came nearer to the goal than the start, there is no partial route.
    if (best != 0 && best != start) {
        ring.ResetWithEnd(Centre(best), 0);
        return WalkBack(s_coarse.nodes[best].parent, start, ring, false) == 0 ? 0 : -1;
    }
    return 0;
}

uint32_t GetReachableGoal(uint32_t startCell, uint32_t goalCell) {
    const uint16_t start = CTiling::TileAt(startCell);
    const uint32_t startSector = start != 0 ? CTiling::GetTile(start).sector : 0;
    // Without a sector for the start, reachability cannot be judged and the goal is passed on
    // unchanged.
    if (startSector == 0)
        return goalCell;
    const uint16_t goal = CTiling::TileAt(goalCell);
    const uint32_t goalSector = goal != 0 ? CTiling::GetTile(goal).sector : 0;
    // This also covers start and goal on one tile, for which FindTilePath would not set the end
    // read below.
    if (goalSector == startSector)
        return goalCell;
    // Both 1 and -1 count: the end is then the goal cell or the centre of the nearest tile
    // reached.
    if (FindTilePath(startCell, goalCell, s_reachable, PathPartial) != 0)
        return s_reachable.end;
    return goalCell;
}

int32_t PathCellNearest(float v) {
    // Rounds to the nearest cell, halves upwards: 149 gives 1, 150 gives 2 and -60 gives -1.
    float scaled = v * 0.01f + 0.5f;
    // The negated test also catches NaN. Both limits keep the value within int32_t for the cast.
    if (!(scaled > -1.0e9f))
        scaled = -1.0e9f;
    if (scaled > 1.0e9f)
        scaled = 1.0e9f;
    return static_cast<int32_t>(std::floor(scaled));
}

uint32_t PackCell(int32_t x, int32_t y) {
    // The mask on x keeps the sign bits of a negative x out of the y half.
    return (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF);
}

C2DVector CellToWorld(uint32_t packedCell) {
    return {static_cast<float>(CellX(packedCell)) * 100.0f,
            static_cast<float>(static_cast<int16_t>(packedCell >> 16)) * 100.0f};
}

bool FindCoarsePath(CCoarsePath& path, const C2DVector& startPos, const C2DVector& goalPos, bool substitute) {
    const int32_t sx = PathCellNearest(startPos.x);
    const int32_t sy = PathCellNearest(startPos.y);
    const int32_t gx = PathCellNearest(goalPos.x);
    const int32_t gy = PathCellNearest(goalPos.y);
    // One cell needs no route: the answer is true with an empty path, which GetPathLength measures
    // as a straight line.
    if (sx == gx && sy == gy) {
        path.Clear();
        return true;
    }
    const auto onGrid = [](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && static_cast<uint32_t>(x) < CTiling::GetWidth() &&
               static_cast<uint32_t>(y) < CTiling::GetWidth();
    };
    // This is tested before packing, since PackCell keeps only 16 bits per axis and would fold a
    // far cell back onto the grid.
    if (!onGrid(sx, sy) || !onGrid(gx, gy)) {
        path.Clear();
        return false;
    }
    const uint32_t start = PackCell(sx, sy);
    uint32_t goal = PackCell(gx, gy);
    if (substitute)
        goal = GetReachableGoal(start, goal);
    return FindTilePath(start, goal, path, PathSparse) == 1;
}

CPathLength GetPathLength(const C2DVector& startPos, const C2DVector& goalPos) {
    if (std::fabs(startPos.x - goalPos.x) <= 1e-10f && std::fabs(startPos.y - goalPos.y) <= 1e-10f)
        return {1, 0.0f};
    CCoarsePath path;
    if (!FindCoarsePath(path, startPos, goalPos, false))
        return {0, FLT_MAX};
    float length = 0.0f;
    C2DVector at = startPos;
    uint32_t point = 0;
    // Adds the straight legs between the route's points, then the last leg to the exact goal: from
    // (0, 0) over (300, 400) to (300, 500) is 500 + 100 = 600. The points are thinned out, so the
    // length is an estimate.
    while (path.Pop(point)) {
        const C2DVector next = CellToWorld(point);
        length += at.Distance(next);
        at = next;
    }
    return {1, length + at.Distance(goalPos)};
}

}  // namespace EGL
