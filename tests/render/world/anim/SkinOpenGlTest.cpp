// The skinned Puppet drawn on the OpenGL device in a lit world, skinned on
// the processor at the start of its wave and halfway through, against its
// goldens; with vertex shaders on, the shader-skinned picture matches them too.
#include "PuppetSkin.h"
#include "SkinD3D9Engine.h"

#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/world/OpenGlWorld.h"
#include "render/world/anim/RpSkinD3D9.h"
#include "render/world/hanim/RpHAnimKeyBuilder.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpLight.h"
#include "render/world/sectors/RpWorld.h"
#include "support/Image.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace D3D9;
using QNTest::Image;

// The size of the frames drawn, which the golden pictures must share.
constexpr int32_t Width = 160;
constexpr int32_t Height = 120;

// Holds one lit scene for each test: the puppet's clump with both lights, in a world with the
// engine's camera. Members stay null until Start has made them.
class SkinOpenGl : public testing::Test {
protected:
    // Returns false just when the engine cannot start, which the tests turn into a skip. At that
    // point nothing else has been created.
    bool Start(const AdapterProfile& profile) {
        if (!engine.Start(BackEnd::OpenGL, Width, Height, profile))
            return false;
        const RwBBox box{{20, 20, 20}, {-20, -20, -20}};
        world = RpWorldCreate(&box);
        // The puppet on a stage 2.6 in front of the camera, facing it.
        const std::vector<RwFrame*> frames = Puppet::MakeFrames();
        clump = RpClumpCreate();
        RwFrame* stage = RwFrameCreate();
        // The stage is a parent above the puppet's root, so the whole figure can be placed without
        // touching the root's own matrix.
        RwFrameAddChild(stage, frames[0]);
        RpClumpSetFrame(clump, stage);
        const RwV3d yAxis{0, 1, 0};
        const RwV3d at{0, -0.95f, 2.6f};
        // The turn comes before the move. In the other order the half turn would also swing the
        // offset round, from 2.6 in front of the camera to 2.6 behind it.
        RwFrameRotate(stage, &yAxis, 180.0f, RwCombineReplace);
        RwFrameTranslate(stage, &at, RwCombinePostConcat);
        hierarchy = RpHAnimFrameGetHierarchy(frames[0]);
        RpHAnimHierarchyAttach(hierarchy);
        RpMaterial* cloth = Material(0xFFD0A060, 0xFF6080C0);
        RpMaterial* face = Material(0xFFF0D0B0, 0xFFC08060);
        RpGeometry* geometry = Puppet::SkinnedBody(cloth, face);
        RpMaterialDestroy(cloth);
        RpMaterialDestroy(face);
        atomic = AtomicCreate();
        AtomicSetGeometry(atomic, geometry, 0);
        RpGeometryDestroy(geometry);
        // The atomic sits on the puppet's root, not on the stage that carries the clump.
        RpAtomicSetFrame(atomic, frames[0]);
        RpClumpAddAtomic(clump, atomic);
        RpSkinAtomicSetHAnimHierarchy(atomic, hierarchy);
        RpSkinAtomicSetType(atomic, 1);
        wave = RpHAnimBuildStdAnimation(Puppet::WaveKeys(), Puppet::WaveDuration);
        RtAnimInterpolatorSetCurrentAnim(hierarchy->currentAnim, wave);

        sun = LightCreate(rpLIGHTDIRECTIONAL);
        const RwRGBAReal white{0.8f, 0.8f, 0.8f, 1};
        RpLightSetColor(sun, &white);
        sunFrame = RwFrameCreate();
        const RwV3d xAxis{1, 0, 0};
        RwFrameRotate(sunFrame, &yAxis, 25.0f, RwCombineReplace);
        RwFrameRotate(sunFrame, &xAxis, 30.0f, RwCombinePostConcat);
        RwObjectSetFrame(&sun->object, sunFrame);
        ambient = LightCreate(rpLIGHTAMBIENT);
        const RwRGBAReal grey{0.3f, 0.3f, 0.3f, 1};
        RpLightSetColor(ambient, &grey);
        for (RpLight* light : {sun, ambient}) {
            light->object.object.flags = rpLIGHTLIGHTATOMICS;
            // The lights join the clump before it is added to the world, so they go in along with
            // it.
            RpClumpAddLight(clump, light);
        }
        RpWorldAddClump(world, clump);
        RpWorldAddCamera(world, engine.camera);
        return true;
    }

    void TearDown() override {
        // Each step is guarded because Start may have returned early, and TearDown runs after a
        // skip as well.
        if (world)
            RpWorldRemoveCamera(world, engine.camera);
        // The clump goes before the sun's frame and the animation, as its light and its hierarchy
        // use them.
        if (clump)
            RpClumpDestroy(clump);
        if (sunFrame)
            RwFrameDestroy(sunFrame);
        if (wave)
            RtAnimAnimationDestroy(wave);
        if (world)
            WorldDestroy(world);
    }

