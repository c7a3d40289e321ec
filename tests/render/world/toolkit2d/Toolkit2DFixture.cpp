/*
 * Turns immediate-mode drawing into data that tests can read. Two one-node pipelines stand in for
 * the engine's own: the transform node appends a batch, and the render node then fills in the
 * primitive type and indices of the newest batch, so a render has to follow its transform. A third
 * hook records render states. The records are file-wide because the callbacks receive no fixture,
 * and SetUp and TearDown empty them so that tests don't see each other's output.
 */
#include "Toolkit2DFixture.h"

#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwPipeline.h"
#include "render/world/toolkit2d/Rt2D.h"

#include <utility>

namespace Toolkit2DTest {

namespace {

std::vector<Batch> g_batches;
std::vector<StateSet> g_states;
bool g_failTransforms = false;

// Copies the vertices out, as the record has to outlive the caller's buffer. A batch without a
// matrix keeps the zero matrix it was created with.
RwBool RecordTransform(RwPipelineNode*, const RwPipelineExecParams* params) {
    if (g_failTransforms)
        return 0;
    const auto* batch = static_cast<const RwIm3DBatch*>(params->data);
    Batch recorded;
    recorded.vertices.assign(batch->vertices, batch->vertices + batch->numVertices);
    if (batch->render.matrix)
        recorded.matrix = *batch->render.matrix;
    // Position and colour bits are masked off, leaving the optional ones such as RwIm3DVertexUV
    // for tests to compare.
    recorded.flags = batch->render.flags & ~(RwIm3DVertexXYZ | RwIm3DVertexRGBA);
    g_batches.push_back(recorded);
    return 1;
}

// Fails when there is no transformed batch to complete, since back() on an empty vector is
// undefined. A second render of the same batch would overwrite the first.
RwBool RecordRender(RwPipelineNode*, const RwPipelineExecParams* params) {
    const auto* render = static_cast<const RwIm3DRenderBatch*>(params->data);
    if (g_batches.empty())
        return 0;
    g_batches.back().primitiveType = render->primitiveType;
    g_batches.back().indices.assign(render->indices, render->indices + render->numIndices);
    return 1;
}

RwBool RecordState(int32_t state, void* value) {
    g_states.push_back({state, reinterpret_cast<uintptr_t>(value)});
    return 1;
}

RwNodeDefinition g_transformNode{"Toolkit2DTestTransform", RecordTransform, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, 0, 0, 0};
RwNodeDefinition g_renderNode{"Toolkit2DTestRender", RecordRender, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, 0, 0, 0};

// The chain stops at the first step that fails, and the half-built pipeline is then destroyed, so
// the caller gets a usable pipeline or null.
RwPipeline* OneNode(RwNodeDefinition* definition) {
    RwPipeline* pipeline = RwPipelineCreate();
    if (pipeline && RwPipelineLock(pipeline) && RwPipelineAddNodes(pipeline, nullptr, definition, nullptr) &&
        RwPipelineUnlock(pipeline))
        return pipeline;
    RwPipelineDestroy(pipeline);
    return nullptr;
}

}  // namespace

void Toolkit2D::SetUp() {
    ASSERT_TRUE(engine.Start());
    g_batches.clear();
    g_states.clear();
    g_failTransforms = false;
    // Set after the engine starts, because it writes into the running instance's device table.
    g_rwEngineInstance->device.setRenderState = RecordState;
    m_transform = OneNode(&g_transformNode);
    m_render = OneNode(&g_renderNode);
    ASSERT_NE(m_transform, nullptr);
    ASSERT_NE(m_render, nullptr);
    RwImmediateSetTransformPipeline(m_transform);
    for (int32_t type = RwPrimTypeLineList; type <= RwPrimTypeTriFan; ++type)
        RwImmediateSetRenderPipeline(m_render, type);

    camera = RwCameraCreate();
    ASSERT_NE(camera, nullptr);
    RwCameraSetFrame(camera, RwFrameCreate());
    const RwV2d window{0.5f, 0.375f};
    RwCameraSetViewWindow(camera, &window);
    frameBuffer.width = 1024;
    frameBuffer.height = 768;
    camera->frameBuffer = &frameBuffer;
    // The toolkit opens last, on a camera that already has its frame, view window and frame
    // buffer.
    ASSERT_EQ(Rt2DOpen(camera), 1);
}

void Toolkit2D::TearDown() {
    Rt2DClose();
    // The engine lets go of the pipelines before they are destroyed, so it keeps no pointer to
    // them.
    if (RwImmediate3DBatch()) {
        RwImmediateSetTransformPipeline(nullptr);
        for (int32_t type = RwPrimTypeLineList; type <= RwPrimTypeTriFan; ++type)
            RwImmediateSetRenderPipeline(nullptr, type);
    }
    RwPipelineDestroy(m_transform);
    RwPipelineDestroy(m_render);
    if (camera) {
        // The frame is fetched while the camera still exists, and the borrowed frame buffer is
        // detached because it is a member of the fixture.
        RwFrame* frame = RwCameraGetFrame(camera);
        camera->frameBuffer = nullptr;
        RwCameraDestroy(camera);
        if (frame)
            RwFrameDestroy(frame);
    }
    g_batches.clear();
    g_states.clear();
}

std::vector<Batch> Toolkit2D::TakeBatches() {
    return std::exchange(g_batches, {});
}

std::vector<StateSet> Toolkit2D::TakeStates() {
    return std::exchange(g_states, {});
}

void Toolkit2D::FailTransforms(bool fail) {
    g_failTransforms = fail;
}

// The coordinates weight the rows right, up and at, and pos is added: with unit axes and pos (1,
// 0, 0), the point (2, 3, 0) becomes (3, 3, 0).
RwV3d Toolkit2D::Apply(const RwMatrix& m, float x, float y, float z) {
    return {x * m.right.x + y * m.up.x + z * m.at.x + m.pos.x, x * m.right.y + y * m.up.y + z * m.at.y + m.pos.y,
            x * m.right.z + y * m.up.z + z * m.at.z + m.pos.z};
}

}  // namespace Toolkit2DTest
