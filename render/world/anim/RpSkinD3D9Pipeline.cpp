/*
 * Builds, hands out and destroys the pipeline that draws skinned atomics. Its one node is
 * described by g_node, whose callbacks initialise and run the skin renderer.
 * RpSkinD3D9CreatePipelines fills slot 0 of g_pipelines, which RpSkinD3D9GetPipeline returns until
 * RpSkinD3D9DestroyPipelines empties it.
 */
#include "render/world/anim/RpSkinD3D9Pipeline.h"

#include "render/core/RwPipeline.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/anim/RpSkinD3D9.h"

namespace {

constexpr int32_t PipelineSlots = 4;

RwNodeDefinition g_node = {"nodeD3D9SkinAtomicAllInOne.csl",
                           RpSkinD3D9NodeBody,
                           nullptr,
                           nullptr,
                           RpSkinD3D9NodeInit,
                           nullptr,
                           nullptr,
                           nullptr,
                           0,
                           nullptr,
                           nullptr,
                           0,
                           nullptr,
                           sizeof(RpSkinD3D9NodeData),
                           0,
                           0};

RwPipeline* g_pipelines[PipelineSlots] = {};

RwPipeline* BuildPipeline() {
    RwPipeline* pipeline = RwPipelineCreate();
    if (!pipeline)
        return nullptr;
    pipeline->pluginId = RpSkinPluginId;
    pipeline->reserved = RpSkinPipelineData;
    // The three steps run in order and stop at the first failure; the half-built pipeline is then
    // destroyed, so callers get a finished one or null.
    if (!RwPipelineLock(pipeline) || !RwPipelineAddNodes(pipeline, nullptr, &g_node, nullptr) ||
        !RwPipelineUnlock(pipeline)) {
        RwPipelineDestroy(pipeline);
        return nullptr;
    }
    return pipeline;
}

}  // namespace

RwBool RpSkinD3D9CreatePipelines(uint32_t typeFlags) {
    if (!(typeFlags & 1))
        return 1;
    // Capabilities come first because RpSkinD3D9NodeInit picks its shader callbacks from them.
    RpSkinD3D9ReadCaps();
    g_pipelines[0] = BuildPipeline();
    return g_pipelines[0] != nullptr;
}

void RpSkinD3D9DestroyPipelines() {
    for (RwPipeline*& pipeline : g_pipelines) {
        if (pipeline)
            RwPipelineDestroy(pipeline);
        // Clearing the slot makes a second call harmless.
        pipeline = nullptr;
    }
}

RwPipeline* RpSkinD3D9GetPipeline(int32_t) {
    return g_pipelines[0];
}
