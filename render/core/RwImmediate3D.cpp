/*
 * Draws caller-supplied vertices through two stages of pipelines held in an engine plugin block.
 * RwImmediate3DTransform fills the one shared batch and runs the transform pipeline over it, each
 * indexed call then adds its indices and runs the render pipeline of its primitive type, and
 * RwImmediate3DEnd clears the batch. A non-null vertex pointer marks the batch as active, and
 * drawing without it raises an error. The open count guards access to the block, which is usable
 * only while the module is open. Callers may replace either kind of pipeline; the defaults stay
 * stored for restoring.
 */
#include "render/core/RwImmediate3D.h"

#include "render/core/RwCoreModules.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwPipeline.h"
#include "render/core/d3d9/RwD3D9Im3D.h"

namespace {

constexpr int32_t kRenderTypes = 6;
constexpr int32_t kMaxVertices = 65535;

// Module data, in this order; the render pipelines by type 3, 5, 4, 1, 2, 6.
struct ImmediateGlobals {
    RwPipeline* transformPipeline;
    RwPipeline* renderPipelines[kRenderTypes];
    RwPipeline* defaultTransformPipeline;
    RwPipeline* defaultRenderPipelines[kRenderTypes];
    RwIm3DBatch batch;
};

int32_t g_offset = -1;
int32_t g_openCount = 0;

ImmediateGlobals* ImmediateState() {
    return static_cast<ImmediateGlobals*>(RwEnginePluginBlock(g_offset));
}

// The render-pipeline slot of a primitive type 1-6, or -1.
int32_t SlotOf(int32_t primitiveType) {
    // Read by type, this gives types 3, 5, 4, 1, 2, 6 the slots 0 to 5 in turn, the order noted at
    // ImmediateGlobals; the two must change together. Entry 0 is a filler, as types start at 1.
    static constexpr int32_t slots[] = {-1, 3, 4, 0, 2, 1, 5};
    return primitiveType >= 1 && primitiveType <= 6 ? slots[primitiveType] : -1;
}

// A pipeline of one node of `definition`, owned by the immediate-mode module.
RwPipeline* OneNodePipeline(RwNodeDefinition* definition) {
    RwPipeline* pipeline = RwPipelineCreate();
    if (!pipeline)
        return nullptr;
    pipeline->pluginId = RwPluginIdEngineCore;
    // Nodes are added between lock and unlock. Failure at any of the three steps destroys the
    // half-built pipeline, so the caller gets a finished one or null.
    if (!RwPipelineLock(pipeline) || !RwPipelineAddNodes(pipeline, nullptr, definition, nullptr) ||
        !RwPipelineUnlock(pipeline)) {
        RwPipelineDestroy(pipeline);
        return nullptr;
    }
    return pipeline;
}

void* ImmediateModuleOpen(void* instance, int32_t offset, int32_t) {
    // The offset must be set first because ImmediateState uses it; a failed open takes the count
    // back below.
    g_offset = offset;
    ++g_openCount;
    ImmediateGlobals* globals = ImmediateState();
    *globals = ImmediateGlobals{};
    globals->defaultTransformPipeline = OneNodePipeline(RwD3D9GetIm3DInstanceNode());
    if (globals->defaultTransformPipeline) {
        globals->transformPipeline = globals->defaultTransformPipeline;
        if (RwPipeline* render = OneNodePipeline(RwD3D9GetIm3DSubmitNode())) {
            // One render pipeline serves all six types, so each slot holds the same pointer and
            // closing must destroy it just once.
            for (int32_t type = RwPrimTypeLineList; type <= RwPrimTypeTriFan; ++type) {
                globals->defaultRenderPipelines[SlotOf(type)] = render;
                globals->renderPipelines[SlotOf(type)] = render;
            }
            if (RwD3D9Im3DOpen())
                return instance;
            // Undone in reverse order: back end, render pipeline, transform pipeline, then a
            // cleared block so that no slot points to a destroyed pipeline.
            RwD3D9Im3DClose();
            RwPipelineDestroy(render);
        }
        RwPipelineDestroy(globals->defaultTransformPipeline);
    }
    *globals = ImmediateGlobals{};
    --g_openCount;
    return nullptr;
}

void* ImmediateModuleClose(void* instance, int32_t, int32_t) {
    ImmediateGlobals* globals = ImmediateState();
    RwD3D9Im3DClose();
    // The back end forgets the batch, which lives in this block.
    const RwPipelineExecParams none{nullptr, nullptr};
    RwD3D9Im3DInstanceNodeBody(nullptr, &none);
    RwPipeline* render = globals->defaultRenderPipelines[SlotOf(RwPrimTypeTriList)];
    for (int32_t type = RwPrimTypeLineList; type <= RwPrimTypeTriFan; ++type) {
        // Pipelines set by callers are dropped from the slots here, not destroyed; only the
        // module's own defaults are freed.
        globals->renderPipelines[SlotOf(type)] = render;
        globals->defaultRenderPipelines[SlotOf(type)] = nullptr;
    }
    RwPipelineDestroy(render);
    for (RwPipeline*& pipeline : globals->renderPipelines)
        pipeline = nullptr;
    globals->transformPipeline = globals->defaultTransformPipeline;
    RwPipelineDestroy(globals->defaultTransformPipeline);
    globals->defaultTransformPipeline = nullptr;
    globals->transformPipeline = nullptr;
    globals->batch = RwIm3DBatch{};
    --g_openCount;
    return instance;
}

bool Open() {
    if (g_openCount > 0)
        return true;
    RwErrorRaise(RwPluginIdEngineCore, RwErrNotStarted, "immediate mode");
    return false;
}

}  // namespace

