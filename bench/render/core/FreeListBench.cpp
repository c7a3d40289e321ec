// Free lists: taking and giving back 10,000 entries of frame size, 50 to a
// block. Giving back walks the blocks to the owning one.
#include "BenchEngine.h"
#include "render/core/RwFreeList.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int Entries = 10000;

void BM_FreeListTakeAndGiveBack(benchmark::State& state) {
    RenderBench::StartedEngine engine(0);
    RwFreeList* list = RwFreeListCreate(208, 50, 4, 0x4000e);
    std::vector<void*> taken(Entries);
    const bool reversed = state.range(0) != 0;
    for (auto _ : state) {
        for (void*& entry : taken)
            entry = g_rwEngineInstance->freeListAlloc(list, 0x3000e);
        if (reversed) {
            for (auto it = taken.rbegin(); it != taken.rend(); ++it)
                g_rwEngineInstance->freeListFree(list, *it);
        } else {
            for (void* entry : taken)
                g_rwEngineInstance->freeListFree(list, entry);
        }
        benchmark::DoNotOptimize(taken.data());
    }
    state.SetItemsProcessed(state.iterations() * Entries);
    RwFreeListDestroy(list);
}
BENCHMARK(BM_FreeListTakeAndGiveBack)->ArgName("reversed")->Arg(0)->Arg(1);

// Steady state: 10,000 entries live, one given back and one taken per step.
void BM_FreeListSteadyState(benchmark::State& state) {
    RenderBench::StartedEngine engine(0);
    RwFreeList* list = RwFreeListCreate(208, 50, 4, 0x4000e);
    std::vector<void*> taken(Entries);
    for (void*& entry : taken)
        entry = g_rwEngineInstance->freeListAlloc(list, 0x3000e);
    size_t next = 0;
    for (auto _ : state) {
        g_rwEngineInstance->freeListFree(list, taken[next]);
        taken[next] = g_rwEngineInstance->freeListAlloc(list, 0x3000e);
        next = (next + 97) % Entries;
    }
    state.SetItemsProcessed(state.iterations());
    RwFreeListDestroy(list);
}
BENCHMARK(BM_FreeListSteadyState);

}  // namespace
