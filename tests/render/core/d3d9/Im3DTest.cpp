/*
 * Checks the immediate 3D module on a recording device, from the transform that opens a batch to
 * the device calls its draws end in. A batch stays open over several draws until it is ended, and
 * the tear-down ends one that a test leaves behind. Tests usually clear the call log just before
 * the draw they examine, then read logged arguments, device states and buffer bytes. Much of this
 * turns on the number of indices: a few are expanded into vertices, more go through an index
 * buffer used as a ring, and too many for the ring are drawn from the caller's memory.
 */
#include "DriverFixture.h"

#include "platform/devices/d3d9/recording/Buffer.h"
#include "platform/devices/d3d9/DeviceState.h"
#include "render/core/RwError.h"
#include "render/core/RwImmediate3D.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Im3D.h"

#include <cstring>
#include <numeric>
#include <vector>

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;

uint32_t LastError() {
    RwError error;
    return RwErrorGet(&error)->errorCode;
}

class Im3D : public DriverFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(OpenAndStart());
        ASSERT_TRUE(RwD3D9BeginScene());
        Log().Clear();
        // Takes away any error left by the start, so that a later check sees only what the test
        // caused.
        LastError();
    }
    // Ending with no batch open merely returns false, so this is fine after tests that have closed
    // theirs.
    void TearDown() override { RwImmediate3DEnd(); }

    static std::vector<RwIm3DVertex> Vertices(int count) {
        std::vector<RwIm3DVertex> vertices(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            // Each component is a multiple of i, so any value read back from a buffer names its
            // source vertex: vertex 2 is at (2, 4, 6) with colour 0xFF000002.
            const float f = float(i);
            vertices[size_t(i)] = RwIm3DVertex{{f, 2 * f, 3 * f}, {0, 0, 1}, 0xFF000000u + uint32_t(i), f / 10, f / 20};
        }
        return vertices;
    }
    // Indices wrap round and so stay below the vertex count: 30 over 20 vertices run 0 to 19 and
    // then 0 to 9. A count of 0 gives an empty vector.
    static std::vector<uint16_t> Indices(int count, int vertices) {
        std::vector<uint16_t> indices(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            indices[size_t(i)] = uint16_t(i % vertices);
        return indices;
    }

    // Gives the newest entry of that call, or null. The pointer goes into the log's vector and
    // should not be kept over further device calls.
    const CallEntry* Last(Call call) {
        const std::vector<CallEntry>& entries = Log().Entries();
        for (size_t i = entries.size(); i-- > 0;) {
            if (entries[i].call == call)
                return &entries[i];
        }
        return nullptr;
    }
    // The device type and primitive count of the one draw logged since the last clear.
    std::pair<uint32_t, uint32_t> OnlyDraw() {
        std::pair<uint32_t, uint32_t> found{0, 0};
        int draws = 0;
        for (const CallEntry& entry : Log().Entries()) {
            // The primitive count stands at a different argument for each of the four draw calls,
            // so each case picks its own.
            switch (entry.call) {
            case Call::DrawPrimitive:
            case Call::DrawPrimitiveUP:
                found = {entry.args[0], entry.call == Call::DrawPrimitive ? entry.args[2] : entry.args[1]};
                ++draws;
                break;
            case Call::DrawIndexedPrimitive:
                found = {entry.args[0], entry.args[3]};
                ++draws;
                break;
            case Call::DrawIndexedPrimitiveUP:
                found = {entry.args[0], entry.args[2]};
                ++draws;
                break;
            default:
                break;
            }
        }
        // With no draw the pair stays {0, 0}; with several it holds the last one. Either way the
        // test fails here.
        EXPECT_EQ(draws, 1);
        return found;
    }
    // Stream 0 must have been bound by a draw first, and the cast holds only for the recording
    // device's buffers.
    const std::vector<uint8_t>& StreamBytes() {
        return static_cast<CVertexBuffer*>(Recording().State().streams[0].buffer)->Bytes().Bytes();
    }
};

// One row of the parameterised test: what is handed to the module, and the device type and
// primitive count that must come out.
struct CountRow {
    const char* name;
    int32_t type;
    int vertices;
    int indices;  // 0: drawn without indices
    D3DPRIMITIVETYPE device;
    uint32_t primitives;
};

