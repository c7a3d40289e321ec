// Tanks drawn on the OpenGL device as the display's effects drive them: 100
// textured, coloured, turned quads and 100 point sprites, both additive,
// against their goldens; a particle at the camera's look-at point; and two
// runs of one frame alike to the pixel.
#include "PTankEngine.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/world/OpenGlWorld.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/ptank/RpPTank.h"
#include "render/world/ptank/RpPTankD3D9.h"
#include "support/Image.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using QNTest::Image;

// The goldens are stored at this size, and ExpectGolden checks it before comparing, so changing
// either value calls for new images.
constexpr int32_t Width = 160;
constexpr int32_t Height = 120;
// Fill spreads the particles over ten columns and ten rows, and its colour steps fit a byte for
// just those indices.
constexpr int32_t Particles = 100;

class PTankOpenGl : public testing::Test {
protected:
    // A skip here also skips the test body, but TearDown still runs, with an empty list.
    void SetUp() override {
        if (!engine.Start(D3D9::BackEnd::OpenGL, Width, Height))
            GTEST_SKIP() << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
    }
    void TearDown() override {
        // This runs before the fixture's members are destroyed, so the atomics go while the engine
        // still stands.
        for (RpAtomic* atomic : atomics)
            RpAtomicDestroy(atomic);
    }

    // A tank of `flags` with a checkered texture; additive (source alpha, one) with vertex alpha.
    RpAtomic* AdditiveTank(uint32_t flags, uint32_t platformFlags) {
        RpAtomic* atomic = RpPTankAtomicCreate(Particles, flags, platformFlags);
        if (!atomic)
            return nullptr;
        // Registered before anything else is done with it, so that TearDown frees it however the
        // test ends.
        atomics.push_back(atomic);
        RwTexture* texture = WorldTest::Checker(0xFFFFFFFF, 0x80A0A0A0);
        MaterialSetTexture(atomic->geometry->matList.materials[0], texture);
        // This gives up the test's own reference; the material has to keep the texture for the
        // draws that follow.
        RwTextureDestroy(texture);
        RpPTankProperties* properties = RpPTankAtomicGetProperties(atomic);
        properties->srcBlend = 5;
        properties->dstBlend = 2;
        properties->vertexAlpha = 1;
        // The blend fields are written directly, not through a lock that would gather a flag, so
        // the change is reported by hand for the next render.
        RpPTankAtomicGetData(atomic)->updateFlags |= rpPTANKIFLAGALPHABLENDING;
        return atomic;
    }

    // A 10 x 10 grid in front of the camera at depth 10, in colours that change over it.
    static void Fill(RpAtomic* atomic) {
        // Zeroed locks matter for the optional array below, where null data stands for "not
        // there".
        RpPTankArrayLock positions{};
        RpPTankArrayLock colours{};
        ASSERT_TRUE(RpPTankAtomicLock(atomic, &positions, rpPTANKDFLAGPOSITION, rpPTANKLOCKWRITE));
        ASSERT_TRUE(RpPTankAtomicLock(atomic, &colours, rpPTANKDFLAGCOLOR, rpPTANKLOCKWRITE));
        RpPTankArrayLock rotations{};
        // Not asserted, unlike the two locks above: the point sprite tank has no rotation array,
        // its data stays null and the loop skips the angles.
        RpPTankAtomicLock(atomic, &rotations, rpPTANKDFLAG2DROTATE, rpPTANKLOCKWRITE);
        for (int32_t i = 0; i < Particles; ++i) {
            const int32_t column = i % 10;
            const int32_t row = i / 10;
            // Particle 37 is column 7, row 3, and lands at (1.95, -1.05, 10). The whole grid runs
            // from -4 to 3.65 across and from -3 to 2.85 upwards.
            const RwV3d p{-4.0f + 0.85f * float(column), -3.0f + 0.65f * float(row), 10.0f};
            // Stepping by the lock's stride, not by the element's size, keeps this right for both
            // the array and the structure layout.
            std::memcpy(positions.data + i * positions.stride, &p, sizeof(p));
            // At column and row 9 the values reach 231, 231, 65 and 237, so nothing wraps in a
            // byte.
            const uint8_t rgba[4] = {uint8_t(60 + 19 * column), uint8_t(60 + 19 * row), uint8_t(200 - 15 * column),
                                     uint8_t(120 + 13 * row)};
            std::memcpy(colours.data + i * colours.stride, rgba, 4);
            if (rotations.data) {
                const float angle = 0.157f * float(i);
                std::memcpy(rotations.data + i * rotations.stride, &angle, 4);
            }
        }
        // Unlocking moves the flags gathered by the write locks to the update flags, which the
        // next render hands to the instance step.
        RpPTankAtomicUnlock(atomic);
        // A new tank has none in use and would draw nothing.
        RpPTankAtomicGetData(atomic)->inUse = Particles;
    }

    // Vertex alpha does nothing on the driver: blending is on where the display turns it on.
    Image Draw(RpAtomic* atomic, bool blending = true) {
        engine.BeginFrame(0xFF102030);
        // The states are set inside the frame and before the callback, which draws with them. With
        // depth writes off, no particle hides a later one, so overlaps add up.
        RwD3D9SetRenderStateCached(D3D9::D3DRS_ALPHABLENDENABLE, blending ? 1 : 0);
        RwD3D9SetRenderStateCached(D3D9::D3DRS_ZWRITEENABLE, 0);
        atomic->renderCallBack(atomic);
        engine.EndFrame();
        return engine.PresentedFrame();
    }

