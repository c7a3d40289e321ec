// Stroking: the strips a path becomes, their vertices, colours, texture
// coordinates and render states, the batches of at most 254 vertices, and
// the strokes that draw nothing.
#include "Toolkit2DFixture.h"

#include "render/core/RwTexture.h"
#include "render/world/toolkit2d/Rt2DBrush.h"
#include "render/world/toolkit2d/Rt2DDevice.h"
#include "render/world/toolkit2d/Rt2DPath.h"

#include <cmath>
#include <cstring>

namespace {

using Toolkit2DTest::Batch;
using Toolkit2DTest::StateSet;
using Toolkit2DTest::Toolkit2D;

// The tests pack these as alpha, red, green, blue from the top byte down, so C1 shows up in a
// vertex as 0xFFFF0000 and C3 as 0xFF0000FF.
const RwRGBA C0{0, 0, 0, 255};
const RwRGBA C1{255, 0, 0, 255};
const RwRGBA C2{0, 255, 0, 255};
const RwRGBA C3{0, 0, 255, 255};

class Stroke2D : public Toolkit2D {
protected:
    // The base class starts the engine and opens the toolkit first, and the path and brush are
    // made on top of that.
    void SetUp() override {
        Toolkit2D::SetUp();
        ASSERT_NE(path = Rt2DPathCreate(), nullptr);
        ASSERT_NE(brush = Rt2DBrushCreate(), nullptr);
    }
    // Runs in the reverse order of SetUp, so the path and brush are gone before the base closes
    // the toolkit and destroys the camera.
    void TearDown() override {
        Rt2DPathDestroy(path);
        Rt2DBrushDestroy(brush);
        Toolkit2D::TearDown();
    }
    // Checks the position alone. A division by a zero length would show up here as a NaN or an
    // infinity, which exact comparisons elsewhere would report less plainly.
    static bool Finite(const RwIm3DVertex& v) {
        return std::isfinite(v.objVertex.x) && std::isfinite(v.objVertex.y) && std::isfinite(v.objVertex.z);
    }