class Im3DCounts : public Im3D, public testing::WithParamInterface<CountRow> {};

TEST_P(Im3DCounts, DrawTheirPrimitiveCounts) {
    const CountRow& row = GetParam();
    std::vector<RwIm3DVertex> vertices = Vertices(row.vertices);
    const std::vector<uint16_t> indices = Indices(row.indices, row.vertices);
    // Success is shown by getting the caller's own vertex pointer back, and refusal by null.
    ASSERT_EQ(RwImmediate3DTransform(vertices.data(), row.vertices, nullptr, 0), vertices.data());
    Log().Clear();
    // The data pointer of an empty vector need not be null, so a row without indices passes null
    // explicitly.
    ASSERT_TRUE(RwImmediate3DRenderIndexedPrimitive(row.type, row.indices ? indices.data() : nullptr, row.indices));
    EXPECT_EQ(OnlyDraw(), std::make_pair(uint32_t(row.device), row.primitives));
}

// Lists are cut to whole primitives, 7 line indices to 6 for 3 lines and 8 triangle indices to 6
// for 2 triangles. Strips and fans use every index: 8 in a strip make 8 - 2 = 6 triangles. The row
// names become part of the test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(
    Rows, Im3DCounts,
    testing::Values(CountRow{"LineListOfSevenDrawsSix", 1, 10, 7, D3DPT_LINELIST, 3},
                    CountRow{"TriangleListOfEightDrawsSix", 3, 10, 8, D3DPT_TRIANGLELIST, 2},
                    CountRow{"TriangleStripOfEightDrawsEight", 4, 10, 8, D3DPT_TRIANGLESTRIP, 6},
                    CountRow{"LineStripOfFive", 2, 5, 5, D3DPT_LINESTRIP, 4},
                    CountRow{"FanOfSix", 5, 6, 6, D3DPT_TRIANGLEFAN, 4},
                    CountRow{"LineStripOfFiveVertices", 2, 5, 0, D3DPT_LINESTRIP, 4},
                    CountRow{"FanOfSixVertices", 5, 6, 0, D3DPT_TRIANGLEFAN, 4},
                    CountRow{"IndexedTriangleList", 3, 20, 30, D3DPT_TRIANGLELIST, 10}),
    [](const testing::TestParamInfo<CountRow>& info) { return info.param.name; });

TEST_F(Im3D, CountsAreLoweredInTheBatch) {
    std::vector<RwIm3DVertex> vertices = Vertices(10);
    const std::vector<uint16_t> indices = Indices(8, 10);
    ASSERT_TRUE(RwImmediate3DTransform(vertices.data(), 10, nullptr, 0));
    // One batch is drawn three times, and each draw stores its own lowered count: 7 becomes 6 for
    // lines, 8 becomes 6 for a triangle list and stays 8 for a strip.
    for (auto [type, expected] : {std::pair{1, 6}, std::pair{3, 6}, std::pair{4, 8}}) {
        ASSERT_TRUE(RwImmediate3DRenderIndexedPrimitive(type, indices.data(), type == 1 ? 7 : 8));
        EXPECT_EQ(RwImmediate3DBatch()->render.numIndices, expected) << type;
    }
    // Flags of 0 at the transform still give position and colour; only texture coordinates have to
    // be asked for.
    EXPECT_EQ(RwImmediate3DBatch()->render.flags, RwIm3DVertexXYZ | RwIm3DVertexRGBA);
    // The batch steps over the caller's whole vertex: position and normal of 12 bytes each, colour
    // of 4 and texture coordinates of 8.
    EXPECT_EQ(RwImmediate3DBatch()->stride, 36u);
}

