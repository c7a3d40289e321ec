// Point transforms: 1,000,000 points through each routine set, with the
// matrix aligned to 16 bytes as the engine's free lists place it.
#include "BenchEngine.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwSSETransforms.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int32_t Points = 1000000;

// The position in this table is the benchmark's argument: 0 runs the default routines, 1 the SSE
// ones, 2 the SSE2 ones. A new row needs an Arg of its own below.
const RwVectorRoutines Sets[] = {
    {RwVectorDefaultTransformPoint, RwVectorDefaultTransformPoints, RwVectorDefaultTransformVector,
     RwVectorDefaultTransformVectors},
    {RwSSETransformPoint, RwSSETransformPoints, RwSSETransformVector, RwSSETransformVectors},
    {RwSSE2TransformPoint, RwSSE2TransformPoints, RwSSE2TransformVector, RwSSE2TransformVectors},
};

void BM_TransformPoints(benchmark::State& state) {
    RenderBench::StartedEngine engine(0);
    const RwVectorRoutines& set = Sets[state.range(0)];
    alignas(16) RwMatrix matrix;
    RwMatrixSetIdentity(&matrix);
    const RwV3d axis = {1, 2, 3};
    const RwV3d move = {10, 20, 30};
    // Replace discards the identity and PostConcat adds the move after the rotation, so the
    // translation stays (10, 20, 30), unrotated.
    RwMatrixRotate(&matrix, &axis, 30.0f, RwCombineReplace);
    RwMatrixTranslate(&matrix, &move, RwCombinePostConcat);
    std::vector<RwV3d> in(Points), out(Points);
    // The remainders keep the coordinates small but varied: point 100 is (3, 11, 17).
    for (int32_t i = 0; i < Points; ++i)
        in[i] = {float(i % 97), float(i % 89), float(i % 83)};
    for (auto _ : state) {
        set.points(out.data(), in.data(), Points, &matrix);
        // Marks the output as used, so the compiler can't drop the transform.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Points);
}
BENCHMARK(BM_TransformPoints)->ArgName("set")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
