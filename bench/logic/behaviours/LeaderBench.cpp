// A leader's own target search with 500 hostile units in range: plain units
// (each one weighed) and leaders (the leader rule). Allocations per search
// are reported as a counter, never asserted.
#include "logic/behaviours/leaders/LeaderBehavior.h"
#include "logic/behaviours/leaders/LeaderWorld.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

void FindAutoTarget(benchmark::State& state, bool leaders) {
    LeadersTest::CLeaderWorld w;
    const uint32_t leader = w.Leader({3000.0f, 3000.0f});
    w.Ticks(1);
    for (int i = 0; i < 500; ++i) {
        // Rings of 50 between 300 and 1650 world units.
        const float angle = static_cast<float>(i % 50) * 0.12566371f;
        const float radius = 300.0f + 150.0f * static_cast<float>(i / 50);
        const EGL::C2DVector at{3000.0f + radius * std::cos(angle), 3000.0f + radius * std::sin(angle)};
        if (leaders)
            w.Leader(at, 2);
        else
            w.Create(w.workerType, at, 2);
    }
    GGL::CLeaderBehavior& b = w.Behavior(leader);
    uint32_t found = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state) {
        found = b.FindAutoTarget();
        benchmark::DoNotOptimize(found);
    }
    const uint64_t allocations = AllocationCount() - before;
    state.counters["allocations_per_call"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    if (found == 0)
        state.SkipWithError("no target found");
}

void BM_FindAutoTarget500Units(benchmark::State& state) {
    FindAutoTarget(state, false);
}
BENCHMARK(BM_FindAutoTarget500Units)->Unit(benchmark::kMicrosecond);

void BM_FindAutoTarget500Leaders(benchmark::State& state) {
    FindAutoTarget(state, true);
}
BENCHMARK(BM_FindAutoTarget500Leaders)->Unit(benchmark::kMicrosecond);

}  // namespace