TEST_F(Im3D, TheBatchIsOpenFromTransformToEnd) {
    std::vector<RwIm3DVertex> vertices = Vertices(3);
    const uint16_t indices[] = {0, 1, 2};
    EXPECT_FALSE(RwImmediate3DEnd());
    EXPECT_FALSE(RwImmediate3DRenderIndexedPrimitive(3, indices, 3));
    EXPECT_EQ(LastError(), RwErrIm3DNotActive);
    ASSERT_TRUE(RwImmediate3DTransform(vertices.data(), 3, nullptr, 0));
    EXPECT_TRUE(RwImmediate3DRenderIndexedPrimitive(3, indices, 3));
    // Drawing does not close the batch, so the same vertices can be drawn again.
    EXPECT_TRUE(RwImmediate3DRenderIndexedPrimitive(3, indices, 3));
    EXPECT_TRUE(RwImmediate3DEnd());
    EXPECT_FALSE(RwImmediate3DEnd());
    EXPECT_FALSE(RwImmediate3DRenderIndexedPrimitive(3, indices, 3));
    EXPECT_EQ(LastError(), RwErrIm3DNotActive);
}

TEST_F(Im3D, VertexCountsFrom65536AreRefused) {
    // One more than the limit tested, so that even the largest count passed below has real
    // vertices behind it.
    std::vector<RwIm3DVertex> vertices = Vertices(65537);
    for (int32_t count : {65536, 65537, -1}) {
        EXPECT_EQ(RwImmediate3DTransform(vertices.data(), count, nullptr, 0), nullptr) << count;
        EXPECT_EQ(LastError(), RwErrIm3DTooManyVertices) << count;
    }
    // 65535 is the largest count accepted.
    EXPECT_EQ(RwImmediate3DTransform(vertices.data(), 65535, nullptr, 0), vertices.data());
    EXPECT_EQ(RwImmediate3DBatch()->numVertices, 65535);
}

TEST_F(Im3D, RenderPipelinesAreSetPerTypeAndNullRestoresTheDefault) {
    RwPipeline* shared = RwImmediateGetRenderPipeline(3);
    ASSERT_NE(shared, nullptr);
    // Types 1 to 5 start with one shared pipeline, while type 6 has none until one is set.
    for (int32_t type = 1; type <= 5; ++type)
        EXPECT_EQ(RwImmediateGetRenderPipeline(type), shared) << type;
    EXPECT_EQ(RwImmediateGetRenderPipeline(6), nullptr);
    EXPECT_EQ(shared->pluginId, 1u);
    EXPECT_NE(RwPipelineFindNodeByName(shared, "nodeD3D9SubmitNoLight.csl", nullptr, nullptr), nullptr);
    EXPECT_NE(RwPipelineFindNodeByName(RwImmediateGetTransformPipeline(), "ImmInstance.csl", nullptr, nullptr),
              nullptr);

    RwPipeline* own = RwPipelineCreate();
    ASSERT_NE(own, nullptr);
    // The setter returns the pipeline now in force. Setting null for type 3 therefore returns the
    // shared default, while for type 6, which has no default, it returns null.
    EXPECT_EQ(RwImmediateSetRenderPipeline(own, 3), own);
    EXPECT_EQ(RwImmediateGetRenderPipeline(5), shared);
    EXPECT_EQ(RwImmediateSetRenderPipeline(nullptr, 3), shared);
    EXPECT_EQ(RwImmediateSetRenderPipeline(own, 6), own);
    // 0 and 7 are the nearest values outside the valid types 1 to 6.
    for (int32_t type : {0, 7}) {
        EXPECT_EQ(RwImmediateSetRenderPipeline(own, type), nullptr);
        EXPECT_EQ(LastError(), RwErrPrimitiveType);
    }
    std::vector<RwIm3DVertex> vertices = Vertices(3);
    const uint16_t indices[] = {0, 1, 2};
    ASSERT_TRUE(RwImmediate3DTransform(vertices.data(), 3, nullptr, 0));
    Log().Clear();
    // Type 6 still has the test's own pipeline set at this point, yet the draw is refused by its
    // type and nothing reaches the device.
    EXPECT_FALSE(RwImmediate3DRenderIndexedPrimitive(6, indices, 3));
    EXPECT_EQ(LastError(), RwErrPrimitiveType);
    EXPECT_EQ(Log().CountOf(Call::DrawPrimitive), 0u);
    // The pipeline has to be taken out of both places that still hold it, type 6 and the
    // transform, before it is destroyed at the end.
    EXPECT_EQ(RwImmediateSetRenderPipeline(nullptr, 6), nullptr);
    RwPipeline* transform = RwImmediateGetTransformPipeline();
    EXPECT_EQ(RwImmediateSetTransformPipeline(own), own);
    EXPECT_EQ(RwImmediateSetTransformPipeline(nullptr), transform);
    RwPipelineDestroy(own);
}