    // The size is checked before the file is read. A tolerance of 2 is allowed here, against 0
    // between two runs of the same frame.
    static void ExpectGolden(const Image& frame, const char* file) {
        ASSERT_EQ(frame.width, uint32_t(Width));
        ASSERT_EQ(frame.height, uint32_t(Height));
        const std::filesystem::path golden = QNTest::TestDataDir() / "render" / "world" / file;
        Image expected;
        ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
        EXPECT_TRUE(QNTest::ImagesMatch(frame, expected, 2, file));
    }

    PTankTest::PTankEngine engine;
    std::vector<RpAtomic*> atomics;
};

TEST_F(PTankOpenGl, TurnedTexturedQuadsMatchTheirGoldenAndRepeatToThePixel) {
    RpAtomic* atomic = AdditiveTank(rpPTANKDFLAGCOLOR | rpPTANKDFLAG2DROTATE | rpPTANKDFLAGCNSVTX2TEXCOORDS, 0);
    ASSERT_NE(atomic, nullptr);
    // Makes sure the quad path is the one drawn, since the golden would otherwise be compared with
    // the wrong path.
    ASSERT_FALSE(RpPTankD3D9UsesPointSprites(atomic));
    RpPTankProperties* properties = RpPTankAtomicGetProperties(atomic);
    properties->size[0] = 0.9f;
    properties->size[1] = 0.6f;
    Fill(atomic);
    const Image first = Draw(atomic);
    // The first render clears the update flags, so this one draws from what was already instanced
    // and must still give the same pixels.
    const Image second = Draw(atomic);
    EXPECT_TRUE(QNTest::ImagesMatch(second, first, 0, "ptank_quads_twice"));
    ExpectGolden(first, "ptank_quads.png");
}

TEST_F(PTankOpenGl, PointSpritesMatchTheirGolden) {
    RpAtomic* atomic = AdditiveTank(rpPTANKDFLAGCOLOR, rpPTANKPFLAGPOINTSPRITES);
    ASSERT_NE(atomic, nullptr);
    ASSERT_TRUE(RpPTankD3D9UsesPointSprites(atomic));
    // A point sprite is square, so one size is enough.
    RpPTankAtomicGetProperties(atomic)->size[0] = 0.5f;
    Fill(atomic);
    const Image first = Draw(atomic);
    const Image second = Draw(atomic);
    EXPECT_TRUE(QNTest::ImagesMatch(second, first, 0, "ptank_sprites_twice"));
    ExpectGolden(first, "ptank_sprites.png");
}

TEST_F(PTankOpenGl, AParticleAtTheLookAtPointCoversTheScreenCentreWithItsColour) {
    for (const uint32_t platformFlags : {0u, rpPTANKPFLAGPOINTSPRITES}) {
        // Made without AdditiveTank, so there is no texture and the pixels can be compared with
        // the particle's own colour.
        RpAtomic* atomic = RpPTankAtomicCreate(1, rpPTANKDFLAGCOLOR, platformFlags);
        ASSERT_NE(atomic, nullptr);
        atomics.push_back(atomic);
        RpPTankAtomicGetProperties(atomic)->vertexAlpha = 0;
        RpPTankArrayLock positions{};
        RpPTankArrayLock colours{};
        ASSERT_TRUE(RpPTankAtomicLock(atomic, &positions, rpPTANKDFLAGPOSITION, rpPTANKLOCKWRITE));
        ASSERT_TRUE(RpPTankAtomicLock(atomic, &colours, rpPTANKDFLAGCOLOR, rpPTANKLOCKWRITE));
        const RwV3d lookAt{0, 0, 10};
        std::memcpy(positions.data, &lookAt, sizeof(lookAt));
        const uint8_t orange[4] = {250, 130, 20, 255};
        std::memcpy(colours.data, orange, 4);
        RpPTankAtomicUnlock(atomic);
        RpPTankAtomicGetData(atomic)->inUse = 1;
        // Without blending the colour replaces the background; added to it, red 250 plus 0x10
        // would already overflow.
        const Image frame = Draw(atomic, false);
        ASSERT_EQ(frame.width, uint32_t(Width));
        // The centre is pixel (80, 60). The two others, at (78, 58) and (82, 62), show that the
        // particle covers an area and not a single dot.
        for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{-2, -2}, std::pair{2, 2}}) {
            const uint8_t* pixel = frame.At(Width / 2 + dx, Height / 2 + dy);
            EXPECT_NEAR(pixel[0], 250, 2) << platformFlags;
            EXPECT_NEAR(pixel[1], 130, 2) << platformFlags;
            EXPECT_NEAR(pixel[2], 20, 2) << platformFlags;
        }
        // Red of the clear colour 0xFF102030. It fails if the particle fills the whole frame.
        const uint8_t* corner = frame.At(2, 2);
        EXPECT_EQ(corner[0], 0x10) << "the background stays";
    }
}

}  // namespace
