// Scenes of real world objects drawn by RpWorldRender through a camera in the
// world on the OpenGL device: the lit, textured cube as an atomic of a clump,
// and two prelit sectors with an atomic standing on both, against the goldens
// their stand-in scenes made.
#include "OpenGlWorld.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/sectors/RpWorld.h"
#include "support/Image.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

using namespace D3D9;
using QNTest::Image;

// The engine, the camera and the size check in ExpectGolden share these two values, so the golden
// pictures have to be of 160 x 120 as well.
constexpr int32_t Width = 160;
constexpr int32_t Height = 120;

const RwV3d XAxis{1, 0, 0};
const RwV3d YAxis{0, 1, 0};

class WorldOpenGl : public testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves the test body unrun, but googletest still calls TearDown, which is
        // why that tests `camera` and `world` for null.
        if (!engine.Start(Width, Height, 1 << 18))
            GTEST_SKIP() << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
        camera = WorldTest::CreateSceneCamera(Width, Height);
        ASSERT_NE(camera, nullptr);
    }

    // The order matters: the camera leaves the world before it dies, clumps and loose lights go
    // while the world still exists, and the frames go last because lights are attached to them.
    void TearDown() override {
        if (camera) {
            if (world)
                RpWorldRemoveCamera(world, camera);
            WorldTest::DestroySceneCamera(camera);
        }
        for (RpClump* clump : clumps)
            RpClumpDestroy(clump);
        for (RpLight* light : lights)
            LightDestroy(light);
        if (world)
            WorldDestroy(world);
        for (RwFrame* frame : frames)
            RwFrameDestroy(frame);
    }

    // Reads back the parent that RwObjectSetFrame stored, so it is valid just for a light that
    // already has a frame, such as one from Light().
    static RwFrame* FrameOf(RpLight* light) {
        return static_cast<RwFrame*>(light->object.object.parent);
    }

    // A light on a frame of its own, destroyed with the test.
    RpLight* Light(int32_t kind, RwRGBAReal colour) {
        // The frame is listed for TearDown but the light is not. The caller either gives the light
        // to a clump or pushes it onto `lights`, as the two tests do.
        RpLight* light = LightCreate(kind);
        RpLightSetColor(light, &colour);
        frames.push_back(RwFrameCreate());
        RwObjectSetFrame(&light->object, frames.back());
        return light;
    }

    // A leaf of 8 x 8 quads over 4 x 4 in the plane y = 0 from (x, 0, 0), in
    // the world's material `material`: normals up, two sets of texture
    // coordinates over the grid, prelit in `colour`.
    static RpWorldSector* Grid(float x, uint16_t material, RwRGBA colour) {
        // With N = 8 there are 9 points a side, 0.5 apart: 9 * 9 = 81 vertices and 2 * 8 * 8 = 128
        // triangles, so the vertex indices fit easily in 16 bits.
        constexpr int32_t N = 8;
        constexpr int32_t Side = N + 1;
        constexpr float Step = 4.0f / N;
        const RwBBox box{{x + 4, 0, 4}, {x, 0, 0}};
        RpWorldSector* leaf = RpWorldSectorCreateLeaf(&box, Side * Side, 2 * N * N, 0x08 | 0x10 | 0x80);
        for (int32_t z = 0; z < Side; ++z)
            for (int32_t column = 0; column < Side; ++column) {
                // Vertices run along x first, then z. Column 3 of row 2 is vertex 2 * 9 + 3 = 21,
                // at (x + 1.5, 0, 1).
                const int32_t i = z * Side + column;
                leaf->vertices[i] = {x + Step * float(column), 0, Step * float(z)};
                // A normal is packed as four signed bytes, 127 standing for 1 and the fourth byte
                // left at 0, hence the stride of 4 in the copy below.
                const int8_t up[4] = {0, 127, 0, 0};
                std::copy(up, up + 4, leaf->normals + 4 * i);
                leaf->texCoords[0][i] = {float(column) / N, float(z) / N};
                // The second set swaps the two axes of the first, so a draw that picked the wrong
                // set would lay the checks out differently.
                leaf->texCoords[1][i] = {float(z) / N, float(column) / N};
                leaf->preLitLum[i] = colour;
            }
        RpPolygon* polygon = leaf->polygons;
        for (int32_t z = 0; z < N; ++z)
            for (int32_t column = 0; column < N; ++column) {
                // Each cell is cut along the diagonal from `right` to `above`, and both halves
                // wind the same way. Cell 0 gives {0, 9, 1} and {1, 9, 10}, whose edges turn
                // towards +y like the stored normals.
                const auto corner = uint16_t(z * Side + column);
                const auto right = uint16_t(corner + 1);
                const auto above = uint16_t(corner + Side);
                *polygon++ = {{corner, above, right}, material};
                *polygon++ = {{right, above, uint16_t(above + 1)}, material};
            }
        return leaf;
    }

    // A material of a checkered texture, with no specular part.
    static RpMaterial* Material(uint32_t even, uint32_t odd) {
        RpMaterial* material = MaterialCreate();
        RwTexture* texture = WorldTest::Checker(even, odd);
        MaterialSetTexture(material, texture);
        // The material holds its own reference to the texture, so this gives up the one from
        // creation and leaves the material as the holder.
        RwTextureDestroy(texture);
        material->surfaceProps = {1.0f, 0.0f, 1.0f};
        return material;
    }

    // A clump of one atomic of `geometry` on the clump's frame.
    RpClump* ClumpOf(RpGeometry* geometry) {
        RpClump* clump = RpClumpCreate();
        clumps.push_back(clump);
        RpClumpSetFrame(clump, RwFrameCreate());
        RpAtomic* atomic = AtomicCreate();
        AtomicSetGeometry(atomic, geometry, 0);
        RpGeometryDestroy(geometry);
        RpAtomicSetFrame(atomic, RpClumpGetFrame(clump));
        RpClumpAddAtomic(clump, atomic);
        return clump;
    }

    // Draws one whole frame and returns what was presented. The render states are set anew on
    // every call, so that a second frame starts from the same depth, cull and blend states as the
    // first.
    Image Draw(RwRGBA background, D3DCULL cull) {
        EXPECT_EQ(RwCameraBeginUpdate(camera), camera);
        EXPECT_TRUE(RwCameraClear(camera, &background, RwCameraClearImage | RwCameraClearZ));
        RwD3D9SetRenderStateCached(D3DRS_ZENABLE, 1);
        RwD3D9SetRenderStateCached(D3DRS_ZWRITEENABLE, 1);
        RwD3D9SetRenderStateCached(D3DRS_CULLMODE, cull);
        RwD3D9SetRenderStateCached(D3DRS_ALPHABLENDENABLE, 0);
        EXPECT_EQ(RpWorldRender(world), world);
        EXPECT_EQ(RwCameraEndUpdate(camera), camera);
        EXPECT_NE(RwCameraShowRaster(camera, nullptr, 0), nullptr);
        return engine.PresentedFrame();
    }

    // A failed ASSERT in here leaves just this helper and not the calling test, so it is best
    // called last.
    void ExpectGolden(const Image& frame, const char* file, const char* name) {
        ASSERT_EQ(frame.width, uint32_t(Width));
        ASSERT_EQ(frame.height, uint32_t(Height));
        const std::filesystem::path golden = QNTest::TestDataDir() / "render" / "core" / "d3d9" / file;
        Image expected;
        ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
        // The golden comparison is given 2 where the comparisons of repeated frames are given 0: a
        // repeat has to match more strictly than a stored picture.
        EXPECT_TRUE(QNTest::ImagesMatch(frame, expected, 2, name));
    }

    WorldTest::OpenGlEngine engine;
    std::vector<RpClump*> clumps;
    // Lights added straight to the world. Those handed to a clump must stay out of this list,
    // since the clump is destroyed first.
    std::vector<RpLight*> lights;
    std::vector<RwFrame*> frames;
    // Made by each test rather than in SetUp, because the two scenes need different boxes.
    RpWorld* world = nullptr;
    RwCamera* camera = nullptr;
};