    Rt2DPath* path = nullptr;
    Rt2DBrush* brush = nullptr;
};

// A node gives two vertices, one a side, so a full batch of 254 holds 127 nodes. The second strip
// has to start again at node 126 to leave no gap, which gives it nodes 126 to 199: 74 nodes and
// 148 vertices.
TEST_F(Stroke2D, TwoHundredNodesDrawAsTwoStripsThatShareANode) {
    Rt2DPathMoveto(path, 0, 0);
    for (int i = 1; i < 200; ++i)
        Rt2DPathLineto(path, float(i) * 0.01f, 0);
    ASSERT_EQ(Rt2DPathStroke(path, brush), path);
    const std::vector<Batch> batches = TakeBatches();
    ASSERT_EQ(batches.size(), 2u);
    ASSERT_EQ(batches[0].vertices.size(), 254u) << "nodes 0 to 126";
    ASSERT_EQ(batches[1].vertices.size(), 148u) << "nodes 126 to 199";
    for (const Batch& batch : batches) {
        EXPECT_EQ(batch.primitiveType, RwPrimTypeTriStrip);
        ASSERT_EQ(batch.indices.size(), batch.vertices.size());
        for (size_t i = 0; i < batch.indices.size(); ++i)
            EXPECT_EQ(batch.indices[i], i);
        // The recorder masks out the position and colour bits, so 0 here means that a brush
        // without a texture asks for no texture coordinates.
        EXPECT_EQ(batch.flags, 0u);
        EXPECT_EQ(std::memcmp(&batch.matrix, Rt2DDeviceGetTransform(), sizeof(RwMatrix)), 0);
    }
    // Vertices 252 and 253 are the two sides of node 126 and come back as vertices 0 and 1 of the
    // next strip. They are compared exactly, since even a rounding difference would open a seam.
    EXPECT_EQ(batches[1].vertices[0].objVertex.x, batches[0].vertices[252].objVertex.x);
    EXPECT_EQ(batches[1].vertices[1].objVertex.y, batches[0].vertices[253].objVertex.y);
    // The path runs along x, so its normal has no x part and the vertices keep the x of their
    // node: 126 * 0.01 = 1.26 at the start and 199 * 0.01 = 1.99 at the end.
    EXPECT_FLOAT_EQ(batches[1].vertices[0].objVertex.x, 1.26f);
    EXPECT_FLOAT_EQ(batches[1].vertices[147].objVertex.x, 1.99f);
}

TEST_F(Stroke2D, SidesLieHalfAWidthAlongTheNormalAtTheLayerDepth) {
    // With travel along +x the normal is +y, so a half width of 0.25 puts the sides at y = 0.25
    // and y = -0.25.
    brush->halfWidth = 0.25f;
    ASSERT_EQ(Rt2DDeviceSetLayerDepth(2.0f), 1);
    Rt2DBrushSetRGBA(brush, &C0, &C1, &C2, &C3);
    Rt2DPathMoveto(path, 0, 0);
    Rt2DPathLineto(path, 1, 0);
    Rt2DPathLineto(path, 2, 0);
    ASSERT_EQ(Rt2DPathStroke(path, brush), path);
    const std::vector<Batch> batches = TakeBatches();
    ASSERT_EQ(batches.size(), 1u);
    const std::vector<RwIm3DVertex>& v = batches[0].vertices;
    ASSERT_EQ(v.size(), 6u);
    // Side A, left of the travel, is up; side B down.
    EXPECT_NEAR(v[0].objVertex.y, 0.25f, 1e-3f);
    EXPECT_NEAR(v[1].objVertex.y, -0.25f, 1e-3f);
    EXPECT_EQ(v[0].objVertex.x, 0.0f);
    EXPECT_EQ(v[5].objVertex.x, 2.0f);
    for (const RwIm3DVertex& vertex : v)
        EXPECT_EQ(vertex.objVertex.z, 2.0f);
    // Even vertices belong to side A and odd ones to side B. Side A fades from c3 to c2 and side B
    // from c0 to c1, so the four corners show which brush colour goes where.
    EXPECT_EQ(v[0].color, 0xFF0000FFu) << "side A starts at c3";
    EXPECT_EQ(v[1].color, 0xFF000000u) << "side B starts at c0";
    EXPECT_EQ(v[4].color, 0xFF00FF00u) << "side A ends at c2";
    EXPECT_EQ(v[5].color, 0xFFFF0000u) << "side B ends at c1";
    // Vertex 3 is side B of the middle node, at length 1 of 2, so t = 0.5. Red goes from 0 in C0
    // to 255 in C1, which makes 127.5, and the tolerance of 1 accepts either rounding.
    const uint32_t middle = (v[3].color >> 16) & 0xFF;
    EXPECT_NEAR(double(middle), 127.0, 1.0) << "halfway along";
}

TEST_F(Stroke2D, ATexturedBrushSetsItsStatesAndCoordinates) {
    RwTexture* texture = RwTextureCreate(nullptr);
    ASSERT_NE(texture, nullptr);
    texture->raster = &frameBuffer;  // only its address is passed on
    texture->filterAddressing = 0x3302;  // linear, clamp in u and v
    Rt2DBrushSetTexture(brush, texture);
    // The corners are assigned like the colours: side A starts at p3 and side B ends at p1. That
    // is why vertex 0 is expected at (0, 0) and vertex 3 at (1, 1).
    const RwV2d p0{0, 1}, p1{1, 1}, p2{1, 0}, p3{0, 0};
    Rt2DBrushSetUV(brush, &p0, &p1, &p2, &p3);
    Rt2DPathMoveto(path, 0, 0);
    Rt2DPathLineto(path, 1, 0);
    // Drops what was recorded during the setup, so that the count of three below belongs to the
    // stroke alone.
    TakeStates();
    ASSERT_EQ(Rt2DPathStroke(path, brush), path);
    const std::vector<StateSet> states = TakeStates();
    ASSERT_EQ(states.size(), 3u);
    // The order is part of the check: state 1 carries the raster's address, state 9 the low byte
    // of filterAddressing, and state 2 the addressing value. In 0x3302 both addressing digits are
    // 3, so one value serves u and v.
    EXPECT_EQ(states[0].state, 1);
    EXPECT_EQ(states[0].value, reinterpret_cast<uintptr_t>(&frameBuffer));
    EXPECT_EQ(states[1].state, 9);
    EXPECT_EQ(states[1].value, 0x02u);
    EXPECT_EQ(states[2].state, 2);
    EXPECT_EQ(states[2].value, 3u);
    const std::vector<Batch> batches = TakeBatches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].flags, RwIm3DVertexUV);
    const std::vector<RwIm3DVertex>& v = batches[0].vertices;
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[0].v, 0.0f);
    EXPECT_EQ(v[3].u, 1.0f);
    EXPECT_EQ(v[3].v, 1.0f);

    // Differing addressing in u and v sends 0; no texture sends a null raster only.
    texture->filterAddressing = 0x1302;
    // In 0x1302 the two addressing digits are 1 and 3, which one state value can't express.
    Rt2DPathStroke(path, brush);
    EXPECT_EQ(TakeStates().at(2).value, 0u);
    Rt2DBrushSetTexture(brush, nullptr);
    Rt2DPathStroke(path, brush);
    const std::vector<StateSet> plain = TakeStates();
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].state, 1);
    EXPECT_EQ(plain[0].value, 0u);
    // The raster is a member of the fixture, not the texture's own, so it is detached before the
    // texture is destroyed.
    texture->raster = nullptr;
    RwTextureDestroy(texture);
}

