/*
 * Checks the Im2D drawing calls on a recording device: a test draws, then reads the logged call
 * and the vertex bytes the device was given. The base set-up begins a scene and clears the log, so
 * only the test's own calls are counted. Vertex i is placed at (i, 2i), so a position read back
 * from the stream tells which source vertex was copied there. The derived fixtures lower the
 * device caps before the start, or leave the scene closed so that a test can lose the device
 * first.
 */
#include "DriverFixture.h"

#include "platform/devices/d3d9/recording/Buffer.h"
#include "platform/devices/d3d9/DeviceState.h"
#include "render/core/RwCamera.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Im2D.h"

#include <cstring>
#include <vector>

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;

class Im2D : public DriverFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(OpenAndStart());
        ASSERT_TRUE(RwD3D9BeginScene());
        Log().Clear();
    }

    static std::vector<RwIm2DVertex> Vertices(int count) {
        std::vector<RwIm2DVertex> vertices(size_t(count), RwIm2DVertex{});
        for (int i = 0; i < count; ++i)
            vertices[size_t(i)] = RwIm2DVertex{float(i), float(2 * i), 0.5f, 1.0f, 0xFF000000u + uint32_t(i), 0, 0};
        return vertices;
    }

    // Searches from the newest entry and gives null if the call was not logged. The pointer goes
    // into the log's own vector, so fetch it again after further drawing.
    const CallEntry* Last(Call call) {
        const std::vector<CallEntry>& entries = Log().Entries();
        for (size_t i = entries.size(); i-- > 0;) {
            if (entries[i].call == call)
                return &entries[i];
        }
        return nullptr;
    }

    // The vertex the bound stream holds at an index.
    RwIm2DVertex Drawn(uint32_t index) {
        // The index counts whole vertices from the start of the buffer, so callers add the start
        // vertex of the draw, args[1]. A draw must have bound stream 0 before.
        auto* buffer = static_cast<CVertexBuffer*>(Recording().State().streams[0].buffer);
        RwIm2DVertex vertex{};
        std::memcpy(&vertex, buffer->Bytes().Bytes().data() + index * sizeof(RwIm2DVertex), sizeof(vertex));
        return vertex;
    }
};

TEST_F(Im2D, PrimitiveTypesDrawTheirCounts) {
    struct Row {
        int32_t type;
        int vertices;
        D3DPRIMITIVETYPE device;
        uint32_t count;
    };
    // Lists drop an incomplete last primitive: 7 vertices make 7 / 3 = 2 triangles. A strip of 6
    // makes 5 lines or 4 triangles, and a fan of 5 makes 3.
    const Row rows[] = {{1, 6, D3DPT_LINELIST, 3},     {2, 6, D3DPT_LINESTRIP, 5}, {3, 7, D3DPT_TRIANGLELIST, 2},
                        {4, 6, D3DPT_TRIANGLESTRIP, 4}, {5, 5, D3DPT_TRIANGLEFAN, 3}, {6, 5, D3DPT_POINTLIST, 5}};
    for (const Row& row : rows) {
        std::vector<RwIm2DVertex> vertices = Vertices(row.vertices);
        ASSERT_TRUE(RwD3D9Im2DRenderPrimitive(row.type, vertices.data(), row.vertices)) << row.type;
        const CallEntry* draw = Last(Call::DrawPrimitive);
        ASSERT_NE(draw, nullptr);
        EXPECT_EQ(draw->args[0], uint32_t(row.device)) << row.type;
        EXPECT_EQ(draw->args[2], row.count) << row.type;
        EXPECT_EQ(Drawn(draw->args[1] + 1).x, 1.0f);
    }
}

TEST_F(Im2D, LinesAndTrianglesCopyTheNamedVertices) {
    std::vector<RwIm2DVertex> vertices = Vertices(5);
    // The vertices are drawn in the order named, 4, 0, 2: the first has x 4, and the third is
    // vertex 2 with y 2 × 2 = 4.
    ASSERT_TRUE(RwD3D9Im2DRenderTriangle(vertices.data(), 5, 4, 0, 2));
    const CallEntry* draw = Last(Call::DrawPrimitive);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->args[0], uint32_t(D3DPT_TRIANGLELIST));
    EXPECT_EQ(draw->args[2], 1u);
    EXPECT_EQ(Drawn(draw->args[1]).x, 4.0f);
    EXPECT_EQ(Drawn(draw->args[1] + 2).y, 4.0f);
    ASSERT_TRUE(RwD3D9Im2DRenderLine(vertices.data(), 5, 3, 1));
    draw = Last(Call::DrawPrimitive);
    EXPECT_EQ(draw->args[0], uint32_t(D3DPT_LINELIST));
    EXPECT_EQ(Drawn(draw->args[1]).x, 3.0f);
    // Index 5 is one past the last of 5 vertices, so the line is refused.
    EXPECT_FALSE(RwD3D9Im2DRenderLine(vertices.data(), 5, 5, 1));
}