TEST_F(Im3D, AFewTexturedIndicesAreDrawnDeIndexedInTheSmallLayout) {
    std::vector<RwIm3DVertex> vertices = Vertices(3);
    // The order is mixed on purpose: the stream must hold vertices 2, 0, 1, which a plain copy of
    // the array would not give.
    const uint16_t indices[] = {2, 0, 1};
    ASSERT_TRUE(RwImmediate3DTransform(vertices.data(), 3, nullptr, RwIm3DVertexUV));
    Log().Clear();
    ASSERT_TRUE(RwImmediate3DRenderIndexedPrimitive(3, indices, 3));
    const CallEntry* draw = Last(Call::DrawPrimitive);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->args[2], 1u);
    EXPECT_EQ(Log().CountOf(Call::DrawIndexedPrimitive), 0u);
    // The small layout leaves out the normal: 12 bytes of position, 4 of colour and 8 of texture
    // coordinates make 24.
    EXPECT_EQ(Recording().State().streams[0].stride, 24u);
    // args[1] is the start vertex of the draw, so the bytes are read from where this draw wrote
    // and not from the start of the buffer.
    const uint8_t* bytes = StreamBytes().data() + size_t(draw->args[1]) * 24;
    for (int i = 0; i < 3; ++i) {
        const RwIm3DVertex& source = vertices[indices[i]];
        float position[3], uv[2];
        uint32_t colour;
        std::memcpy(position, bytes + 24 * i, 12);
        std::memcpy(&colour, bytes + 24 * i + 12, 4);
        std::memcpy(uv, bytes + 24 * i + 16, 8);
        EXPECT_EQ(position[1], source.objVertex.y) << i;
        EXPECT_EQ(colour, source.color) << i;
        EXPECT_EQ(uv[0], source.u) << i;
        EXPECT_EQ(uv[1], source.v) << i;
    }
}

TEST_F(Im3D, NineIndicesGoThroughTheIndexBufferRing) {
    std::vector<RwIm3DVertex> vertices = Vertices(9);
    const std::vector<uint16_t> indices = Indices(9, 9);
    ASSERT_TRUE(RwImmediate3DTransform(vertices.data(), 9, nullptr, 0));
    // Read rather than assumed to be 0, since the check below is only that the offset moves on by
    // 9.
    const uint32_t before = RwD3D9Im3DIndexOffset();
    Log().Clear();
    ASSERT_TRUE(RwImmediate3DRenderIndexedPrimitive(3, indices.data(), 9));
    EXPECT_EQ(Log().CountOf(Call::DrawIndexedPrimitive), 1u);
    // Without texture coordinates a vertex is position and colour only, 12 + 4 bytes.
    EXPECT_EQ(Recording().State().streams[0].stride, 16u);
    EXPECT_EQ(RwD3D9Im3DIndexOffset(), before + 9);

    // 65530 written: 9 more do not fit and restart the ring at 0 with a discard.
    RwD3D9Im3DSetIndexOffset(65530);
    const uint64_t discards = RwD3D9Im3DDiscardCount();
    // Reversed, the first index is 8 instead of 0, so finding 8 at the start of the buffer shows
    // that this draw was written there and not appended.
    const std::vector<uint16_t> reversed(indices.rbegin(), indices.rend());
    ASSERT_TRUE(RwImmediate3DRenderIndexedPrimitive(3, reversed.data(), 9));
    EXPECT_EQ(RwD3D9Im3DDiscardCount(), discards + 1);
    EXPECT_EQ(RwD3D9Im3DIndexOffset(), 9u);
    const auto* buffer = static_cast<CIndexBuffer*>(Recording().State().indices);
    ASSERT_NE(buffer, nullptr);
    uint16_t first;
    std::memcpy(&first, buffer->Bytes().Bytes().data(), 2);
    EXPECT_EQ(first, 8);
    EXPECT_EQ(Log().CountOf(Call::DrawIndexedPrimitive), 2u);
}

