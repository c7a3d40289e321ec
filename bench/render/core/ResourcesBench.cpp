// The resource arena under churn: 10,000 live entries, a new one each step
// evicting the least recently used, a new frame every 100 steps. Reports the
// calls to the engine's allocate function during the run (expected 0).
#include "BenchEngine.h"
#include "render/core/RwResources.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int LiveEntries = 10000;
constexpr int32_t Payload = 208;  // with the entry record: 256 arena bytes, plus a 32-byte header
constexpr uint32_t ArenaSize = LiveEntries * (256 + 32) + 64;

void BM_ArenaChurn(benchmark::State& state) {
    RenderBench::StartedEngine engine(ArenaSize);
    if (!engine.Started()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    std::vector<RwResEntry*> refs(LiveEntries * 2, nullptr);
    size_t slot = 0;
    for (int i = 0; i < LiveEntries; ++i)
        RwResourcesAllocateEntry(nullptr, &refs[slot++], Payload, nullptr);
    const int64_t before = RenderBench::EngineAllocations();
    int64_t steps = 0;
    for (auto _ : state) {
        slot = (slot + 1) % refs.size();
        if (refs[slot])
            RwResourcesFreeEntry(refs[slot]);
        benchmark::DoNotOptimize(RwResourcesAllocateEntry(nullptr, &refs[slot], Payload, nullptr));
        // Keep some of the older entries in use so eviction has to pick.
        if (RwResEntry* used = refs[(slot * 7) % refs.size()])
            RwResourcesUseEntry(used);
        if (++steps % 100 == 0)
            RwResourcesNewFrame();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["engine_allocs"] = double(RenderBench::EngineAllocations() - before);
    RwResourcesEmptyArena();
}
BENCHMARK(BM_ArenaChurn);

}  // namespace
