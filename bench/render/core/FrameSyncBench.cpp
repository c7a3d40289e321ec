// Synchronising dirty frames: 5,000 frames in hierarchies of 50 (a root with
// 49 children), 1 % of them edited before every synchronisation. The counter
// shows the world-matrix products per synchronisation: one per edited frame.
#include "BenchEngine.h"
#include "render/core/RwFrame.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int Frames = 5000;
constexpr int PerHierarchy = 50;
constexpr int EditedPerSync = Frames / 100;

int64_t g_products = 0;

void CountingMultiply(RwMatrix* out, const RwMatrix* a, const RwMatrix* b) {
    ++g_products;
    RwMatrixDefaultMultiply(out, a, b);
}

void BM_FrameSyncDirty(benchmark::State& state) {
    RenderBench::StartedEngine engine(0);
    std::vector<RwFrame*> frames(Frames);
    const RwV3d move = {1, 2, 3};
    const RwV3d axis = {0, 1, 0};
    for (int i = 0; i < Frames; ++i) {
        frames[i] = RwFrameCreate();
        RwFrameTranslate(frames[i], &move, RwCombineReplace);
        if (i % PerHierarchy != 0)
            RwFrameAddChild(frames[i - i % PerHierarchy], frames[i]);
    }
    // Roots keep a rotation so no product takes the identity short cut.
    for (int i = 0; i < Frames; i += PerHierarchy)
        RwFrameRotate(frames[i], &axis, 10.0f, RwCombinePreConcat);
    RwFrameSyncDirty();
    RwMatrixSetMultiplyRoutine(CountingMultiply);
    g_products = 0;
    int64_t step = 0;
    for (auto _ : state) {
        for (int i = 0; i < EditedPerSync; ++i) {
            // A stride prime to the count: distinct frames within a sync.
            const int picked = int(step++ * 101 % Frames);
            // Leaves only, so one edit costs one product.
            const int frame = picked % PerHierarchy == 0 ? picked + 1 : picked;
            RwFrameTranslate(frames[frame], &move, RwCombinePostConcat);
        }
        RwFrameSyncDirty();
    }
    state.counters["products/sync"] =
        benchmark::Counter(double(g_products) / double(state.iterations()));
    RwMatrixSetMultiplyRoutine(nullptr);
    for (int i = 0; i < Frames; i += PerHierarchy)
        RwFrameDestroyHierarchy(frames[i]);
}
BENCHMARK(BM_FrameSyncDirty)->Unit(benchmark::kMicrosecond);

}  // namespace
