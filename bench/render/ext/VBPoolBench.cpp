// The display's landscape pool (12 buffers of 16384 vertices in format 0x252)
// with 96 patches of 17 x 17 vertices: a steady frame only locks each placed
// patch again; a refill frame gives every patch back and places it anew.
// Items are the patches placed.
#include "bench/render/core/RecordingDriverEngine.h"
#include "render/ext/FrameCounter.h"
#include "render/ext/VBAllocation.h"
#include "render/ext/VBPool.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

using DriverEngine = BenchSupport::RecordingDriverEngine;

constexpr uint32_t PatchBytes = 17 * 17 * 44;
constexpr size_t Patches = 96;

void RunFrames(benchmark::State& state, bool refill) {
    DriverEngine engine;
    if (!engine.Started()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    QNRw::IVBPool* pool = QNRw::CreateVBPool(RwD3D9GetDevice(), 16384, 12, 0, 0x252);
    std::array<QNRw::CVBAllocation, Patches> patches;
    for (QNRw::CVBAllocation& patch : patches)
        patch.Init(pool);
    for (auto _ : state) {
        ++ED::FrameCounter;
        for (QNRw::CVBAllocation& patch : patches) {
            if (refill)
                patch.Free();
            void* vertices = nullptr;
            if (pool->Alloc(patch, PatchBytes, &vertices))
                patch.Unlock();
            benchmark::DoNotOptimize(vertices);
        }
    }
    for (QNRw::CVBAllocation& patch : patches)
        patch.Free();
    pool->Release();
    state.SetItemsProcessed(state.iterations() * int64_t(Patches));
}

void BM_VBPoolSteadyFrame(benchmark::State& state) {
    RunFrames(state, false);
}
BENCHMARK(BM_VBPoolSteadyFrame);

void BM_VBPoolRefillFrame(benchmark::State& state) {
    RunFrames(state, true);
}
BENCHMARK(BM_VBPoolRefillFrame);

}  // namespace
