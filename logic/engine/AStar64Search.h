#pragma once

// The fine search's loop as a template over its cells' callbacks, so that a
// search reading its costs from a table of its own window needs no call
// through a pointer and no division per cell. CAStar64::Search runs it with
// the callbacks of GetCallbacks; it is the same search either way.

#include "logic/engine/AStar64.h"
#include "logic/engine/Grid.h"
#include "logic/engine/PathFinder.h"
#include "logic/engine/PathHeap.h"
#include "logic/engine/Tiling.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace EGL::AStar64Window {

// The window is 64 x 64 cells; the search's tables are indexed row x 64 + column.
inline constexpr uint32_t TableStride = 64;
inline constexpr uint32_t Indices = 64 * TableStride;
inline constexpr uint32_t NoDirection = 8;
inline constexpr uint32_t Closed = 0x80;
inline constexpr uint32_t CodeMask = 0x7F;
inline constexpr uint32_t MaxG = 0xFFFFFF;
inline constexpr uint32_t Unvisited = 0xFFFFFFFF;
inline constexpr uint32_t TurnCost[8] = {0, 1, 2, 3, 3, 3, 2, 1};

struct CHeapTracker {
    template <class Entry>
    static void Placed(const Entry& entry, uint32_t position);
};

// The step weights of the window's cells, for cells whose cost depends on
// the cell alone: 8 x the cost, Closed for a cell that cannot be entered, or
// Unknown until first read. Filled by bands of rows before the search first
// reads them, so that most reads are a single load; the search marks its
// goal Goal as the goal's band is filled, so that one compare tells an
// ordinary step from the rest. 8 x a cost is never Closed, Unknown or Goal.
struct CCellWeights {
    static constexpr uint32_t Closed = 0xFFFF;
    static constexpr uint32_t Unknown = 0xFFFE;
    static constexpr uint32_t Goal = 0xFFFD;

    uint16_t entries[Indices];

    // For the rest of the search; a weight above Closed stays Unknown.
    void Keep(uint32_t n, uint32_t weight) {
        if (weight <= Closed)
            entries[n] = static_cast<uint16_t>(weight);
    }
};

// The search's static state: one search at a time.
struct CState {
    uint32_t nodes[Indices];  // g << 8 | closed | code; all ones until visited
    uint16_t visited[Indices];  // the indices visited, to be set back to all ones
    uint32_t visitedCount;
    bool nodesCleared;
    uint16_t heapPosition[Indices];  // of the open indices
    TPathHeap<uint32_t, 64 * 64 + 2, CHeapTracker> heap;
    CCellWeights weights;
    int32_t originX;
    int32_t originY;
    uint32_t originIndex;
    uint32_t start;
    uint32_t goal;
    uint16_t heuristics[Indices];  // 8 x Distance to the goal
};

extern CState s_state;

template <class Entry>
void CHeapTracker::Placed(const Entry& entry, uint32_t position) {
    s_state.heapPosition[entry.value] = static_cast<uint16_t>(position);
}

// The direction codes (as bits) whose steps stay on the window, by the
// column and by the row stepped from: only the window's edges lose some.
struct CStaysOnWindow {
    uint8_t column[64];
    uint8_t row[64];
};

inline constexpr CStaysOnWindow MakeStaysOnWindow() {
    CStaysOnWindow stays{};
    for (int32_t at = 0; at < 64; ++at) {
        for (uint32_t code = 0; code < 8; ++code) {
            const auto bit = static_cast<uint8_t>(1u << code);
            if (at + MoveDX[code] >= 0 && at + MoveDX[code] < 64)
                stays.column[at] |= bit;
            if (at + MoveDY[code] >= 0 && at + MoveDY[code] < 64)
                stays.row[at] |= bit;
        }
    }
    return stays;
}

inline constexpr CStaysOnWindow StaysOnWindow = MakeStaysOnWindow();

inline constexpr int32_t StepOf(uint32_t code) {
    return MoveDY[code] * static_cast<int32_t>(TableStride) + MoveDX[code];
}

inline constexpr int32_t Offsets[8] = {StepOf(0), StepOf(1), StepOf(2), StepOf(3),
                                       StepOf(4), StepOf(5), StepOf(6), StepOf(7)};