// Covers two shapes where a direction or normal can't be worked out in the plain way: three nodes
// on one spot, where the length to divide by is 0, and a line that doubles back on itself.
TEST_F(Stroke2D, ARepeatedPointAndATurnBackStrokeWithFiniteVertices) {
    brush->halfWidth = 0.1f;
    Rt2DBrushSetRGBA(brush, &C0, &C1, &C2, &C3);
    Rt2DPathMoveto(path, 0.5f, 0.5f);
    Rt2DPathLineto(path, 0.5f, 0.5f);
    Rt2DPathLineto(path, 0.5f, 0.5f);
    Rt2DPathMoveto(path, 0, 0);
    Rt2DPathLineto(path, 1, 0);
    Rt2DPathLineto(path, 0, 0);
    // The second sub-path is already back at its start when it is closed, so the closing side has
    // no length either.
    Rt2DPathClose(path);
    ASSERT_EQ(Rt2DPathStroke(path, brush), path);
    const std::vector<Batch> batches = TakeBatches();
    ASSERT_EQ(batches.size(), 2u);
    for (const RwIm3DVertex& vertex : batches[0].vertices) {
        EXPECT_TRUE(Finite(vertex));
        // At t = 0 side A has the colour of c3 and side B that of c0, so no other value may
        // appear.
        EXPECT_TRUE(vertex.color == 0xFF0000FFu || vertex.color == 0xFF000000u) << "a path of length 0 stays at t = 0";
    }
    for (const RwIm3DVertex& vertex : batches[1].vertices)
        EXPECT_TRUE(Finite(vertex));
}

TEST_F(Stroke2D, CurvedSubPathsAreDrawnFlattenedEachAsItsOwnStrip) {
    Rt2DPathMoveto(path, 0, 0);
    Rt2DPathCurveto(path, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0);
    Rt2DPathMoveto(path, 1, 0);
    Rt2DPathLineto(path, 1, 1);
    Rt2DPathUnlock(path);
    ASSERT_EQ(Rt2DPathStroke(path, brush), path);
    const std::vector<Batch> batches = TakeBatches();
    ASSERT_EQ(batches.size(), 2u);
    // More than 8 vertices means more than four nodes, which the two end points of the curve alone
    // would not give.
    EXPECT_GT(batches[0].vertices.size(), 8u) << "the curve in many lines";
    EXPECT_EQ(batches[0].vertices.size() % 2, 0u);
    EXPECT_EQ(batches[1].vertices.size(), 4u);
    // Stroking again reuses the scratch path's storage: the engine allocates nothing.
    const int64_t before = WorldTest::Faults().attempts;
    // The first stroke has grown the storage, so the attempt count has to stay the same across
    // this one, while the two batches are still drawn.
    ASSERT_EQ(Rt2DPathStroke(path, brush), path);
    EXPECT_EQ(WorldTest::Faults().attempts, before);
    EXPECT_EQ(TakeBatches().size(), 2u);
}

TEST_F(Stroke2D, NothingIsDrawnWithoutACameraAPathOrATransform) {
    Rt2DPathMoveto(path, 0, 0);
    Rt2DPathLineto(path, 1, 0);
    // A missing path or brush returns null, whereas a failed transform further down still returns
    // the path and merely draws nothing.
    EXPECT_EQ(Rt2DPathStroke(nullptr, brush), nullptr);
    EXPECT_EQ(Rt2DPathStroke(path, nullptr), nullptr);
    // The recorder refuses before it stores anything, so a failed transform leaves no batch
    // behind.
    FailTransforms(true);
    EXPECT_EQ(Rt2DPathStroke(path, brush), path);
    FailTransforms(false);
    EXPECT_TRUE(TakeBatches().empty());
    // Clears the states that the stroke above may have set, so the last check sees what happens
    // without a camera.
    TakeStates();
    Rt2DDeviceSetCamera(nullptr);
    // Without a camera the stroke gives up before it sets a render state or submits a batch.
    EXPECT_EQ(Rt2DPathStroke(path, brush), nullptr);
    EXPECT_TRUE(TakeBatches().empty());
    EXPECT_TRUE(TakeStates().empty());
}

}  // namespace
