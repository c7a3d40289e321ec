// Pipelines: locking and unlocking a full pipeline of 64 nodes that pass
// clusters along, which runs the sort, the cluster passes and the layout.
#include "BenchEngine.h"

#include "render/core/RwPipeline.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

// Builds one straight chain of nodes, as long as a pipeline may be, and then locks and unlocks
// that same pipeline repeatedly. The first unlock happens outside the loop and shows that the
// chain is valid before anything is timed. The nodes are never executed here; only their
// definitions matter.
constexpr int32_t Nodes = RwPipelineMaxNodes;
constexpr int32_t Clusters = 6;

const std::array<RwClusterDefinition, Clusters> g_clusters = {{
    {"positions", 1}, {"normals", 2}, {"colours", 3}, {"uvs", 4}, {"indices", 5}, {"lights", 6}}};

RwBool Body(RwPipelineNode*, const RwPipelineExecParams*) {
    return 1;
}

// Node i needs cluster i % 6, makes cluster (i + 1) % 6 and ends cluster (i + 3) % 6 on its output.
struct ChainNode {
    RwClusterRef refs[3];
    uint32_t needs[3];
    uint32_t modes[3];
    RwOutputSpec output;
    RwNodeDefinition definition;

    // The three arrays run in parallel: entry 0 is the cluster needed, 1 the one made, 2 the one
    // ended. Node 0 makes cluster 1, node 1 needs it and node 4 ends it, so several lifetimes
    // overlap along the chain.
    void Make(int32_t i) {
        refs[0] = {&g_clusters[size_t(i % Clusters)], 0, 0};
        refs[1] = {&g_clusters[size_t((i + 1) % Clusters)], 1, 0};
        refs[2] = {&g_clusters[size_t((i + 3) % Clusters)], 0, 0};
        // Node 0 has no predecessor to supply its cluster, so a firm requirement could not be met
        // there.
        needs[0] = i == 0 ? RwClusterNeedOptional : RwClusterNeedRequired;
        needs[1] = RwClusterNeedNone;
        needs[2] = RwClusterNeedNone;
        modes[0] = RwClusterPassThrough;
        modes[1] = RwClusterValid;
        modes[2] = RwClusterInvalid;
        output = {0, modes, RwClusterPassThrough};
        definition = RwNodeDefinition{};
        definition.name = "chain";
        definition.body = Body;
        definition.numClusters = 3;
        // The definition points into this object, so a copied ChainNode would still refer to the
        // original's arrays.
        definition.clusters = refs;
        definition.requirements = needs;
        definition.numOutputs = i + 1 < Nodes ? 1 : 0;
        definition.outputs = &output;
        definition.privateDataSize = 16;
    }
};

void BM_PipelineLockAndUnlock64NodesWithClusters(benchmark::State& state) {
    RenderBench::StartedEngine engine(0);
    if (!engine.Started()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    // Static storage keeps those pointers valid across repeated calls of the benchmark; Make
    // rewrites the same values each time.
    static std::array<ChainNode, Nodes> nodes;
    RwPipeline* pipeline = RwPipelineCreate();
    RwPipelineLock(pipeline);
    for (int32_t i = 0; i < Nodes; ++i) {
        nodes[size_t(i)].Make(i);
        RwPipelineAddNodes(pipeline, nullptr, &nodes[size_t(i)].definition, nullptr);
        // Links the previous node's only output to this one.
        if (i > 0)
            pipeline->nodes[i - 1].outputs[0] = i;
    }
    if (!RwPipelineUnlock(pipeline)) {
        state.SkipWithError("the pipeline did not unlock");
        RwPipelineDestroy(pipeline);
        return;
    }
    for (auto _ : state) {
        RwPipelineLock(pipeline);
        benchmark::DoNotOptimize(RwPipelineUnlock(pipeline));
    }
    state.counters["slots"] = double(pipeline->numClusterSlots);
    state.counters["block_bytes"] = double(pipeline->nodeBlockSize);
    RwPipelineDestroy(pipeline);
}
BENCHMARK(BM_PipelineLockAndUnlock64NodesWithClusters)->Unit(benchmark::kMicrosecond);

}  // namespace