void* RwImmediate3DTransform(RwIm3DVertex* vertices, int32_t numVertices, const RwMatrix* matrix, uint32_t flags) {
    if (!Open())
        return nullptr;
    // The count is kept in 16 bits: 65536 would read as an empty batch.
    if (numVertices < 0 || numVertices > kMaxVertices) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrIm3DTooManyVertices, "%d vertices", numVertices);
        return nullptr;
    }
    ImmediateGlobals* globals = ImmediateState();
    RwIm3DBatch& batch = globals->batch;
    batch.numVertices = uint16_t(numVertices);
    // The batch keeps pointers to the vertices and matrix, not copies, and a new call overwrites
    // it without needing an End in between.
    batch.vertices = vertices;
    batch.stride = sizeof(RwIm3DVertex);
    batch.render.matrix = matrix;
    batch.render.flags = flags | RwIm3DVertexXYZ | RwIm3DVertexRGBA;
    if (!RwPipelineExecute(globals->transformPipeline, &batch, 1))
        return nullptr;
    return vertices;
}

RwBool RwImmediate3DRenderIndexedPrimitive(int32_t primitiveType, const uint16_t* indices, int32_t numIndices) {
    if (!Open())
        return 0;
    ImmediateGlobals* globals = ImmediateState();
    RwIm3DRenderBatch& render = globals->batch.render;
    if (!globals->batch.vertices) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrIm3DNotActive, "RwImmediate3DRenderIndexedPrimitive");
        return 0;
    }
    render.indices = indices;
    render.primitiveType = primitiveType;
    render.numIndices = numIndices;
    const int32_t slot = SlotOf(primitiveType);
    render.pipeline = slot >= 0 ? globals->renderPipelines[slot] : nullptr;
    // Leftover indices of an incomplete line or triangle are dropped: 7 line-list indices become
    // 6, and 8 triangle-list indices become 6. The other types keep their count.
    if (primitiveType == RwPrimTypeLineList)
        render.numIndices &= ~1;
    else if (primitiveType == RwPrimTypeTriList)
        render.numIndices -= render.numIndices % 3;
    if (primitiveType < RwPrimTypeLineList || primitiveType > RwPrimTypeTriFan) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrPrimitiveType, "type %d", primitiveType);
        return 0;
    }
    return RwPipelineExecute(render.pipeline, &render, 0) ? 1 : 0;
}

RwBool RwImmediate3DEnd() {
    // Ending with no active batch answers 0 but raises no error, unlike drawing without one.
    if (g_openCount <= 0 || !ImmediateState()->batch.vertices)
        return 0;
    ImmediateState()->batch = RwIm3DBatch{};
    return 1;
}

RwPipeline* RwImmediateSetTransformPipeline(RwPipeline* pipeline) {
    if (!Open())
        return nullptr;
    ImmediateGlobals* globals = ImmediateState();
    // Null restores the default; the answer is the pipeline now in use, not the previous one.
    globals->transformPipeline = pipeline ? pipeline : globals->defaultTransformPipeline;
    return globals->transformPipeline;
}

RwPipeline* RwImmediateGetTransformPipeline() {
    return g_openCount > 0 ? ImmediateState()->transformPipeline : nullptr;
}

RwPipeline* RwImmediateSetRenderPipeline(RwPipeline* pipeline, int32_t primitiveType) {
    if (!Open())
        return nullptr;
    const int32_t slot = SlotOf(primitiveType);
    if (slot < 0) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrPrimitiveType, "type %d", primitiveType);
        return nullptr;
    }
    ImmediateGlobals* globals = ImmediateState();
    globals->renderPipelines[slot] = pipeline ? pipeline : globals->defaultRenderPipelines[slot];
    return globals->renderPipelines[slot];
}

RwPipeline* RwImmediateGetRenderPipeline(int32_t primitiveType) {
    const int32_t slot = SlotOf(primitiveType);
    return g_openCount > 0 && slot >= 0 ? ImmediateState()->renderPipelines[slot] : nullptr;
}

RwIm3DBatch* RwImmediate3DBatch() {
    // Points to the live batch, not a copy, and is non-null even when no vertices are set.
    return g_openCount > 0 ? &ImmediateState()->batch : nullptr;
}

bool RwImmediatePluginAttach() {
    // A negative offset means the registration failed; the open callback later stores the offset
    // it is handed.
    g_offset = RwEngineRegisterPlugin(sizeof(ImmediateGlobals), RwPluginIdImmediate, ImmediateModuleOpen,
                                      ImmediateModuleClose);
    return g_offset >= 0;
}

int32_t RwImmediateModuleOpenCount() {
    return g_openCount;
}