TEST_F(Im3D, MoreIndicesThanTheRingHoldsAreDrawnFromTheCallersMemory) {
    std::vector<RwIm3DVertex> vertices = Vertices(100);
    // The ring holds 65535 indices, so 70000 can never fit, even after a restart.
    const std::vector<uint16_t> indices = Indices(70000, 100);
    ASSERT_TRUE(RwImmediate3DTransform(vertices.data(), 100, nullptr, 0));
    Log().Clear();
    ASSERT_TRUE(RwImmediate3DRenderIndexedPrimitive(3, indices.data(), 70000));
    const CallEntry* draw = Last(Call::DrawIndexedPrimitiveUP);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->result, D3D_OK);
    // 70000 is not a multiple of 3: one index is dropped and 69999 / 3 = 23333 triangles remain.
    // The stride that follows is the caller's full 36-byte vertex, as nothing is repacked on this
    // path.
    EXPECT_EQ(draw->args[2], 69999u / 3);
    EXPECT_EQ(draw->args[3], 36u);
    EXPECT_EQ(Log().CountOf(Call::DrawIndexedPrimitive), 0u);
    // The full declaration was set for it.
    const CallEntry* declaration = Last(Call::SetVertexDeclaration);
    ASSERT_NE(declaration, nullptr);
    EXPECT_NE(Recording().State().declaration, nullptr);
    // A draw from the caller's memory leaves no index buffer bound, so the next ring draw has to
    // bind it again.
    EXPECT_EQ(Recording().State().indices, nullptr);
}

TEST_F(Im3D, SubmitSetsTheWorldMatrixAndClippingByFlag) {
    std::vector<RwIm3DVertex> vertices = Vertices(3);
    const uint16_t indices[] = {0, 1, 2};
    RwMatrix matrix;
    RwMatrixSetIdentity(&matrix);
    matrix.pos = RwV3d{5, 6, 7};
    // Moving the position makes the matrix more than an identity, so the flags RwMatrixSetIdentity
    // left must go; otherwise the matrix could be taken for one.
    matrix.flags = 0;
    // The no-clip flag comes before and after a draw without it, so clipping is seen to switch on
    // and off again. Each transform here follows the last with no end between them, which the
    // module accepts.
    for (auto [flags, clipping] : {std::pair{RwIm3DNoClip, 0u}, std::pair{0u, 1u}, std::pair{RwIm3DNoClip, 0u}}) {
        ASSERT_TRUE(RwImmediate3DTransform(vertices.data(), 3, &matrix, flags));
        ASSERT_TRUE(RwImmediate3DRenderIndexedPrimitive(3, indices, 3));
        EXPECT_EQ(Recording().State().renderStates[D3DRS_CLIPPING], clipping) << flags;
        EXPECT_EQ(Recording().State().renderStates[D3DRS_LIGHTING], 0u);
        // Row 3 holds the translation, so column 2 is the z of 7 set above.
        EXPECT_EQ(Recording().State().transforms.at(D3DTS_WORLD).m[3][2], 7.0f);
        // With no texture set, the stage passes on its second argument alone.
        EXPECT_EQ(Recording().State().stageStates[0][D3DTSS_COLOROP], uint32_t(D3DTOP_SELECTARG2));
    }
}

TEST_F(Im3D, TheIndexBufferIsMadeAgainAfterADeviceReset) {
    ASSERT_TRUE(RwD3D9Im3DHasIndexBuffer());
    // An offset other than 0 makes the return to 0 after the reset visible.
    RwD3D9Im3DSetIndexOffset(100);
    Recording().LoseDevice(0);
    // Beginning the scene resets the lost device, and the ring must exist again, empty, by the
    // time it returns.
    ASSERT_TRUE(RwD3D9BeginScene());
    EXPECT_TRUE(RwD3D9Im3DHasIndexBuffer());
    EXPECT_EQ(RwD3D9Im3DIndexOffset(), 0u);
    std::vector<RwIm3DVertex> vertices = Vertices(9);
    const std::vector<uint16_t> indices = Indices(9, 9);
    ASSERT_TRUE(RwImmediate3DTransform(vertices.data(), 9, nullptr, 0));
    Log().Clear();
    ASSERT_TRUE(RwImmediate3DRenderIndexedPrimitive(3, indices.data(), 9));
    EXPECT_EQ(Log().CountOf(Call::DrawIndexedPrimitive), 1u);
}

