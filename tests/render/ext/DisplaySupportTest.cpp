/*
 * Exercises the display helpers in two ways. Welding, index reordering, the colour field table and
 * the vertex access run on plain arrays and structures without an engine. Cameras, the all-in-one
 * pipeline, the shared view-projection product and indexed drawing run on an engine whose device
 * records its calls, so the checks can read the call log and the bound state. Reordered indices
 * are compared by the triangles they draw, since the order of vertices and faces is free.
 */
#include "RecordingEngine.h"

#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "platform/devices/d3d9/D3D9.h"
#include "platform/devices/d3dx9/D3DX9.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9AtomicAllInOne.h"
#include "render/core/d3d9/RwD3D9Camera.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/DisplaySupport.h"
#include "render/ext/DynamicIB16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using RenderExtTest::RecordingEngine;

// Vertices are equal when their keys are.
bool SameKey(void* context, uint32_t first, uint32_t second) {
    // The context is the address of the key vector that the caller handed to the welding function,
    // passed through untouched.
    const auto& keys = *static_cast<const std::vector<int>*>(context);
    return keys[first] == keys[second];
}

// Keys stand for vertices, map is the expected result for each vertex and count the number of
// distinct ones. Keys 7 8 7 8 give map 0 1 0 1 and count 2: the third and fourth vertex fall back
// on the first two.
struct WeldCase {
    const char* name;
    std::vector<int> keys;
    std::vector<uint32_t> map;
    uint32_t count;
};

class Welding : public testing::TestWithParam<WeldCase> {};

TEST_P(Welding, MapsEachVertexToItsFirstEqualRepresentative) {
    // A copy, because the context parameter takes a pointer to data that is not const.
    WeldCase c = GetParam();
    // Prefilled with 99, which no case expects, so an entry that was never written fails the
    // comparison.
    std::vector<uint32_t> map(c.keys.size(), 99);
    EXPECT_EQ(QNRw::WeldVertices(&c.keys, uint32_t(c.keys.size()), SameKey, map.data()), c.count);
    EXPECT_EQ(map, c.map);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Welding,
    testing::Values(WeldCase{"LaterVerticesRepeatEarlierOnes", {7, 8, 7, 8}, {0, 1, 0, 1}, 2},
                    WeldCase{"OnlyTheLastRepeats", {1, 2, 3, 3}, {0, 1, 2, 2}, 3},
                    WeldCase{"AllEqual", {5, 5, 5}, {0, 0, 0}, 1},
                    WeldCase{"None", {}, {}, 0}),
    [](const testing::TestParamInfo<WeldCase>& info) { return std::string(info.param.name); });

// Two triangles of a quad, each with vertices of its own: 0 1 2 and 3 4 5,
// where 3 repeats 2 and 4 repeats 1. Faces are four words, the last unused.
const std::vector<uint16_t> kFaces = {0, 1, 2, 77, 3, 4, 5, 77};
// Six vertices but only the four keys 10 to 13, hence the count of 4 and the two unused positions
// expected after welding.
const std::vector<int> kKeys = {10, 11, 12, 12, 11, 13};

// The triangles as sets of vertex keys, in any order.
std::vector<std::array<int, 3>> Triangles(const uint16_t* indices, uint32_t faces,
                                          const std::function<int(uint16_t)>& key) {
    // Only the list of triangles is sorted. The three corners of each stay in their order, so a
    // flipped or rotated triangle would count as different.
    std::vector<std::array<int, 3>> out;
    for (uint32_t f = 0; f < faces; ++f)
        out.push_back({key(indices[f * 3]), key(indices[f * 3 + 1]), key(indices[f * 3 + 2])});
    std::sort(out.begin(), out.end());
    return out;
}

TEST(MeshIndices, WeldedAndReorderedIndicesDrawTheSameTriangles) {
    std::vector<int> keys = kKeys;
    std::vector<uint16_t> indices(6);
    std::vector<uint32_t> remap(6);
    // The input has four words to a face, the output three. The fourth word, 77, is no valid
    // vertex among six, so reading it as an index would spoil the result.
    EXPECT_EQ(QNRw::OptimizeMeshIndices(&keys, SameKey, kFaces.data(), 2, 6, indices.data(), remap.data()), 4u);
    // Each new position names an old vertex; the welded-away ones are unused.
    EXPECT_EQ(std::count(remap.begin(), remap.end(), 0xFFFFFFFFu), 2);
    for (uint16_t index : indices)
        EXPECT_LT(index, 4u) << "the used vertices come first";
    // The faces of kFaces without their fourth word, in the packed form that Triangles reads.
    const std::vector<uint16_t> packed = {0, 1, 2, 3, 4, 5};
    // A new index leads through remap to an old vertex and from there to its key, so both sides
    // are compared in keys and the new numbering drops out.
    EXPECT_EQ(Triangles(indices.data(), 2, [&](uint16_t i) { return keys[remap[i]]; }),
              Triangles(packed.data(), 2, [&](uint16_t i) { return keys[i]; }));
}

