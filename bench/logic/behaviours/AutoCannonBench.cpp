// 50 automatic cannons among 2,000 hostile units on a map of the sample
// Battlefield's size (160 x 160 cells), every cannon searching its target
// once: the turn in which all of them search at once. It must stay within
// 0.2 ms and allocate nothing.
#include "logic/behaviours/effects/AutoCannonBehavior.h"
#include "logic/behaviours/effects/CannonWorld.h"
#include "logic/engine/Entity.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int Cannons = 50;
constexpr int Units = 2000;
constexpr int Cells = 160;

// Cannons on a 10 x 5 grid across the map; units on a 50 x 40 grid over it,
// nine in ten of them fighters no search takes, the rest workers.
std::vector<uint32_t> Fill(CannonTest::CCannonWorld& w) {
    std::vector<uint32_t> cannons;
    for (int i = 0; i < Cannons; ++i)
        cannons.push_back(
            w.Cannon({1000.0f + 1500.0f * static_cast<float>(i % 10), 1500.0f + 3000.0f * static_cast<float>(i / 10)}));
    for (int i = 0; i < Units; ++i) {
        const uint32_t type = i % 10 == 0 ? w.workerType : w.fighterType;
        w.Create(type, {250.0f + 310.0f * static_cast<float>(i % 50), 250.0f + 390.0f * static_cast<float>(i / 50)});
    }
    return cannons;
}

void BM_FiftyCannonSearchesAmong2000Units(benchmark::State& state) {
    CannonTest::CCannonWorld w(Cells);
    const std::vector<uint32_t> cannons = Fill(w);
    std::vector<GGL::CAutoCannonBehavior*> behaviours;
    for (uint32_t cannon : cannons)
        behaviours.push_back(&w.Behavior(cannon));
    uint64_t allocations = 0;
    uint64_t searches = 0;
    uint32_t found = 0;
    for (auto _ : state) {
        const uint64_t before = AllocationCount();
        for (GGL::CAutoCannonBehavior* cannon : behaviours)
            found += cannon->SearchTarget() != 0 ? 1 : 0;
        allocations += AllocationCount() - before;
        searches += Cannons;
    }
    benchmark::DoNotOptimize(found);
    if (found == 0)
        state.SkipWithError("no search found a target");
    state.counters["allocations_per_search"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(searches ? searches : 1));
}
BENCHMARK(BM_FiftyCannonSearchesAmong2000Units)->Unit(benchmark::kMillisecond);

}  // namespace
