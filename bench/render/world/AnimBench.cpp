// Keyframe animation: a 60-bone hierarchy whose interpolator takes one step
// per frame before its matrices are updated (time per frame; allocations per
// frame once warm, 0), and the interpolation of 10,000 node keys (ns per key).
#include "RecordingEngine.h"
#include "support/AllocationCounter.h"
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMemory.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/world/PluginAttach.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/hanim/RpHAnimKeyBuilder.h"
#include "render/world/hanim/RtCompressedKey.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Bones = 60;
constexpr int Nodes = 10000;

// Attaching stops at the first part that fails, and that zero result is passed back to whoever
// runs the attach.
RwBool AttachAnimation() {
    return RwD3D9RasterPluginAttach() && RpWorldPluginAttach() && RtAnimInitialize() && RpHAnimPluginAttach() &&
           RtCompressedKeyFrameRegister();
}

// A quaternion holds half the turning angle, so degrees become radians by pi / 360 rather than pi
// / 180. For 40 degrees, half is 0.349, which gives z = 0.342 and w = 0.940.
RtQuat AboutZ(float degrees) {
    const float half = degrees * 3.14159265f / 360.0f;
    return RtQuat{{0, 0, std::sin(half)}, std::cos(half)};
}

// `nodes` nodes with nine keys each over four seconds, turning back and forth.
RpHAnimSourceNodes Swinging(int nodes) {
    RpHAnimSourceNodes keys(static_cast<size_t>(nodes));
    // Keys lie half a second apart, so k = 8 falls at 4.0, the duration both benches pass to the
    // builders. The angle cycles through -40, 0 and 40 degrees; adding n shifts the cycle, so
    // neighbouring nodes differ at the same time.
    for (int n = 0; n < nodes; ++n)
        for (int k = 0; k <= 8; ++k)
            keys[size_t(n)].push_back(
                {0.5f * float(k), AboutZ(float((k + n) % 3) * 40.0f - 40.0f), {0.0f, 0.1f * float(k % 2), 0.0f}});
    return keys;
}

void BM_HierarchyStepAndUpdate(benchmark::State& state) {
    RenderBench::CRecordingEngine engine(AttachAnimation);
    if (!engine.Started()) {
        state.SkipWithError("engine did not start");
        return;
    }
    // Two-bone chains side by side: pushes and pops all along.
    std::vector<int32_t> flags(Bones);
    std::vector<int32_t> ids(Bones);
    for (int i = 0; i < Bones; ++i) {
        // Flag 2 pushes the parent matrix and 1 pops it, so each even bone's push is matched by
        // the odd bone after it. Bones has to stay even, or the last push would have no pop.
        flags[size_t(i)] = i % 2 == 0 ? 2 : 1;
        ids[size_t(i)] = i;
    }
    RpHAnimHierarchy* hierarchy =
        RpHAnimHierarchyCreate(Bones, flags.data(), ids.data(), 0, RpHAnimStdInterpKeySize);
    RtAnimAnimation* animation = RpHAnimBuildStdAnimation(Swinging(Bones), 4.0f);
    RtAnimInterpolatorSetCurrentAnim(hierarchy->currentAnim, animation);
    // Read after the hierarchy and animation are built, so that their allocations stay out of the
    // per-frame figure.
    const uint64_t before = AllocationCount();
    for (auto _ : state) {
        // At 60 steps a second, 240 iterations cover the four seconds of keys.
        RtAnimInterpolatorAddAnimTime(hierarchy->currentAnim, 1.0f / 60.0f);
        RpHAnimHierarchyUpdateMatrices(hierarchy);
        benchmark::DoNotOptimize(hierarchy->pMatrixArray[Bones - 1].pos.y);
    }
    state.counters["allocations/frame"] =
        benchmark::Counter(double(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    RpHAnimHierarchyDestroy(hierarchy);
    RtAnimAnimationDestroy(animation);
}
BENCHMARK(BM_HierarchyStepAndUpdate)->Unit(benchmark::kMicrosecond);

void BM_InterpolateNodeKeys(benchmark::State& state) {
    RenderBench::CRecordingEngine engine(AttachAnimation);
    if (!engine.Started()) {
        state.SkipWithError("engine did not start");
        return;
    }
    // Argument 1 builds standard keys; the other registered argument, 2, builds compressed ones
    // from the same source nodes.
    RtAnimAnimation* animation = state.range(0) == 1 ? RpHAnimBuildStdAnimation(Swinging(Nodes), 4.0f)
                                                     : RpHAnimBuildCompressedAnimation(Swinging(Nodes), 4.0f);
    RtAnimInterpolator* interpolator = EngineAnimInterpolatorCreate(Nodes, RpHAnimStdInterpKeySize);
    RtAnimInterpolatorSetCurrentAnim(interpolator, animation);
    for (auto _ : state) {
        // With keys 0.5 seconds apart, a step of 0.3 often moves past a key, so the cost of
        // fetching new keys is measured along with the blending.
        RtAnimInterpolatorAddAnimTime(interpolator, 0.3f);
        benchmark::DoNotOptimize(RtAnimInterpolatorGetInterpFrame(interpolator, Nodes - 1));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * Nodes);
    // Rate and invert together give seconds per key: 1,000,000 keys in 0.05 seconds show as 50n.
    state.counters["ns/key"] = benchmark::Counter(double(state.iterations()) * Nodes,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    RwFree(interpolator);
    RtAnimAnimationDestroy(animation);
}
BENCHMARK(BM_InterpolateNodeKeys)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