TEST_F(WorldOpenGl, ALitCubeInAWorldMatchesItsGoldenFrame) {
    const RwBBox box{{20, 20, 20}, {-20, -20, -20}};
    world = RpWorldCreate(&box);
    ASSERT_NE(world, nullptr);
    RpMaterial* material = Material(0xFFF0C850, 0xFF50A0F0);
    RpClump* clump =
        ClumpOf(WorldTest::CreateCube(rpGEOMETRYNORMALS | rpGEOMETRYTEXTURED | rpGEOMETRYLIGHT, 1.0f, 1.75f, material));
    RpMaterialDestroy(material);
    // Turned to show three faces, 6 in front of the camera.
    RwFrame* frame = RpClumpGetFrame(clump);
    const RwV3d at{0, 0, 6};
    // Replace discards the old matrix and each PostConcat applies after what is there. The move
    // has to come last: before the turns, the cube would swing round the world's origin instead of
    // turning on its own centre at (0, 0, 6).
    RwFrameRotate(frame, &YAxis, 35.0f, RwCombineReplace);
    RwFrameRotate(frame, &XAxis, -25.0f, RwCombinePostConcat);
    RwFrameTranslate(frame, &at, RwCombinePostConcat);

    // A grey light from above and behind the camera; a warm point light beside the cube.
    RpLight* sun = Light(rpLIGHTDIRECTIONAL, {0.5f, 0.5f, 0.5f, 1});
    RwFrameRotate(FrameOf(sun), &YAxis, 30.0f, RwCombineReplace);
    RwFrameRotate(FrameOf(sun), &XAxis, 35.0f, RwCombinePostConcat);
    RpLight* lamp = Light(rpLIGHTPOINT, {0.5f, 0.35f, 0.2f, 1});
    // The lamp at (3, 0.5, 4.5) is about 3.4 from the cube's centre, well within this radius.
    lamp->radius = 6.0f;
    const RwV3d position{3.0f, 0.5f, 4.5f};
    RwFrameTranslate(FrameOf(lamp), &position, RwCombineReplace);
    for (RpLight* light : {sun, lamp}) {
        // The flags are assigned, not or-ed in, so these lights act on atomics alone.
        light->object.object.flags = rpLIGHTLIGHTATOMICS;
        RpClumpAddLight(clump, light);
    }
    // The clump is added once its atomic and lights are in it, so they enter the world along with
    // it.
    RpWorldAddClump(world, clump);
    RpWorldAddCamera(world, camera);

    const Image frameOne = Draw({200, 160, 120, 255}, D3DCULL_CCW);
    // The same scene drawn again has to give the same picture, which shows that the first frame
    // left no state behind that changes the next.
    const Image frameTwo = Draw({200, 160, 120, 255}, D3DCULL_CCW);
    EXPECT_TRUE(QNTest::ImagesMatch(frameTwo, frameOne, 0, "WorldLitCubeTwice"));
    ExpectGolden(frameOne, "lit_cube.png", "WorldLitCube");
}