inline int32_t Offset(uint32_t code) {
    return Offsets[code];
}

// Offsets twice over, so that the 5 ways from any first code read on without a wrap.
inline constexpr int32_t RepeatedOffsets[16] = {
    StepOf(0), StepOf(1), StepOf(2), StepOf(3), StepOf(4), StepOf(5), StepOf(6), StepOf(7),
    StepOf(0), StepOf(1), StepOf(2), StepOf(3), StepOf(4), StepOf(5), StepOf(6), StepOf(7)};

// Sets the goal; its heuristics are filled by FillHeuristics.
inline void SetGoal(uint32_t goal) {
    s_state.goal = goal;
}

// 8 x Distance by the distances by row (first index) and by column (the
// second, 64 + the column's offset, -64 to 63): a window row of the search's
// heuristics is one run of a row here.
inline constexpr auto DistanceRows = [] {
    std::array<std::array<uint16_t, 128>, 64> rows{};
    for (uint32_t ay = 0; ay < 64; ++ay) {
        for (uint32_t at = 0; at < 128; ++at) {
            const uint32_t ax = at < 64 ? 64 - at : at - 64;
            rows[ay][at] = static_cast<uint16_t>(8 * (6 * std::max(ax, ay) + 2 * std::min(ax, ay)));
        }
    }
    return rows;
}();

// The row of DistanceRows whose run from 64 - the goal's column holds the
// window row's distances to the goal.
inline const uint16_t* DistancesOfRow(uint32_t row) {
    const uint32_t gx = s_state.goal & 63;
    const uint32_t gy = s_state.goal >> 6;
    return &DistanceRows[row < gy ? gy - row : row - gy][64 - gx];
}

// Fills rows [firstRow, endRow) of the heuristics of the goal set by SetGoal:
// a search reads them for most of its neighbours, and copying a run per row
// is cheaper than working each out.
inline void FillHeuristics(uint32_t firstRow = 0, uint32_t endRow = 64) {
    for (uint32_t row = firstRow; row < endRow; ++row)
        std::memcpy(&s_state.heuristics[row * TableStride], DistancesOfRow(row), TableStride * sizeof(uint16_t));
}

// 8 x Distance to the goal, as FillHeuristics left it.
inline uint32_t Heuristic(uint32_t i) {
    return s_state.heuristics[i];
}

// The same, read from the constant table: for an index whose row may not be filled.
inline uint32_t HeuristicUnfilled(uint32_t i) {
    return DistancesOfRow(i >> 6)[i & 63];
}

// Keys break ties of f by half rows (index >> 7): the order of the heap's
// entries is part of the result. The value is the index; its node holds g.
inline bool Push(uint32_t i, uint32_t g, uint32_t h) {
    return s_state.heap.Push(((g + h) << 8) | (i >> 7), i);
}

// An open index is in the heap exactly once, where the tracker last saw it:
// every index a search opens is pushed, and a full heap ends the search.
inline void RemoveFromHeap(uint32_t index) {
    s_state.heap.RemoveAt(s_state.heapPosition[index]);
}

// Sets the nodes the last search visited back to Unvisited (all of them before the first search).
inline void ForgetVisited() {
    CState& s = s_state;
    if (!s.nodesCleared) {
        std::fill(std::begin(s.nodes), std::end(s.nodes), Unvisited);
        s.nodesCleared = true;
    }
    for (uint32_t v = 0; v < s.visitedCount; ++v)
        s.nodes[s.visited[v]] = Unvisited;
    s.visitedCount = 0;
}

// The moves from the start to the goal, read back along the directions.
void BuildMoves(CMoveRing& moves);

// Cells whose cost is the same for a cell whatever the steps say declare
// `static constexpr bool CostByCellOnly = true` and fill the search's
// weights a band of rows at a time, as the search first reaches them (void
// FillWeights(const CWindowGrid&, firstRow, endRow) for rows firstRow up to
// endRow). The search asks them once per cell left Unknown (each time for a
// weight above CCellWeights::Closed) with uint32_t CoveredWeight(windowIndex,
// const CWindowGrid&): 8 x the cost or Closed. The fill has left only cells
// on the grid and not blocked Unknown, so these need no such checks.
template <class TCells>
inline constexpr bool CostByCellOnly = requires { requires TCells::CostByCellOnly; };