TEST_F(Im2D, SmallIndexedPrimitivesAreDeIndexedLargerOnesUseTheIndexBuffer) {
    std::vector<RwIm2DVertex> vertices = Vertices(4);
    uint16_t three[] = {2, 1, 0};
    // Three indices are expanded into three vertices in index order, so vertex 2 comes first in
    // the stream.
    ASSERT_TRUE(RwD3D9Im2DRenderIndexedPrimitive(3, vertices.data(), 3, three, 3));
    EXPECT_EQ(Log().CountOf(Call::DrawIndexedPrimitive), 0u);
    const CallEntry* draw = Last(Call::DrawPrimitive);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->args[2], 1u);
    EXPECT_EQ(Drawn(draw->args[1]).x, 2.0f);

    uint16_t six[] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(RwD3D9Im2DRenderIndexedPrimitive(3, vertices.data(), 4, six, 6));
    const CallEntry* indexed = Last(Call::DrawIndexedPrimitive);
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(indexed->args[0], uint32_t(D3DPT_TRIANGLELIST));
    EXPECT_EQ(indexed->args[2], 4u);
    EXPECT_EQ(indexed->args[3], 2u);
    // Only the six indices of the second draw are counted; the de-indexed draw took no room in the
    // index buffer.
    EXPECT_EQ(RwD3D9Im2DNextIndex(), 6u);
}

TEST_F(Im2D, TooManyIndicesOrIndicesOutOfRangeDrawNothing) {
    std::vector<RwIm2DVertex> vertices = Vertices(4);
    // Each index is 1 and thus valid, which leaves the count as the only reason to refuse.
    std::vector<uint16_t> indices(10001, 1);
    EXPECT_FALSE(RwD3D9Im2DRenderIndexedPrimitive(3, vertices.data(), 4, indices.data(), 10001));
    // Index 4 is the first one outside four vertices.
    uint16_t outside[] = {0, 1, 4};
    EXPECT_FALSE(RwD3D9Im2DRenderIndexedPrimitive(3, vertices.data(), 4, outside, 3));
    EXPECT_EQ(Log().CountOf(Call::DrawIndexedPrimitive), 0u);
    EXPECT_EQ(Log().CountOf(Call::DrawPrimitive), 0u);
}

TEST_F(Im2D, TheFrameBufferOffsetMovesTheVertices) {
    RwCamera* camera = RwCameraCreate();
    RwRaster* raster = RwRasterCreate(64, 48, 0, rwRASTERTYPECAMERA);
    ASSERT_NE(raster, nullptr);
    camera->frameBuffer = raster;
    ASSERT_EQ(RwCameraBeginUpdate(camera), camera);
    // Offsets as a sub-raster would have them.
    raster->nOffsetX = 100;
    raster->nOffsetY = 50;
    std::vector<RwIm2DVertex> vertices = Vertices(3);
    ASSERT_TRUE(RwD3D9Im2DRenderTriangle(vertices.data(), 3, 0, 1, 2));
    const CallEntry* draw = Last(Call::DrawPrimitive);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(Drawn(draw->args[1]).x, 100.0f);
    EXPECT_EQ(Drawn(draw->args[1]).y, 50.0f);
    raster->nOffsetX = 0;
    raster->nOffsetY = 0;
    RwCameraEndUpdate(camera);
    // Detached first, so that the camera holds no pointer to the raster the test destroys itself.
    camera->frameBuffer = nullptr;
    RwCameraDestroy(camera);
    RwRasterDestroy(raster);
}

class Im2DOwnBuffer : public Im2D {
protected:
    void SetUp() override {
        // The cap has to go before the base set-up starts the device; the test then expects Im2D
        // to have a buffer of its own.
        profile.caps.DevCaps &= ~DWORD(D3DDEVCAPS_HWTRANSFORMANDLIGHT);
        Im2D::SetUp();
    }
};

TEST_F(Im2DOwnBuffer, AFullBufferRestartsAtZeroOtherwiseAppends) {
    ASSERT_TRUE(RwD3D9Im2DHasOwnBuffer());
    std::vector<RwIm2DVertex> vertices = Vertices(3);
    struct Row {
        uint32_t used, start;
    };
    // The used count decides: at 9359 three vertices are still appended and end at 9362, while at
    // 9360 writing starts again at 0.
    for (Row row : {Row{9359, 9359}, Row{9360, 0}, Row{0, 0}}) {
        RwD3D9Im2DSetNextVertex(row.used);
        ASSERT_TRUE(RwD3D9Im2DRenderPrimitive(3, vertices.data(), 3));
        EXPECT_EQ(Last(Call::DrawPrimitive)->args[1], row.start) << row.used;
        EXPECT_EQ(RwD3D9Im2DNextVertex(), row.start + 3);
    }
}

class Im2DReset : public Im2D {
protected:
    // No scene is begun here, because the test must lose the device before its first BeginScene.
    void SetUp() override { ASSERT_TRUE(OpenAndStart()); }
};

TEST_F(Im2DReset, TheDeviceResetsAndDrawingGoesOn) {
    Recording().LoseDevice(0);
    // Beginning the scene is what resets the lost device, exactly once; the strip drawn afterwards
    // shows that Im2D works again.
    ASSERT_TRUE(RwD3D9BeginScene());
    EXPECT_EQ(Log().CountOf(Call::Reset), 1u);
    std::vector<RwIm2DVertex> vertices = Vertices(4);
    EXPECT_TRUE(RwD3D9Im2DRenderPrimitive(4, vertices.data(), 4));
}

}  // namespace
