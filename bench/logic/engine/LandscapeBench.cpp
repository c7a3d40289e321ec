// The landscape's hot paths: the blocking test, a full blocking rebuild of a
// 768 x 768-cell map, and the local update after a blocking entity is placed,
// which touches only the 60 x 60 cells around it.
#include "logic/engine/Landscape.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// A hilly 769 x 769-node map with a lake and some blocking terrain.
std::unique_ptr<EGL::CGLELandscape> MakeLandscape() {
    // Static because SetTypeBytes is handed a bare pointer to this array and the landscape
    // outlives the function.
    static std::array<EGL::CTerrainTypeLogicProps, EGL::TerrainTypeCount> types{};
    types[5].blocksWalking = 1;
    auto landscape = std::make_unique<EGL::CGLELandscape>(769, 769);
    landscape->SetTypeBytes({types.data(), nullptr});
    auto& hi = landscape->GetTerrainHiRes();
    // Heights run between 1600 and 2400, so the water level of 2300 set below covers all but the
    // highest ground within its rectangle.
    for (int32_t y = 0; y < 769; ++y)
        for (int32_t x = 0; x < 769; ++x)
            hi.SetHeight(x, y, static_cast<uint16_t>(2000.0 + 400.0 * std::sin(x * 0.05) * std::cos(y * 0.07)));
    auto& lo = landscape->GetTerrainLowRes();
    for (int32_t cy = 0; cy < 193; ++cy)
        for (int32_t cx = 0; cx < 193; ++cx) {
            // About one coarse cell in 23 gets the blocking type, along slanted lines: in row 0 at
            // cx = 0, 23, 46, in row 1 at cx = 8, 31, 54.
            if ((cx * 7 + cy * 13) % 23 == 0)
                lo.SetTerrainType(cx, cy, 5);
            if (cx > 100 && cx < 130 && cy > 60 && cy < 90)
                lo.SetWaterLevel(cx, cy, 2300);
        }
    // Comes after the heights, types and water levels, so that the blocking reflects them.
    landscape->RebuildBlocking(false);
    return landscape;
}

void IsPositionBlocked(benchmark::State& state) {
    const auto landscape = MakeLandscape();
    std::vector<EGL::C2DVector> positions;
    uint32_t seed = 7;
    for (int i = 0; i < 4096; ++i) {
        // The fixed seed gives the same positions in every run; the unsigned product simply wraps
        // at 32 bits.
        seed = seed * 1664525 + 1013904223;
        positions.push_back({static_cast<float>(seed % 76800), static_cast<float>((seed >> 8) % 76800)});
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(landscape->IsPositionBlocked(positions[i], EGL::CGrid::Blocked));
        // The mask replaces a modulo and works because 4096 is a power of two; it has to match the
        // number of positions.
        i = (i + 1) & 4095;
    }
}
BENCHMARK(IsPositionBlocked);

void RebuildBlocking768(benchmark::State& state) {
    const auto landscape = MakeLandscape();
    for (auto _ : state)
        landscape->RebuildBlocking(false);
    state.counters["cells"] = 768.0 * 768.0;
}
BENCHMARK(RebuildBlocking768)->Unit(benchmark::kMillisecond);

void UpdateBlockingAroundAfterPlacing(benchmark::State& state) {
    const auto landscape = MakeLandscape();
    const std::vector<EGL::CLandscapeRect> building = {{{-400.0f, -300.0f}, {400.0f, 300.0f}}};
    const EGL::C2DVector pos{38000.0f, 38000.0f};
    for (auto _ : state) {
        landscape->SetBlockingRects(pos, building, 0.6f, EGL::CGrid::Blocked);
        landscape->UpdateBlockingAround(pos, 3000.0f);
        state.PauseTiming();
        // The rectangles are taken away outside the timing, so each pass places the building anew
        // and only placing and updating are measured.
        landscape->ClearBlockingRects(pos, building, 0.6f, EGL::CGrid::Blocked);
        state.ResumeTiming();
    }
}
BENCHMARK(UpdateBlockingAroundAfterPlacing)->Unit(benchmark::kMicrosecond);

}  // namespace