// The part of a search that a step into an index needs besides its cells.
struct CWindowGrid {
    uint32_t width;
    uint32_t columns;  // window columns and rows past these lie beyond the grid
    uint32_t rows;

    // False beyond the grid.
    bool CellOf(uint32_t n, uint32_t& cell) const {
        const uint32_t column = n & 63;
        const uint32_t row = n >> 6;
        if (column >= columns || row >= rows)
            return false;
        cell = row * width + column + s_state.originIndex;
        return true;
    }
};

// 8 x the cost of entering index n, or CCellWeights::Closed.
template <class TCells>
uint32_t StepWeight(uint32_t n, uint32_t steps, const CWindowGrid& grid, TCells& cells) {
    uint32_t cell = 0;
    int cost = 0;
    if (!grid.CellOf(n, cell) || !cells.Enter(cell, n, steps, cost))
        return CCellWeights::Closed;
    return 8 * static_cast<uint32_t>(std::max(cost, 0));
}

// Byte k of Spread[b] is bit k of b.
inline constexpr auto Spread = [] {
    std::array<uint64_t, 256> spread{};
    for (uint32_t b = 0; b < 256; ++b)
        for (uint32_t k = 0; k < 8; ++k)
            spread[b] |= uint64_t{(b >> k) & 1} << (8 * k);
    return spread;
}();

// Fills the search's weights of rows firstRow up to endRow (all of them by
// default), row by row: Closed where the blocking grid blocks or beyond the
// grid, Unknown where bit c of `unknown[row]` marks column c (everywhere
// without `unknown`), `open` elsewhere. The marks are spread to a byte per
// column first, so that a row is filled in wide steps.
inline void FillWeights(const uint8_t* blocking, const CWindowGrid& grid, uint16_t open, const uint64_t* unknown,
                        uint32_t firstRow = 0, uint32_t endRow = TableStride) {
    CState& s = s_state;
    const uint32_t columns = std::min(grid.columns, TableStride);
    const uint32_t rows = std::min(grid.rows, TableStride);
    for (uint32_t row = firstRow; row < endRow; ++row) {
        uint16_t* out = &s.weights.entries[row * TableStride];
        if (row >= rows) {
            std::fill(out, out + TableStride, static_cast<uint16_t>(CCellWeights::Closed));
            continue;
        }
        const uint64_t marks = unknown ? unknown[row] : ~uint64_t{0};
        uint8_t marked[TableStride];
        for (uint32_t b = 0; b < 8; ++b)
            std::memcpy(&marked[8 * b], &Spread[static_cast<uint8_t>(marks >> (8 * b))], 8);
        const uint8_t* in = blocking + s.originIndex + row * grid.width;
        uint8_t cells[TableStride];
        if (columns == TableStride) {
            std::memcpy(cells, in, TableStride);
        } else {
            // Beyond the grid reads as blocked.
            std::fill(std::begin(cells), std::end(cells), CGrid::Blocked);
            std::memcpy(cells, in, columns);
        }
        for (uint32_t c = 0; c < TableStride; ++c) {
            const uint16_t free = marked[c] != 0 ? CCellWeights::Unknown : open;
            out[c] = (cells[c] & CGrid::Blocked) != 0 ? CCellWeights::Closed : free;
        }
    }
}

// The weight of a step into index n as the search first sees it: for cells
// whose weights are kept, the kept one (Goal, Unknown or Closed among them),
// else StepWeight or Goal. Kept weights are looked up where left Unknown by
// ResolveWeight.
template <class TCells>
inline uint32_t RawStepWeight(uint32_t n, uint32_t steps, const CWindowGrid& grid, TCells& cells) {
    if constexpr (CostByCellOnly<TCells>)
        return s_state.weights.entries[n];
    else
        return n == s_state.goal ? CCellWeights::Goal : StepWeight(n, steps, grid, cells);
}

// The weight of an Unknown cell, kept for the rest of the search where it fits.
template <class TCells>
inline uint32_t ResolveWeight(uint32_t n, const CWindowGrid& grid, TCells& cells) {
    const uint32_t weight = cells.CoveredWeight(n, grid);
    s_state.weights.Keep(n, weight);
    return weight;
}