TEST(MeshIndices, WithoutWeldingEveryVertexCountsAndNoFacesGiveZero) {
    std::vector<uint16_t> indices(6);
    std::vector<uint32_t> remap(6);
    // A null context turns welding off even though a comparison is passed, so the vertices with
    // equal keys stay apart and all six count.
    EXPECT_EQ(QNRw::OptimizeMeshIndices(nullptr, SameKey, kFaces.data(), 2, 6, indices.data(), remap.data()), 6u);
    // Sorted, the remap must be 0 to 5: each old vertex is named exactly once, whatever order was
    // chosen.
    std::vector<uint32_t> sorted = remap;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    const std::vector<int> keys = kKeys;
    EXPECT_EQ(Triangles(indices.data(), 2, [&](uint16_t i) { return keys[remap[i]]; }),
              Triangles(std::vector<uint16_t>{0, 1, 2, 3, 4, 5}.data(), 2, [&](uint16_t i) { return keys[i]; }));
    // With no faces there is nothing to use, so the count is 0 although six vertices are given.
    EXPECT_EQ(QNRw::OptimizeMeshIndices(nullptr, nullptr, kFaces.data(), 0, 6, indices.data(), remap.data()), 0u);
}

TEST(ColourFields, DescribeFourUnsignedBytes) {
    const QN::CFieldInfo* rows = QNRw::GetColorRGBAFieldInfo();
    const char* names[] = {"R", "G", "B", "A"};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].Kind(), 2);
        EXPECT_STREQ(rows[i].name, names[i]);
        // Each channel is one byte, so the offset equals the row number and the rows cover the
        // four bytes without a gap.
        EXPECT_EQ(rows[i].offset, i);
        EXPECT_EQ(rows[i].size, 1u);
        EXPECT_EQ(rows[i].typeHandler, &QN::UCharFieldHandler);
    }
    // A row of kind 0 without a name follows the last channel and ends the table, so a reader
    // needs no count.
    EXPECT_EQ(rows[4].Kind(), 0);
    EXPECT_EQ(rows[4].name, nullptr);
}

TEST(GeometryVertices, AreTheFirstMorphTargetsPositions) {
    EXPECT_EQ(QNRw::GetGeometryVertices(nullptr), nullptr);
    RwV3d positions[3] = {};
    RpMorphTarget target{};
    target.verts = positions;
    RpGeometry geometry{};
    // Zeroed, the geometry has no morph target and no array of them, so the count has to be looked
    // at before the array is used.
    EXPECT_EQ(QNRw::GetGeometryVertices(&geometry), nullptr);
    geometry.numMorphTargets = 1;
    geometry.morphTarget = &target;
    EXPECT_EQ(QNRw::GetGeometryVertices(&geometry), positions);
}

TEST_F(RecordingEngine, CamerasComeWithTheirFrameAndDepthRaster) {
    RwCamera* camera = QNRw::CreateCameraWithRaster(32);
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(RwCameraGetFrame(camera), nullptr);
    ASSERT_NE(camera->zBuffer, nullptr);
    EXPECT_EQ(camera->zBuffer->width, 32);
    EXPECT_EQ(camera->zBuffer->height, 32);
    EXPECT_EQ(camera->zBuffer->type, rwRASTERTYPEZBUFFER);
    QNRw::DestroyCameraWithRaster(camera);

    RwCamera* plain = QNRw::CreateCameraWithFrame();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->zBuffer, nullptr);
    RwFrame* frame = RwCameraGetFrame(plain);
    // The frame is detached first, since the next call destroys the camera alone and the frame is
    // still needed for its own destruction. That call also sets the caller's pointer to null.
    RwCameraSetFrame(plain, nullptr);
    QNRw::DestroyCameraPointer(plain);
    EXPECT_EQ(plain, nullptr);
    RwFrameDestroy(frame);
    // Both destroy functions accept null, so callers may clean up after a failed creation.
    QNRw::DestroyCameraWithFrame(nullptr);
    QNRw::DestroyCameraWithRaster(nullptr);
}

TEST_F(RecordingEngine, TheAllInOnePipelineHoldsItsNode) {
    RwPipeline* pipeline = QNRw::CreateAllInOneAtomicPipeline();
    ASSERT_NE(pipeline, nullptr);
    RwPipelineNode* node = QNRw::FindAllInOneAtomicNode(pipeline);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->definition, RwD3D9GetAtomicAllInOneNode());
    EXPECT_EQ(QNRw::FindAllInOneAtomicNode(nullptr), nullptr);
    RwPipelineDestroy(pipeline);
}