TEST_F(WorldOpenGl, TwoSectorsWithAnAtomicMatchTheirGoldenFrame) {
    const RwBBox box{{4, 0, 4}, {-4, 0, 0}};
    world = RpWorldCreate(&box);
    ASSERT_NE(world, nullptr);
    world->worldFlags = rpGEOMETRYPRELIT | rpGEOMETRYNORMALS | rpGEOMETRYLIGHT | rpGEOMETRYTEXTURED;
    RpMaterial* grass = Material(0xFF60B040, 0xFF408830);
    RpMaterial* stone = Material(0xFFC0B8A8, 0xFF908878);
    // The indices are asserted because Grid writes them into its polygons: 0 must be the grass of
    // the left sector and 1 the stone of the right one.
    ASSERT_EQ(RpWorldAddMaterial(world, grass), 0);
    ASSERT_EQ(RpWorldAddMaterial(world, stone), 1);
    RpMaterialDestroy(grass);
    RpMaterialDestroy(stone);
    RpWorldSector* left = Grid(-4, 0, {70, 60, 40, 255});
    RpWorldSector* right = Grid(0, 1, {30, 40, 70, 255});
    // The left grid covers x from -4 to 0 and the right one from 0 to 4, so the plane at 0
    // separates them and both of its bounds are 0.
    ASSERT_NE(RpWorldSetSectorTree(world, RpPlaneSectorCreate(RpSectorTypePlaneX, 0, left, right, 0, 0)), nullptr);

    // Above and behind the sectors, looking down on them, under a grey-white sun.
    const RwV3d eye{0, 3.5f, -2.5f};
    // Tilted 40 degrees down from a height of 3.5, the middle of the view meets the ground at
    // about z = -2.5 + 4.17 = 1.67, close to the box at z = 2.
    RwFrameRotate(RwCameraGetFrame(camera), &XAxis, 40.0f, RwCombineReplace);
    RwFrameTranslate(RwCameraGetFrame(camera), &eye, RwCombinePostConcat);
    RpLight* sun = Light(rpLIGHTDIRECTIONAL, {0.7f, 0.7f, 0.6f, 1});
    RwFrameRotate(FrameOf(sun), &XAxis, 60.0f, RwCombineReplace);
    RwFrameRotate(FrameOf(sun), &YAxis, 30.0f, RwCombinePostConcat);
    WorldAddLight(world, sun);
    lights.push_back(sun);

    // A box 1 wide on the boundary of the two sectors.
    RpMaterial* paint = Material(0xFFF0C850, 0xFF50A0F0);
    RpClump* clump =
        ClumpOf(WorldTest::CreateCube(rpGEOMETRYNORMALS | rpGEOMETRYTEXTURED | rpGEOMETRYLIGHT, 0.5f, 0.9f, paint));
    RpMaterialDestroy(paint);
    // The cube reaches 0.5 from its centre, so a height of 0.5 rests it on the ground. Turned by
    // 30 degrees, it reaches about 0.68 to either side of the boundary at x = 0.
    const RwV3d standing{0, 0.5f, 2};
    RwFrameRotate(RpClumpGetFrame(clump), &YAxis, 30.0f, RwCombineReplace);
    RwFrameTranslate(RpClumpGetFrame(clump), &standing, RwCombinePostConcat);
    RpWorldAddClump(world, clump);
    RpWorldAddCamera(world, camera);

    // The result is dropped on purpose: taking the count restarts it, so the next one covers the
    // first Draw alone.
    engine.TakeDrawCount();
    const Image frameOne = Draw({40, 60, 90, 255}, D3DCULL_NONE);
    EXPECT_EQ(engine.TakeDrawCount(), 3u) << "two sectors and the box once";
    RpAtomic* atomic = RW_LINK_OWNER(clump->atomicList.link.next, RpAtomic, inClumpLink);
    int ties = 0;
    // The list is a ring through its own head link, so the walk ends on coming back to the head.
    // It is done after a Draw because the ties are brought up to date when the frames are
    // synchronised.
    for (RwLLLink* link = atomic->llWorldSectorsInAtomic.link.next; link != &atomic->llWorldSectorsInAtomic.link;
         link = link->next)
        ++ties;
    EXPECT_EQ(ties, 2) << "the box stands on both sectors";
    const Image frameTwo = Draw({40, 60, 90, 255}, D3DCULL_NONE);
    EXPECT_TRUE(QNTest::ImagesMatch(frameTwo, frameOne, 0, "WorldSectorsTwice"));
    ExpectGolden(frameOne, "lit_sectors.png", "WorldSectors");
}

}  // namespace