enum class EExpanded { Goal, Full, Done };

// Opens the neighbours of the popped index p (g so far, reached by the code
// `reached`); the first expansion (the start) looks all 8 ways at no turning
// cost, later ones the 5 ways within 90 degrees of the way they came.
template <bool First, class TCells>
inline EExpanded Expand(uint32_t p, uint32_t g, const CWindowGrid& grid, TCells& cells) {
    CState& s = s_state;
    const uint32_t reached = s.nodes[p] & CodeMask;
    const uint32_t stays = StaysOnWindow.column[p & 63] & StaysOnWindow.row[p >> 6];
    const uint32_t steps = First ? 0 : (g & 7);
    const uint32_t directions = First ? 8 : 5;
    const uint32_t stepBonus = steps < 7 ? 1 : 0;
    // The way j looks is code (firstCode + j) & 7; its bit in `ahead` is bit
    // j, and its offset RepeatedOffsets[firstCode + j], so that each unrolled
    // copy tests a fixed bit and reads at a fixed distance.
    const uint32_t firstCode = First ? 0 : (reached + 6) & 7;
    const uint32_t ahead = (stays | (stays << 8)) >> firstCode;
    const int32_t* offsets = &RepeatedOffsets[firstCode];
    const uint32_t gBase = g + stepBonus;
    // Unrolled: the loop's own jump, among the neighbours' unpredictable
    // ones, was often mispredicted, and each copy knows its turning cost.
#pragma GCC unroll 8
    for (uint32_t j = 0; j < directions; ++j) {
        if (((ahead >> j) & 1) == 0)
            continue;
        const uint32_t n = static_cast<uint32_t>(static_cast<int32_t>(p) + offsets[j]);
        uint32_t weight = RawStepWeight(n, steps, grid, cells);
        // Goal, Unknown and Closed in one compare; a weight above Closed is a
        // step (kept weights are never above it).
        const bool marked = CostByCellOnly<TCells>
                                ? weight >= CCellWeights::Goal
                                : weight - CCellWeights::Goal <= CCellWeights::Closed - CCellWeights::Goal;
        if (marked) [[unlikely]] {
            if (weight == CCellWeights::Goal) {
                s.nodes[n] = (g << 8) | (First ? j : (reached + 6 + j) & 7);
                s.visited[s.visitedCount++] = static_cast<uint16_t>(n);
                return EExpanded::Goal;
            }
            if constexpr (CostByCellOnly<TCells>) {
                if (weight == CCellWeights::Unknown)
                    weight = ResolveWeight(n, grid, cells);
            }
            if (weight == CCellWeights::Closed)
                continue;
        }
        // (code - reached) & 7 is 6 + j: turns of 90, 45, 0, 45 and 90 degrees.
        const uint32_t turn = First ? 0 : TurnCost[(6 + j) & 7];
        const uint32_t gn = gBase + weight + 8 * turn;
        // Most neighbours were reached as cheaply before: they are
        // dropped before the heuristic is worked out. An index not visited
        // holds all ones, a g no search reaches, and reads as closed.
        const uint32_t node = s.nodes[n];
        if (gn >= (node >> 8))
            continue;
        const uint32_t h = Heuristic(n);
        if (gn + h > MaxG)
            continue;
        if ((node & Closed) == 0)
            RemoveFromHeap(n);
        else if (node == Unvisited)
            s.visited[s.visitedCount++] = static_cast<uint16_t>(n);
        // The code is worked out where it is stored (by another sum on the
        // way to the goal), so that it is not kept on the stack for each
        // neighbour.
        s.nodes[n] = (gn << 8) | ((firstCode + j) & 7);
        if (!Push(n, gn, h))
            return EExpanded::Full;
    }
    return EExpanded::Done;
}

// The window's rows filled in bands of this many, as a search first reaches them.
inline constexpr uint32_t BandRows = 4;

// The rows a step from each row of the window reads: the row and those beside it.
inline constexpr auto RowsAround = [] {
    std::array<uint64_t, 64> rows{};
    for (uint32_t row = 0; row < 64; ++row) {
        rows[row] = uint64_t{1} << row;
        if (row > 0)
            rows[row] |= uint64_t{1} << (row - 1);
        if (row < 63)
            rows[row] |= uint64_t{1} << (row + 1);
    }
    return rows;
}();

