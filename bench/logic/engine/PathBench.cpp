// The tiling and the path searches: full builds of 768 x 768 and 1024 x 1024
// grids (open, maze, islands), one cell blocked and freed again, a coarse
// search corner to corner across 768 x 768 and a fine search over 63 cells,
// also with rough step costs.
// "allocs" counts operator new calls per iteration.
#include "logic/engine/AStar64.h"
#include "logic/engine/Grid.h"
#include "logic/engine/PathFinder.h"
#include "logic/engine/Tiling.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

enum EMap { Open = 0, Maze = 1, Islands = 2 };

// A bare grid with the real tiling on it (no landscape: every cell is land).
struct CTiledGrid {
    CTiledGrid(uint32_t width, int map) : size(width), cells(width * width), tiles(width * width) {
        for (uint32_t y = 0; y < width; ++y)
            for (uint32_t x = 0; x < width; ++x)
                if (IsBlocked(x, y, width, map))
                    cells[y * width + x] = EGL::CGrid::Blocked;
        tiling.Init(width, 0, cells.data(), nullptr);
        tiling.Build(tiles.data());
    }

    static bool IsBlocked(uint32_t x, uint32_t y, uint32_t width, int map) {
        switch (map) {
        case Maze:
            // A serpentine: walls every 8 columns, each with one gap, at the
            // bottom and the top by turns.
            return x % 8 == 0 && (x % 16 == 0 ? y < width - 6 : y > 5);
        case Islands:
            // Round islands on a blocked sea, joined by thin causeways.
            return std::sin(x * 0.09) * std::cos(y * 0.11) < 0.2 && x % 64 != 5 && y % 64 != 9;
        default:
            return false;
        }
    }

    uint32_t size;
    std::vector<uint8_t> cells;
    std::vector<uint16_t> tiles;
    EGL::CTiling tiling;
};

void TilingBuild(benchmark::State& state) {
    CTiledGrid grid(static_cast<uint32_t>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        grid.tiling.Rebuild(grid.tiles.data());
    state.counters["tiles"] = EGL::CTiling::GetTilesInUse();
}
BENCHMARK(TilingBuild)
    ->ArgsProduct({{768, 1024}, {Open, Maze, Islands}})
    ->ArgNames({"width", "map"})
    ->Unit(benchmark::kMillisecond);

// One iteration blocks a cell and frees it again (two updates), cycling over
// cells spread across the map; for the maze these cut corridors.
void BlockThenFree(benchmark::State& state) {
    CTiledGrid grid(768, static_cast<int>(state.range(0)));
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (int32_t y = 20; y < 760; y += 37)
        for (int32_t x = 21; x < 760; x += 41)
            if ((grid.cells[static_cast<size_t>(y) * 768 + static_cast<size_t>(x)] & EGL::CGrid::Blocked) == 0)
                cells.emplace_back(x, y);
    size_t i = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state) {
        const auto [x, y] = cells[i];
        grid.tiling.OnCellBlocked(x, y);
        grid.tiling.OnCellFreed(x, y);
        i = (i + 1) % cells.size();
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BlockThenFree)->Arg(Open)->Arg(Maze)->Arg(Islands)->ArgName("map");

void CoarseCornerToCorner(benchmark::State& state) {
    CTiledGrid grid(768, static_cast<int>(state.range(0)));
    EGL::CCoarsePath ring;
    const uint32_t start = EGL::PackCell(3, 3);
    const uint32_t goal = EGL::PackCell(764, 764);
    int result = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(result = EGL::FindTilePath(start, goal, ring, EGL::PathPartial));
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["result"] = result;
}
BENCHMARK(CoarseCornerToCorner)->Arg(Open)->Arg(Maze)->ArgName("map")->Unit(benchmark::kMicrosecond);

void Fine63Cells(benchmark::State& state) {
    CTiledGrid grid(768, static_cast<int>(state.range(0)));
    EGL::CMoveRing moves;
    bool found = false;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(found = EGL::GetAStar64Normal().Search(EGL::PackCell(101, 102),
                                                                         EGL::PackCell(164, 131), moves));
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["found"] = found ? 1 : 0;
}
BENCHMARK(Fine63Cells)->Arg(Open)->Arg(Maze)->ArgName("map")->Unit(benchmark::kMicrosecond);

// Step costs that vary from cell to cell, like the penalties of units and
// slopes: most cells cost 8, a third up to 40, so that many open cells are
// reached again more cheaply and leave the heap from its middle.
class CRoughSearch : public EGL::CAStar64 {
public:
    bool GetCallbacks(PassableFunction& passable, StepCostFunction& stepCost) override {
        passable = [](uint32_t) { return true; };
        stepCost = [](uint32_t cellIndex, uint32_t) {
            const uint32_t hash = (cellIndex * 2654435761u) >> 24;
            return hash < 170 ? 8 : 8 + static_cast<int>(hash % 33);
        };
        return true;
    }
};

void Fine63CellsRough(benchmark::State& state) {
    CTiledGrid grid(768, Open);
    CRoughSearch search;
    EGL::CMoveRing moves;
    bool found = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = search.Search(EGL::PackCell(101, 102), EGL::PackCell(164, 131), moves));
    state.counters["found"] = found ? 1 : 0;
}
BENCHMARK(Fine63CellsRough)->Unit(benchmark::kMicrosecond);

}  // namespace