TEST_F(Im3D, TheModuleReleasesItsResourcesAtStop) {
    EXPECT_EQ(RwImmediateModuleOpenCount(), 1);
    // Stopping the engine closes the module: its open count falls to 0, the index buffer goes, and
    // a transform afterwards returns null instead of opening a batch.
    ASSERT_TRUE(RwEngineStop());
    EXPECT_EQ(RwImmediateModuleOpenCount(), 0);
    EXPECT_FALSE(RwD3D9Im3DHasIndexBuffer());
    EXPECT_EQ(RwImmediate3DTransform(nullptr, 0, nullptr, 0), nullptr);
}

TEST_F(Im3D, ARasterOnStageZeroIsModulatedByTheVertexColour) {
    RwRaster* raster = RwRasterCreate(4, 4, 32, rwRASTERTYPETEXTURE | rwRASTERFORMAT8888);
    ASSERT_NE(raster, nullptr);
    ASSERT_TRUE(RwD3D9SetRaster(raster, 0));
    std::vector<RwIm3DVertex> vertices = Vertices(3);
    const uint16_t indices[] = {0, 1, 2};
    ASSERT_TRUE(RwImmediate3DTransform(vertices.data(), 3, nullptr, RwIm3DVertexUV));
    ASSERT_TRUE(RwImmediate3DRenderIndexedPrimitive(3, indices, 3));
    const auto& stage = Recording().State().stageStates[0];
    // With a raster set, the stage multiplies texture by vertex colour; compare the second
    // argument alone that is used without one.
    EXPECT_EQ(stage[D3DTSS_COLOROP], uint32_t(D3DTOP_MODULATE));
    EXPECT_EQ(stage[D3DTSS_COLORARG1], uint32_t(D3DTA_TEXTURE));
    EXPECT_EQ(stage[D3DTSS_COLORARG2], uint32_t(D3DTA_DIFFUSE));
    EXPECT_EQ(stage[D3DTSS_ALPHAOP], uint32_t(D3DTOP_MODULATE));
    EXPECT_EQ(stage[D3DTSS_ALPHAARG1], uint32_t(D3DTA_TEXTURE));
    // Taken off the stage first, so that the device state does not keep a raster that is about to
    // be destroyed.
    RwD3D9SetRaster(nullptr, 0);
    RwRasterDestroy(raster);
}

// The index buffer's pool follows hardware transform and lighting.
class Im3DWithoutTransformAndLight : public Im3D {
protected:
    void SetUp() override {
        // Must come before the base set-up, because the module chooses the pool when it opens
        // during the engine's start.
        profile.caps.DevCaps &= ~DWORD(D3DDEVCAPS_HWTRANSFORMANDLIGHT);
        Im3D::SetUp();
    }
};

// Closes and opens the module's device part by hand, because the buffer made at the start is no
// longer in the log, which SetUp cleared. The ASSERTs leave only this helper, so the calling test
// does not stop with it.
void ExpectIndexBufferPool(D3D9::CCallLog& log, D3DPOOL pool) {
    RwD3D9Im3DClose();
    log.Clear();
    ASSERT_TRUE(RwD3D9Im3DOpen());
    ASSERT_EQ(log.CountOf(Call::CreateIndexBuffer), 1u);
    for (const CallEntry& entry : log.Entries()) {
        if (entry.call == Call::CreateIndexBuffer) {
            // Two bytes per index make this 65535 indices, the ring size the other tests count
            // with.
            EXPECT_EQ(entry.args[0], 131070u);
            EXPECT_EQ(entry.args[1], uint32_t(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
            EXPECT_EQ(entry.args[2], uint32_t(pool));
        }
    }
}

TEST_F(Im3D, TheIndexBufferIsInVideoMemoryWithTransformAndLight) {
    // Guards the premise: if the default caps lacked this bit, the test would check the wrong
    // case.
    ASSERT_TRUE(RwD3D9GetCaps()->DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    ExpectIndexBufferPool(Log(), D3DPOOL_DEFAULT);
}

TEST_F(Im3DWithoutTransformAndLight, TheIndexBufferIsInSystemMemory) {
    ExpectIndexBufferPool(Log(), D3DPOOL_SYSTEMMEM);
}

}  // namespace