TEST_F(RecordingEngine, TheViewProjectionProductIsComputedOnceBetweenCameraUpdates) {
    RwCamera* camera = QNRw::CreateCameraWithFrame();
    ASSERT_NE(camera, nullptr);
    camera->frameBuffer = RwRasterCreate(64, 48, 0, rwRASTERTYPECAMERA);
    ASSERT_TRUE(RwD3D9BeginScene());
    ASSERT_NE(RwCameraBeginUpdate(camera), nullptr);
    EXPECT_EQ(RwD3D9GetViewProjection(), nullptr) << "a camera update clears the shared product";
    const D3D9::D3DMATRIX* product = QNRw::GetViewProjectionMatrix();
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(RwD3D9GetViewProjection(), product);
    D3DX9::D3DXMATRIX expected;
    // View comes first and projection second, as row vectors are multiplied from the left; the
    // other order would give a different matrix.
    D3DX9::D3DXMatrixMultiply(&expected, static_cast<const D3DX9::D3DXMATRIX*>(RwD3D9GetViewMatrix()),
                              static_cast<const D3DX9::D3DXMATRIX*>(RwD3D9GetProjectionMatrix()));
    // Compared byte for byte with no tolerance, because both products come from the same inputs.
    EXPECT_EQ(std::memcmp(product, &expected, sizeof expected), 0);

    // While a product is shared, readers get it as it is: nothing is computed again.
    D3D9::D3DMATRIX shared{};
    // A zero matrix that no camera would produce is put in as the shared product. Getting its own
    // address back shows that the helper did not compute anything.
    RwD3D9SetViewProjection(&shared);
    EXPECT_EQ(QNRw::GetViewProjectionMatrix(), &shared);
    RwCameraEndUpdate(camera);
    ASSERT_NE(RwCameraBeginUpdate(camera), nullptr);
    // The new update cleared the shared pointer, so the local matrix is no longer in use and the
    // helper answers from the same storage as the first time.
    EXPECT_EQ(QNRw::GetViewProjectionMatrix(), product);
    RwCameraEndUpdate(camera);
    // The test created this raster itself, and the last call is given only the camera and its
    // frame to take down.
    RwRasterDestroy(camera->frameBuffer);
    QNRw::DestroyCameraWithFrame(camera);
}

TEST_F(RecordingEngine, IndexedTrianglesDrawFromTheDynamicIndexBuffer) {
    // Room for 12 indices, exactly two draws of six, so both fit without starting over.
    QNRw::IDynamicIB16Ex* indexBuffer = QNRw::CreateDynamicIB16(12);
    D3D9::IDirect3DVertexBuffer9* vertices = nullptr;
    ASSERT_EQ(Device().CreateVertexBuffer(4 * 20, 0, 0x102, D3D9::D3DPOOL_MANAGED, &vertices, nullptr), D3D9::D3D_OK);
    QNRw::SIndexedTriangles triangles;
    triangles.indexBuffer = indexBuffer;
    triangles.indices = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(RwD3D9BeginScene());
    RwD3D9SetFVFCached(0x102);
    // Cleared after the set-up, so the log holds only what the two draws caused.
    Device().Log().Clear();
    QNRw::DrawIndexedTriangles(triangles, 4, vertices, 0, 20);
    QNRw::DrawIndexedTriangles(triangles, 4, vertices, 0, 20);
    std::vector<D3D9::CallEntry> draws;
    for (const D3D9::CallEntry& entry : Device().Log().Entries())
        if (entry.call == D3D9::Call::DrawIndexedPrimitive)
            draws.push_back(entry);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].result, D3D9::D3D_OK);
    EXPECT_EQ(draws[1].result, D3D9::D3D_OK);
    EXPECT_EQ(draws[0].args[0], uint32_t(D3D9::D3DPT_TRIANGLELIST));
    // The four vertices passed in, followed by two triangles from six indices.
    EXPECT_EQ(draws[0].args[2], 4u);
    EXPECT_EQ(draws[0].args[3], 2u);
    EXPECT_EQ(static_cast<QNRw::CDynamicIB16*>(indexBuffer)->NextFree(), 12u) << "each draw took six indices";
    EXPECT_NE(Device().State().indices, nullptr);

    // Without a triangle, or without its device buffer to lock, nothing is drawn.
    Device().Log().Clear();
    QNRw::DrawIndexedTriangles(QNRw::SIndexedTriangles{indexBuffer, {}}, 4, vertices, 0, 20);
    // Losing the device frees the index buffer, so the next draw has nothing to lock and must give
    // up before it reaches the device.
    indexBuffer->OnDeviceLost();
    QNRw::DrawIndexedTriangles(triangles, 4, vertices, 0, 20);
    EXPECT_EQ(Device().Log().CountOf(D3D9::Call::DrawIndexedPrimitive), 0u);
    // The stream cache still names the vertex buffer, so it is unbound before the last reference
    // goes.
    RwD3D9SetStreamSourceCached(0, nullptr, 0, 0);
    vertices->Release();
    indexBuffer->Release();
}

}  // namespace
