#include "logic/engine/AStar64.h"

#include "logic/engine/Grid.h"
#include "logic/engine/PathFinder.h"
#include "logic/engine/PathHeap.h"
#include "logic/engine/Tiling.h"

#include <algorithm>
#include <cstring>

namespace EGL {

namespace {

constexpr uint32_t RowStride = 128;
constexpr uint32_t WindowIndices = 64 * RowStride;
constexpr uint32_t OutsideMask = ~0x1FBFu;
constexpr uint32_t NoDirection = 8;
constexpr uint32_t Closed = 0x80;
constexpr uint32_t CodeMask = 0x7F;
constexpr uint32_t MaxG = 0xFFFFFF;
constexpr uint32_t TurnCost[8] = {0, 1, 2, 3, 3, 3, 2, 1};

uint32_t EntryIndex(uint32_t key, uint32_t value) {
    return ((key & 0xFF) << 8) | (value >> 24);
}

// Heap positions of the open window indices.
uint16_t s_heapPosition[WindowIndices];

struct CFineHeapTracker {
    template <class Entry>
    static void Placed(const Entry& entry, uint32_t position) {
        s_heapPosition[EntryIndex(entry.key, entry.value)] = static_cast<uint16_t>(position);
    }
};

struct CFineState {
    uint32_t nodes[WindowIndices];  // g << 8 | closed | code
    uint32_t visited[WindowIndices / 32];
    TPathHeap<uint32_t, 64 * 64 + 2, CFineHeapTracker> heap;
    int32_t originX;
    int32_t originY;
    uint32_t originIndex;
    uint32_t start;
    uint32_t goal;
};

CFineState s_fine;
CAStar64Normal s_normal;
const uint8_t* s_normalGrid = nullptr;

int32_t Offset(uint32_t code) {
    return MoveDY[code] * static_cast<int32_t>(RowStride) + MoveDX[code];
}

bool IsVisited(uint32_t i) {
    return (s_fine.visited[i >> 5] >> (i & 31) & 1) != 0;
}

void MarkVisited(uint32_t i) {
    s_fine.visited[i >> 5] |= 1u << (i & 31);
}

uint32_t Heuristic(uint32_t i) {
    const int32_t x = static_cast<int32_t>(i & 63);
    const int32_t y = static_cast<int32_t>(i >> 7);
    const int32_t gx = static_cast<int32_t>(s_fine.goal & 63);
    const int32_t gy = static_cast<int32_t>(s_fine.goal >> 7);
    return 8 * Distance(x - gx, y - gy);
}

bool Push(uint32_t i, uint32_t g) {
    return s_fine.heap.Push(((g + Heuristic(i)) << 8) | (i >> 8), (i << 24) | g);
}

// An open index is in the heap exactly once, where the tracker last saw it.
void RemoveFromHeap(uint32_t index) {
    const uint32_t p = s_heapPosition[index];
    if (p >= 1 && p <= s_fine.heap.GetSize()) {
        const auto& e = s_fine.heap.At(p);
        if (EntryIndex(e.key, e.value) == index)
            s_fine.heap.RemoveAt(p);
    }
}

// The grid index of a window index; false for cells beyond the grid.
bool GridIndex(uint32_t i, uint32_t width, uint32_t& out) {
    const uint32_t x = static_cast<uint32_t>(s_fine.originX) + (i & 63);
    const uint32_t y = static_cast<uint32_t>(s_fine.originY) + (i >> 7);
    if (x >= width || y >= width)
        return false;
    out = (i >> 7) * width + (i & 63) + s_fine.originIndex;
    return true;
}

void BuildMoves(CMoveRing& moves) {
    uint32_t i = s_fine.goal;
    for (uint32_t steps = 0; steps < WindowIndices; ++steps) {
        const uint32_t code = s_fine.nodes[i] & CodeMask;
        if (code >= NoDirection)
            return;
        moves.Push(static_cast<uint8_t>(code));
        i = static_cast<uint32_t>(static_cast<int32_t>(i) - Offset(code));
    }
}

bool PassableNormal(uint32_t cellIndex) {
    return (s_normalGrid[cellIndex] & CGrid::Blocked) == 0;
}

int StepCostNormal(uint32_t, uint32_t) {
    return 8;
}

}  // namespace

bool CAStar64::Search(uint32_t startCell, uint32_t goalCell, CMoveRing& moves) {
    moves.Clear();
    const uint32_t width = CTiling::GetWidth();
    if (!CTiling::GetBlockingGrid() || width == 0)
        return false;
    const int32_t ax = static_cast<int32_t>(startCell & 0xFFFF);
    const int32_t ay = static_cast<int32_t>(startCell >> 16);
    const int32_t bx = static_cast<int32_t>(goalCell & 0xFFFF);
    const int32_t by = static_cast<int32_t>(goalCell >> 16);
    const int32_t dx = std::abs(bx - ax);
    const int32_t dy = std::abs(by - ay);
    if ((dx | dy) >= 64)
        return false;
    // The far cell of a pair 63 apart would land on column 64, outside the
    // window: the origin then moves by one so that it is the last column.
    s_fine.originX = std::max(std::max(std::min(ax, bx) + dx / 2 - 32, 0), std::max(ax, bx) - 63);
    s_fine.originY = std::max(std::max(std::min(ay, by) + dy / 2 - 32, 0), std::max(ay, by) - 63);
    s_fine.originIndex = static_cast<uint32_t>(s_fine.originY) * width + static_cast<uint32_t>(s_fine.originX);
    const auto window = [](int32_t x, int32_t y) {
        return static_cast<uint32_t>((y - s_fine.originY) * static_cast<int32_t>(RowStride) + (x - s_fine.originX));
    };
    s_fine.start = window(ax, ay);
    s_fine.goal = window(bx, by);
    std::memset(s_fine.visited, 0, sizeof(s_fine.visited));
    s_fine.heap.Clear();
    s_fine.nodes[s_fine.start] = NoDirection;
    MarkVisited(s_fine.start);
    Push(s_fine.start, 0);
    PassableFunction passable = nullptr;
    StepCostFunction stepCost = nullptr;
    if (!GetCallbacks(passable, stepCost) || !passable || !stepCost)
        return false;
    bool first = true;
    while (!s_fine.heap.IsEmpty()) {
        const auto top = s_fine.heap.Pop();
        const uint32_t p = EntryIndex(top.key, top.value);
        const uint32_t g = top.value & MaxG;
        s_fine.nodes[p] |= Closed;
        const uint32_t reached = s_fine.nodes[p] & CodeMask;
        const uint32_t steps = first ? 0 : (g & 7);
        const uint32_t directions = first ? 8 : 5;
        for (uint32_t j = 0; j < directions; ++j) {
            const uint32_t k = first ? j : (reached + 6 + j) & 7;
            const uint32_t n = static_cast<uint32_t>(static_cast<int32_t>(p) + Offset(k));
            if ((n & OutsideMask) != 0)
                continue;
            if (n == s_fine.goal) {
                s_fine.nodes[n] = (g << 8) | k;
                BuildMoves(moves);
                return true;
            }
            uint32_t cell = 0;
            if (!GridIndex(n, width, cell) || !passable(cell))
                continue;
            const uint32_t turn = first ? 0 : TurnCost[(k - reached) & 7];
            const int cost = stepCost(cell, steps);
            const uint32_t gn = g + 8 * (static_cast<uint32_t>(std::max(cost, 0)) + turn) + (steps < 7 ? 1 : 0);
            if (gn + Heuristic(n) > MaxG)
                continue;
            if (IsVisited(n)) {
                if (gn >= (s_fine.nodes[n] >> 8))
                    continue;
                if ((s_fine.nodes[n] & Closed) == 0)
                    RemoveFromHeap(n);
            }
            MarkVisited(n);
            s_fine.nodes[n] = (gn << 8) | k;
            if (!Push(n, gn))
                return false;
        }
        first = false;
    }
    return false;
}

bool CAStar64Normal::GetCallbacks(PassableFunction& passable, StepCostFunction& stepCost) {
    s_normalGrid = CTiling::GetBlockingGrid();
    if (!s_normalGrid)
        return false;
    passable = &PassableNormal;
    stepCost = &StepCostNormal;
    return true;
}

CAStar64Normal& GetAStar64Normal() {
    return s_normal;
}

}  // namespace EGL