// Fills the weights and heuristics of the bands of the rows `missing`,
// marking the goal when its band is filled, before any of its row is read.
template <class TCells>
[[gnu::noinline]] void FillBands(uint64_t missing, uint64_t& filled, const CWindowGrid& grid, TCells& cells) {
    CState& s = s_state;
    constexpr uint64_t Band = (uint64_t{1} << BandRows) - 1;
    while (missing != 0) {
        const uint32_t first = static_cast<uint32_t>(std::countr_zero(missing)) & ~(BandRows - 1);
        cells.FillWeights(grid, first, first + BandRows);
        FillHeuristics(first, first + BandRows);
        if ((s.goal >> 6) - first < BandRows)
            s.weights.entries[s.goal] = CCellWeights::Goal;
        filled |= Band << first;
        missing &= ~(Band << first);
    }
}

// Fills, for cells whose weights are kept, the rows the expansion of p reads
// that are not filled yet: most searches reach a few rows only.
template <class TCells>
inline void FillRowsAround(uint32_t p, uint64_t& filled, const CWindowGrid& grid, TCells& cells) {
    if constexpr (CostByCellOnly<TCells>) {
        const uint64_t missing = RowsAround[p >> 6] & ~filled;
        if (missing != 0) [[unlikely]]
            FillBands(missing, filled, grid, cells);
    }
}

// The search of CAStar64::Search. TCells supplies bool Begin() (false aborts)
// and, unless its cost is by cell only, bool Enter(cellIndex, windowIndex,
// steps, int& cost): false where the cell is not passable, else its step
// cost; the cell index is the blocking grid's.
template <class TCells>
bool Search(uint32_t startCell, uint32_t goalCell, CMoveRing& moves, TCells& cells) {
    CState& s = s_state;
    moves.Clear();
    // No move leads from a cell to itself: without this the search would
    // look at the whole window for a goal that it closed first.
    if (startCell == goalCell)
        return false;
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
    s.originX = std::max(std::max(std::min(ax, bx) + dx / 2 - 32, 0), std::max(ax, bx) - 63);
    s.originY = std::max(std::max(std::min(ay, by) + dy / 2 - 32, 0), std::max(ay, by) - 63);
    s.originIndex = static_cast<uint32_t>(s.originY) * width + static_cast<uint32_t>(s.originX);
    const auto window = [&](int32_t x, int32_t y) {
        return static_cast<uint32_t>((y - s.originY) * static_cast<int32_t>(TableStride) + (x - s.originX));
    };
    s.start = window(ax, ay);
    SetGoal(window(bx, by));
    // Cells whose weights are kept fill the heuristics with their bands.
    if constexpr (!CostByCellOnly<TCells>)
        FillHeuristics();
    ForgetVisited();
    s.heap.Clear();
    s.nodes[s.start] = NoDirection;
    s.visited[s.visitedCount++] = static_cast<uint16_t>(s.start);
    Push(s.start, 0, HeuristicUnfilled(s.start));
    if (!cells.Begin())
        return false;
    // Window columns and rows past these lie beyond the grid.
    const auto cellsLeft = [width](int32_t origin) {
        return static_cast<uint32_t>(origin) < width ? width - static_cast<uint32_t>(origin) : 0u;
    };
    const CWindowGrid grid{width, cellsLeft(s.originX), cellsLeft(s.originY)};
    // Rows of the weights filled so far, for cells whose weights are kept.
    uint64_t filled = 0;
    // The heap holds the start alone.
    s.heap.Pop();
    s.nodes[s.start] |= Closed;
    FillRowsAround(s.start, filled, grid, cells);
    EExpanded result = Expand<true>(s.start, 0, grid, cells);
    while (result == EExpanded::Done && !s.heap.IsEmpty()) {
        const uint32_t p = s.heap.Pop().value;
        s.nodes[p] |= Closed;
        FillRowsAround(p, filled, grid, cells);
        result = Expand<false>(p, s.nodes[p] >> 8, grid, cells);
    }
    if (result != EExpanded::Goal)
        return false;
    BuildMoves(moves);
    return true;
}

}  // namespace EGL::AStar64Window
