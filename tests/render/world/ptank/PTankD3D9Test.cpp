// Tanks instanced and drawn on the recording back end: batches, the choice
// between quads and point sprites, the vertices the steps write, stage 0 and
// a lock of the dynamic buffer that fails.
#include "PTankEngine.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"
#include "render/world/OpenGlWorld.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/ptank/RpPTank.h"
#include "render/world/ptank/RpPTankD3D9.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace D3D9;
using namespace PTankTest;

// One draw in a common form for both kinds of call, so the tests can compare quads and point
// sprites alike. The first vertex counts from the start of stream 0, which is what Vertex()
// expects.
struct Draw {
    uint32_t type;
    uint32_t first;
    uint32_t count;      // vertices (indexed) or points
    uint32_t primitives;
};

class PTankD3D9 : public testing::Test {
protected:
    // Takes a profile so that a test can change the device's capabilities before the engine
    // starts. The assertion inside returns from this function alone; the calling test goes on.
    void Start(const AdapterProfile& profile = StartingProfile()) {
        ASSERT_TRUE(engine.Start(BackEnd::Recording, 64, 48, profile));
    }
    void SetUp() override { Start(); }
    void TearDown() override {
        for (RpAtomic* atomic : atomics)
            RpAtomicDestroy(atomic);
    }

    // Keeps the tank for TearDown when it was created and passes a null on, so the caller has to
    // check the result.
    RpAtomic* Tank(int32_t count, uint32_t flags, uint32_t platformFlags = 0) {
        RpAtomic* atomic = RpPTankAtomicCreate(count, flags, platformFlags);
        if (atomic)
            atomics.push_back(atomic);
        return atomic;
    }

    // Writes positions (i, 0, 10) and draws the tank in one frame; the draws it made.
    std::vector<Draw> Render(RpAtomic* atomic, int32_t inUse) {
        // The order matters: positions are written and unlocked before the callback reads them,
        // and the number in use is set before the draw because it decides how many particles are
        // drawn.
        RpPTankArrayLock lock{};
        if (RpPTankAtomicLock(atomic, &lock, rpPTANKDFLAGPOSITION, rpPTANKLOCKWRITE))
            for (int32_t i = 0; i < inUse; ++i) {
                // Particles lie a stride apart, which need not be the size of a position, so each
                // is copied to its own place instead of being written as one array.
                const RwV3d p{float(i), 0, 10};
                std::memcpy(lock.data + i * lock.stride, &p, sizeof(p));
            }
        RpPTankAtomicUnlock(atomic);
        RpPTankAtomicGetData(atomic)->inUse = inUse;
        engine.BeginFrame();
        // Cleared after the frame has begun, so that the log holds what the render callback does
        // and not the calls that opened the frame.
        engine.Device().Log().Clear();
        atomic->renderCallBack(atomic);
        std::vector<Draw> draws;
        for (const CallEntry& entry : engine.Device().Log().Entries()) {
            if (entry.call == Call::DrawIndexedPrimitive)
                draws.push_back({entry.args[0], entry.args[1], entry.args[2], entry.args[3]});
            // A point list has one vertex per primitive, so the same argument serves as vertex
            // count and primitive count.
            if (entry.call == Call::DrawPrimitive)
                draws.push_back({entry.args[0], entry.args[1], entry.args[2], entry.args[2]});
        }
        // The log's own totals must match the draws collected from its entries; otherwise the
        // checks on the returned list would rest on an incomplete record.
        EXPECT_EQ(engine.Device().Log().CountOf(Call::DrawIndexedPrimitive) +
                      engine.Device().Log().CountOf(Call::DrawPrimitive),
                  draws.size());
        engine.EndFrame();
        return draws;
    }

    // `count` floats of vertex `vertex` of stream 0 from byte `offset`.
    std::vector<float> Vertex(uint32_t vertex, uint32_t offset, uint32_t count) {
        // Reads whatever buffer is bound to stream 0 now, so call it after the Render it is meant
        // to check and before another draw binds something else. If the lock fails the expectation
        // is recorded and the values stay zero.
        const StreamSource& stream = engine.Device().State().streams[0];
        std::vector<float> values(count);
        void* bits = nullptr;
        EXPECT_EQ(stream.buffer->Lock(0, 0, &bits, D3DLOCK_READONLY), D3D_OK);
        if (bits)
            std::memcpy(values.data(), static_cast<uint8_t*>(bits) + vertex * stream.stride + offset, 4 * count);
        stream.buffer->Unlock();
        return values;
    }