    static RpMaterial* Material(uint32_t even, uint32_t odd) {
        RpMaterial* material = MaterialCreate();
        RwTexture* texture = WorldTest::Checker(even, odd);
        MaterialSetTexture(material, texture);
        // The material keeps its own reference to the texture, so the one from creation can go.
        RwTextureDestroy(texture);
        material->surfaceProps = {1.0f, 0.0f, 1.0f};
        return material;
    }

    // Poses the puppet, draws one whole camera frame and returns the picture that was presented.
    // It can be called repeatedly with any times in the wave, in any order.
    Image Draw(float time) {
        RtAnimInterpolatorSetCurrentTime(hierarchy->currentAnim, time);
        // The matrices must be current before the world is rendered, because the skinning reads
        // them.
        RpHAnimHierarchyUpdateMatrices(hierarchy);
        RwRGBA background{90, 110, 140, 255};
        EXPECT_EQ(RwCameraBeginUpdate(engine.camera), engine.camera);
        EXPECT_TRUE(RwCameraClear(engine.camera, &background, RwCameraClearImage | RwCameraClearZ));
        // The states are set for each frame through the cache, so the picture does not depend on
        // what an earlier draw left behind.
        RwD3D9SetRenderStateCached(D3DRS_ZENABLE, 1);
        RwD3D9SetRenderStateCached(D3DRS_ZWRITEENABLE, 1);
        RwD3D9SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
        RwD3D9SetRenderStateCached(D3DRS_ALPHABLENDENABLE, 0);
        EXPECT_EQ(RpWorldRender(world), world);
        EXPECT_EQ(RwCameraEndUpdate(engine.camera), engine.camera);
        EXPECT_NE(RwCameraShowRaster(engine.camera, nullptr, 0), nullptr);
        return engine.PresentedFrame();
    }

    static void ExpectGolden(const Image& frame, const char* file, int tolerance, const char* name) {
        const std::filesystem::path golden = QNTest::TestDataDir() / "render" / "world" / file;
        Image expected;
        // A golden that cannot be read ends the check here, before there is anything to compare.
        ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
        EXPECT_TRUE(QNTest::ImagesMatch(frame, expected, tolerance, name));
    }

    SkinTest::SkinD3D9Engine engine;
    RpWorld* world = nullptr;
    RpClump* clump = nullptr;
    RpAtomic* atomic = nullptr;
    RpHAnimHierarchy* hierarchy = nullptr;
    RtAnimAnimation* wave = nullptr;
    RpLight* sun = nullptr;
    RpLight* ambient = nullptr;
    RwFrame* sunFrame = nullptr;
};

TEST_F(SkinOpenGl, ThePuppetSkinnedOnTheProcessorMatchesItsGoldensTwice) {
    if (!Start(StartingProfile()))
        GTEST_SKIP() << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
    const Image rest = Draw(0.0f);
    const Image half = Draw(Puppet::WaveDuration / 2);
    ExpectGolden(rest, "skinned_puppet_rest.png", 2, "SkinnedPuppetRest");
    ExpectGolden(half, "skinned_puppet_half.png", 2, "SkinnedPuppetHalf");
    // Drawn again after the other pose with a tolerance of 0: each picture must depend on the time
    // alone, with nothing left over from the pose before.
    EXPECT_TRUE(QNTest::ImagesMatch(Draw(0.0f), rest, 0, "SkinnedPuppetRestAgain"));
    EXPECT_TRUE(QNTest::ImagesMatch(Draw(Puppet::WaveDuration / 2), half, 0, "SkinnedPuppetHalfAgain"));
}

TEST_F(SkinOpenGl, ThePuppetSkinnedByVertexShadersMatchesTheSameGoldens) {
    AdapterProfile profile = StartingProfile();
    profile.caps.VertexShaderVersion = 0xFFFE0101;
    profile.caps.PixelShaderVersion = 0xFFFF0101;
    profile.caps.MaxVertexShaderConst = 256;
    if (!Start(profile))
        GTEST_SKIP() << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
    const Image half = Draw(Puppet::WaveDuration / 2);
    // Makes sure the shader did the skinning; otherwise the comparison would just repeat the
    // processor test.
    EXPECT_EQ(RpSkinGeometryGetSkin(atomic->geometry)->useVertexShader, 1);
    // The device blends in another order than the processor: a few edge pixels may fall the other way.
    Image expected;
    ASSERT_TRUE(QNTest::ReadPng(QNTest::TestDataDir() / "render" / "world" / "skinned_puppet_half.png", expected));
    // Both pictures are indexed with one counter below, so their sizes have to match first.
    ASSERT_EQ(half.rgba.size(), expected.rgba.size());
    int off = 0;
    // Four bytes a pixel, with alpha left out. The break counts a pixel once even if several
    // channels differ.
    for (size_t p = 0; p < half.rgba.size(); p += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(half.rgba[p + c]) - int(expected.rgba[p + c])) > 2) {
                ++off;
                break;
            }
    // Eight of 160 * 120 = 19200 pixels may differ.
    EXPECT_LE(off, 8) << "pixels off by more than 2 of " << half.rgba.size() / 4;
}

}  // namespace
