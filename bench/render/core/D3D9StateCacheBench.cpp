// The driver's deferred state caches on the recording device: redundant sets
// must send nothing, and a flush sends only what changed.
#include "bench/render/core/RecordingDriverEngine.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "render/core/RwEngine.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9StateCache.h"

#include <benchmark/benchmark.h>

namespace {

using namespace D3D9;

using DriverEngine = BenchSupport::RecordingDriverEngine;

// A multiple of four, so the four kinds of set below get 2,500 calls each.
constexpr int RedundantSets = 10000;

// A frame: 10,000 sets of values the device already holds, then a flush.
void BM_RedundantStateSets(benchmark::State& state) {
    DriverEngine engine;
    if (!engine.Started()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    // Drops the calls logged during start-up, so the counter covers the loop alone.
    engine.Log().Clear();
    for (auto _ : state) {
        for (int i = 0; i < RedundantSets; ++i) {
            // Rotates through two render states, a stage state and a sampler state, so all three
            // caches are exercised.
            switch (i & 3) {
            case 0: RwD3D9SetRenderStateCached(D3DRS_ZENABLE, 1); break;
            case 1: RwD3D9SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW); break;
            case 2: RwD3D9SetTextureStageStateCached(1, D3DTSS_COLOROP, D3DTOP_DISABLE); break;
            default: RwD3D9SetSamplerStateCached(0, D3DSAMP_MINFILTER, D3DTEXF_POINT); break;
            }
        }
        RwD3D9FlushStates();
    }
    // A total over all iterations, without averaging: a single call sent by any redundant set
    // would show.
    state.counters["device_calls"] = double(engine.StateCalls());
    state.SetItemsProcessed(state.iterations() * RedundantSets);
}
BENCHMARK(BM_RedundantStateSets);

// These ten and the eight wrap states set in the loop make up the 18 render states.
constexpr uint32_t OtherStates[] = {D3DRS_FOGCOLOR,   D3DRS_STENCILREF, D3DRS_STENCILMASK, D3DRS_STENCILWRITEMASK,
                                    D3DRS_TEXTUREFACTOR, D3DRS_AMBIENT, D3DRS_ALPHAREF,  D3DRS_FOGSTART,
                                    D3DRS_FOGEND,     D3DRS_DEPTHBIAS};

// 50 queued changes (18 render, 16 stage and 16 sampler states) and their flush.
void BM_FlushFiftyChanges(benchmark::State& state) {
    DriverEngine engine;
    if (!engine.Started()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    uint32_t flip = 0;
    for (auto _ : state) {
        // Alternates between 1 and 0, so a value differs from the one flushed in the iteration
        // before. With a constant the sets would become redundant and the flush would have nothing
        // to send.
        flip ^= 1;
        // The eight wrap states have consecutive numbers, so adding the index reaches them all.
        for (uint32_t i = 0; i < 8; ++i)
            RwD3D9SetRenderStateCached(D3DRS_WRAP0 + i, flip);
        // Two stage states and two sampler states on each of 8 stages give 16 of both kinds.
        for (uint32_t stage = 0; stage < 8; ++stage) {
            RwD3D9SetTextureStageStateCached(stage, D3DTSS_TEXCOORDINDEX, flip);
            RwD3D9SetTextureStageStateCached(stage, D3DTSS_BUMPENVLSCALE, flip);
            RwD3D9SetSamplerStateCached(stage, D3DSAMP_MIPMAPLODBIAS, flip);
            RwD3D9SetSamplerStateCached(stage, D3DSAMP_MAXMIPLEVEL, flip);
        }
        for (uint32_t renderState : OtherStates)
            RwD3D9SetRenderStateCached(renderState, flip);
        RwD3D9FlushStates();
    }
    // The library divides the total by the number of iterations, and there is one flush in each.
    state.counters["device_calls_per_flush"] =
        benchmark::Counter(double(engine.StateCalls()), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_FlushFiftyChanges);

}  // namespace