    DWORD StageState(D3DTEXTURESTAGESTATETYPE type) { return engine.Device().State().stageStates[0][type]; }

    PTankEngine engine;
    std::vector<RpAtomic*> atomics;
};

// A batch holds 16,383 quads, which is 65,532 vertices and 32,766 triangles. The remaining 20,000
// - 16,383 = 3,617 quads give 14,468 vertices and 7,234 triangles.
TEST_F(PTankD3D9, TwentyThousandQuadsDrawInTwoIndexedBatches) {
    RpAtomic* atomic = Tank(20000, rpPTANKDFLAGCOLOR | rpPTANKDFLAGSIZE);
    ASSERT_NE(atomic, nullptr);
    // Six indices a quad, 98,298 in total. The capacity is that of one batch even though the tank
    // needs two, because the second draw starts from a later base vertex.
    EXPECT_EQ(RpPTankD3D9QuadIndexCapacity(), 16383u * 6) << "one batch's quads";
    const std::vector<Draw> draws = Render(atomic, 20000);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].type, uint32_t(D3DPT_TRIANGLELIST));
    EXPECT_EQ(draws[0].count, 65532u);
    EXPECT_EQ(draws[0].primitives, 32766u);
    EXPECT_EQ(draws[1].first, draws[0].first + 65532);
    EXPECT_EQ(draws[1].count, 14468u);
    EXPECT_EQ(draws[1].primitives, 7234u);
    EXPECT_EQ(engine.Device().State().fvf, DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE)) << "no texture, no coordinates";
}

// A sprite takes one vertex instead of four, so a batch holds 65,535 particles and 70,000 leave
// 4,465 for the second.
TEST_F(PTankD3D9, SeventyThousandSpritesDrawInTwoPointBatches) {
    RpAtomic* atomic = Tank(70000, 0, rpPTANKPFLAGPOINTSPRITES);
    ASSERT_NE(atomic, nullptr);
    ASSERT_TRUE(RpPTankD3D9UsesPointSprites(atomic));
    const std::vector<Draw> draws = Render(atomic, 70000);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].type, uint32_t(D3DPT_POINTLIST));
    EXPECT_EQ(draws[0].count, 65535u);
    EXPECT_EQ(draws[1].first, draws[0].first + 65535);
    EXPECT_EQ(draws[1].count, 4465u);
    // Starts at 1 so that the check for 0 also fails if the call leaves the variable untouched.
    uint32_t spriteState = 1;
    RwD3D9GetRenderStateCached(D3DRS_POINTSPRITEENABLE, &spriteState);
    EXPECT_EQ(spriteState, 0u) << "switched off after the draw";
}

// The device's limits, the tank's flags and whether sprites are expected from them. A
// platformFlags of 1 asks for sprites and 0 does not.
struct SpriteCase {
    const char* name;
    float maxPointSize;
    bool perVertexSize;
    uint32_t dataFlags;
    uint32_t platformFlags;
    bool sprites;
};

// Each row starts the engine over its own adapter.
class PTankSprites : public PTankD3D9, public testing::WithParamInterface<SpriteCase> {
protected:
    // Left empty on purpose: the base version would start the engine with the default profile,
    // while here the test must first build one from its row.
    void SetUp() override {}
};

TEST_P(PTankSprites, SpritesWhereTheDeviceAndTheFlagsAllowThem) {
    AdapterProfile profile = StartingProfile();
    profile.caps.MaxPointSize = GetParam().maxPointSize;
    // The bit is set or cleared explicitly, so a row does not depend on what the starting profile
    // happens to offer.
    if (GetParam().perVertexSize)
        profile.caps.FVFCaps |= D3DFVFCAPS_PSIZE;
    else
        profile.caps.FVFCaps &= ~DWORD(D3DFVFCAPS_PSIZE);
    Start(profile);
    RpAtomic* atomic = Tank(10, GetParam().dataFlags, GetParam().platformFlags);
    ASSERT_NE(atomic, nullptr);
    EXPECT_EQ(RpPTankD3D9UsesPointSprites(atomic), GetParam().sprites);
    const std::vector<Draw> draws = Render(atomic, 10);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, uint32_t(GetParam().sprites ? D3DPT_POINTLIST : D3DPT_TRIANGLELIST));
    // Being drawn as sprites is not enough for a size in the vertex; the tank must have a size
    // array too. Without one the width goes through a render state.
    const bool pointSize = GetParam().sprites && (GetParam().dataFlags & rpPTANKDFLAGSIZE);
    EXPECT_EQ((engine.Device().State().fvf & D3DFVF_PSIZE) != 0, pointSize);
}

