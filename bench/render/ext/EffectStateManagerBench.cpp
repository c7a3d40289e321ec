// Render states an effect sets through the recording state manager, and the
// restore that puts them back: recording is a flag test into fixed tables.
#include "bench/render/core/RecordingDriverEngine.h"
#include "render/core/RwEngine.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/EffectStateManager.h"

#include <benchmark/benchmark.h>

namespace {

using namespace D3D9;

using DriverEngine = BenchSupport::RecordingDriverEngine;

// One effect's worth: eight render states, each set twice, then the restore.
// Items are the state-manager calls (sixteen sets and one restore).
void BM_RecordedRenderStatesAndRestore(benchmark::State& state) {
    DriverEngine engine;
    if (!engine.Started()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    QNRw::IEffectStateManager* manager = QNRw::CreateEffectStateManager(1);
    constexpr D3DRENDERSTATETYPE States[] = {D3DRS_ZENABLE,  D3DRS_ZWRITEENABLE, D3DRS_ALPHABLENDENABLE,
                                             D3DRS_SRCBLEND, D3DRS_DESTBLEND,    D3DRS_CULLMODE,
                                             D3DRS_FOGENABLE, D3DRS_LIGHTING};
    DWORD value = 0;
    for (auto _ : state) {
        manager->BeginStateSave();
        for (int round = 0; round < 2; ++round) {
            for (D3DRENDERSTATETYPE renderState : States)
                manager->SetRenderState(renderState, value & 1);
            ++value;
        }
        manager->RestoreStates();
    }
    manager->Release();
    state.SetItemsProcessed(state.iterations() * 17);
}
BENCHMARK(BM_RecordedRenderStatesAndRestore);

}  // namespace