// Sprites need the request, a maximum point size above one pixel, and no rotation or texture
// coordinate arrays. The per-vertex size capability matters just for tanks with a size array,
// hence the two rows without it that end differently.
INSTANTIATE_TEST_SUITE_P(
    Rows, PTankSprites,
    testing::Values(SpriteCase{"PositionsOnly", 64, true, 0, 1, true},
                    SpriteCase{"NotAskedFor", 64, true, 0, 0, false},
                    SpriteCase{"PointsOfOnePixelAtMost", 1, true, 0, 1, false},
                    SpriteCase{"SizesWithASizePerVertex", 64, true, rpPTANKDFLAGSIZE, 1, true},
                    SpriteCase{"SizesWithoutASizePerVertex", 64, false, rpPTANKDFLAGSIZE, 1, false},
                    SpriteCase{"ConstantWidthWithoutASizePerVertex", 64, false, rpPTANKDFLAGCOLOR, 1, true},
                    SpriteCase{"ARotationArray", 64, true, rpPTANKDFLAG2DROTATE, 1, false},
                    SpriteCase{"TextureCoordinateArrays", 64, true, rpPTANKDFLAGVTX2TEXCOORDS, 1, false}),
    [](const testing::TestParamInfo<SpriteCase>& info) { return std::string(info.param.name); });

TEST_F(PTankD3D9, SpritesWithoutASizeArrayHaveTheConstantWidthAndSizedOnesTheirOwn) {
    RpAtomic* constant = Tank(3, rpPTANKDFLAGCOLOR, rpPTANKPFLAGPOINTSPRITES);
    RpAtomic* sized = Tank(3, rpPTANKDFLAGSIZE, rpPTANKPFLAGPOINTSPRITES);
    ASSERT_NE(constant, nullptr);
    ASSERT_NE(sized, nullptr);
    RpPTankAtomicGetProperties(constant)->size[0] = 3.0f;
    ASSERT_EQ(Render(constant, 3).size(), 1u);
    // Direct3D takes this float state as a DWORD holding the same bits, so the comparison is made
    // on the bit pattern.
    EXPECT_EQ(engine.Device().State().renderStates[D3DRS_POINTSIZE], std::bit_cast<DWORD>(3.0f));
    EXPECT_EQ(engine.Device().State().fvf, DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE));

    RpPTankArrayLock sizes{};
    ASSERT_TRUE(RpPTankAtomicLock(sized, &sizes, rpPTANKDFLAGSIZE, rpPTANKLOCKWRITE));
    for (int i = 0; i < 3; ++i) {
        const float size[2] = {float(5 + i), 1.0f};
        std::memcpy(sizes.data + i * sizes.stride, size, sizeof(size));
    }
    const std::vector<Draw> draws = Render(sized, 3);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(engine.Device().State().fvf, DWORD(D3DFVF_XYZ | D3DFVF_PSIZE));
    // The last particle is at (2, 0, 10) and has width 5 + 2 = 7. The fourth float is the point
    // size, directly after the position; the height of 1 that was written beside it has no place
    // in a sprite vertex.
    EXPECT_EQ(Vertex(draws[0].first + 2, 0, 4), (std::vector<float>{2, 0, 10, 7}));
}

TEST_F(PTankD3D9, ACoordinateArrayOfZeroZeroOneOneGivesTheFourCorners) {
    RpAtomic* atomic = Tank(2, rpPTANKDFLAGVTX2TEXCOORDS);
    ASSERT_NE(atomic, nullptr);
    RwTexture* texture = WorldTest::Checker(0xFFFFFFFF, 0xFF000000);
    MaterialSetTexture(atomic->geometry->matList.materials[0], texture);
    // The material holds its own reference to the texture, so the test gives up the one it got on
    // creation and the texture lives on with the material.
    RwTextureDestroy(texture);
    RpPTankArrayLock coordinates{};
    ASSERT_TRUE(RpPTankAtomicLock(atomic, &coordinates, rpPTANKDFLAGVTX2TEXCOORDS, rpPTANKLOCKWRITE));
    const float box[4] = {0, 0, 1, 1};
    // The box goes to the second particle, one stride in, so its corners are vertices 4 to 7 of
    // the draw. That also shows that the array is stepped through and not read from its start for
    // both particles.
    std::memcpy(coordinates.data + coordinates.stride, box, sizeof(box));
    const std::vector<Draw> draws = Render(atomic, 2);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(engine.Device().State().fvf, DWORD(D3DFVF_XYZ | D3DFVF_TEX1));
    // Quad corners run from v = 1 to v = 0: the first two take the box's lower edge and the last
    // two its upper edge. The pairs sit at byte 12, after the three floats of the position.
    const float expected[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (uint32_t corner = 0; corner < 4; ++corner)
        EXPECT_EQ(Vertex(draws[0].first + 4 + corner, 12, 2),
                  (std::vector<float>{expected[corner][0], expected[corner][1]}))
            << corner;
    EXPECT_EQ(StageState(D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
}

TEST_F(PTankD3D9, WithoutATextureOnlyTheConstantOrVertexColourShows) {
    RpAtomic* plain = Tank(1, 0);
    ASSERT_NE(plain, nullptr);
    RpPTankAtomicGetProperties(plain)->color = {10, 20, 30, 40};
    Render(plain, 1);
    EXPECT_EQ(StageState(D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG2));
    EXPECT_EQ(StageState(D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG2));
    EXPECT_EQ(StageState(D3DTSS_COLORARG2), DWORD(D3DTA_TFACTOR));
    // The colour is given as red, green, blue, alpha but the device wants alpha first: {10, 20,
    // 30, 40} becomes 0x28, 0x0A, 0x14, 0x1E.
    EXPECT_EQ(engine.Device().State().renderStates[D3DRS_TEXTUREFACTOR], 0x280A141Eu);

    RpAtomic* coloured = Tank(1, rpPTANKDFLAGCOLOR);
    ASSERT_NE(coloured, nullptr);
    RpPTankArrayLock colours{};
    ASSERT_TRUE(RpPTankAtomicLock(coloured, &colours, rpPTANKDFLAGCOLOR, rpPTANKLOCKWRITE));
    const uint8_t rgba[4] = {0x11, 0x22, 0x33, 0x44};
    std::memcpy(colours.data, rgba, 4);
    const std::vector<Draw> draws = Render(coloured, 1);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(StageState(D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG2));
    EXPECT_EQ(StageState(D3DTSS_COLORARG2), DWORD(D3DTA_DIFFUSE));
    // Reads the four colour bytes at offset 12 as one float and turns it back into its bits.
    // Vertex 3 is the quad's last corner, so the particle's colour must have reached more than the
    // first one.
    const std::vector<float> colour = Vertex(draws[0].first + 3, 12, 1);
    EXPECT_EQ(std::bit_cast<uint32_t>(colour[0]), 0x44112233u);
}

// The particle is at x = 0 and y = 0, so a size of 2 by 4 must span -1 to 1 and -2 to 2. These
// values are exact in floating point, which is why plain equality is enough, and z stays 10
// because the quad faces the camera.
TEST_F(PTankD3D9, ACentredConstantSizeTankGivesQuadsOfThatWidthAndHeight) {
    RpAtomic* atomic = Tank(1, rpPTANKDFLAGUSECENTER);
    ASSERT_NE(atomic, nullptr);
    RpPTankProperties* properties = RpPTankAtomicGetProperties(atomic);
    properties->size[0] = 2.0f;
    properties->size[1] = 4.0f;
    const std::vector<Draw> draws = Render(atomic, 1);
    ASSERT_EQ(draws.size(), 1u);
    float low[2] = {1e9f, 1e9f};
    float high[2] = {-1e9f, -1e9f};
    for (uint32_t corner = 0; corner < 4; ++corner) {
        const std::vector<float> p = Vertex(draws[0].first + corner, 0, 3);
        for (int axis = 0; axis < 2; ++axis) {
            low[axis] = std::min(low[axis], p[axis]);
            high[axis] = std::max(high[axis], p[axis]);
        }
        EXPECT_EQ(p[2], 10.0f);
    }
    EXPECT_EQ(high[0] - low[0], 2.0f);
    EXPECT_EQ(high[1] - low[1], 4.0f);
    EXPECT_EQ(low[0] + high[0], 0.0f) << "centred on the particle";
    // The first corner lies at -right and -up of a camera whose right is +x: +x, -y.
    EXPECT_EQ(Vertex(draws[0].first, 0, 2), (std::vector<float>{1, -2}));
}

TEST_F(PTankD3D9, AFailedLockOfTheDynamicBufferDrawsNothing) {
    RpAtomic* atomic = Tank(4, 0);
    ASSERT_NE(atomic, nullptr);
    // A first frame with the buffer free, so the tank has already drawn once when the lock is made
    // to fail.
    Render(atomic, 4);
    // Someone else holds the shared buffer the tank's vertices would go to.
    IDirect3DVertexBuffer9* held = nullptr;
    void* bits = nullptr;
    uint32_t base = 0;
    // A stride of 12 is a bare position of three floats, the same vertex an untextured tank
    // without a colour array uses.
    ASSERT_TRUE(RwD3D9DynamicVertexBufferLock(12, 4, &held, &bits, &base));
    EXPECT_TRUE(Render(atomic, 4).empty());
    // Must come before the next Render, which needs the lock that is still held here.
    RwD3D9DynamicVertexBufferUnlock(held);
    EXPECT_EQ(Render(atomic, 4).size(), 1u) << "the next frame draws again";
}

TEST_F(PTankD3D9, ASnowTankBlendsWithItsOwnStatesAndGivesTheEngineItsOwnBack) {
    RpAtomic* atomic = Tank(50, 0);
    ASSERT_NE(atomic, nullptr);
    RwTexture* texture = WorldTest::Checker(0xFFFFFFFF, 0x80FFFFFF);
    MaterialSetTexture(atomic->geometry->matList.materials[0], texture);
    RwTextureDestroy(texture);
    RpPTankProperties* properties = RpPTankAtomicGetProperties(atomic);
    properties->srcBlend = 5;
    properties->dstBlend = 6;
    properties->vertexAlpha = 1;
    properties->color = {230, 235, 255, 200};
    properties->size[0] = properties->size[1] = 0.1f;
    // Names the three groups of properties edited above: blending, constant colour and constant
    // size. The bits are added to the ones already pending, which an assignment would lose.
    RpPTankAtomicGetData(atomic)->updateFlags |=
        rpPTANKIFLAGALPHABLENDING | rpPTANKIFLAGCNSCOLOR | rpPTANKIFLAGCNSSIZE;
    // Values that differ from the tank's 5 and 6, so a blend state that is not given back shows up
    // in the checks at the end.
    RwEngineSetRenderState(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(uintptr_t(2)));
    RwEngineSetRenderState(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(uintptr_t(1)));
    uint32_t shadeBefore = 0;
    RwD3D9GetRenderStateCached(D3DRS_SHADEMODE, &shadeBefore);

    ASSERT_EQ(Render(atomic, 50).size(), 1u);
    // A reference to the live device state, read after the draw. The device still has the tank's 5
    // and 6 here while the engine already reports 2 and 1 below, so the two have to be checked
    // separately.
    const DeviceState& state = engine.Device().State();
    EXPECT_EQ(state.renderStates[D3DRS_SRCBLEND], 5u);
    EXPECT_EQ(state.renderStates[D3DRS_DESTBLEND], 6u);
    // Alpha comes first again: 200, 230, 235, 255 are 0xC8, 0xE6, 0xEB, 0xFF.
    EXPECT_EQ(state.renderStates[D3DRS_TEXTUREFACTOR], 0xC8E6EBFFu);
    EXPECT_EQ(state.stageStates[0][D3DTSS_COLOROP], DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(state.stageStates[0][D3DTSS_ALPHAARG2], DWORD(D3DTA_TFACTOR));
    EXPECT_NE(state.textures[0], nullptr);
    uint32_t source = 0;
    uint32_t destination = 0;
    uint32_t shade = 0;
    RwEngineGetRenderState(rwRENDERSTATESRCBLEND, &source);
    RwEngineGetRenderState(rwRENDERSTATEDESTBLEND, &destination);
    RwD3D9GetRenderStateCached(D3DRS_SHADEMODE, &shade);
    EXPECT_EQ(source, 2u);
    EXPECT_EQ(destination, 1u);
    EXPECT_EQ(shade, shadeBefore);
}

}  // namespace
