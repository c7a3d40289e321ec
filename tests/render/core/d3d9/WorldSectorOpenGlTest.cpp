// World sectors drawn through the world-sector all-in-one node, its lighting
// and the default render step on the OpenGL device: two prelit, textured
// sectors lit by a directional light, with an atomic standing on them,
// against their golden frame.
#include "SectorWorld.h"

#include "render/core/RpAtomicServices.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwRaster.h"
#include "render/core/RwResources.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9AtomicAllInOne.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9WorldSectorAllInOne.h"
#include "support/Image.h"
#include "support/Paths.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using namespace D3D9;
using namespace RenderTest;
using QNTest::Image;

// Builds a fixed scene in SetUp, renders it through the sector and atomic node bodies, and reads
// the presented pixels back for comparison. The atomic is a plain struct that the node reaches
// through the installed service callbacks, which answer from one global pointer. Draw can leave
// the atomic out, and the test uses the difference to measure how much of the ground it hides.
// Without a usable OpenGL device the fixture skips, so the teardown has to cope with a scene that
// was only partly built.
constexpr int32_t Width = 160;
constexpr int32_t Height = 120;
// The test tells ground from background by an exact match with this colour, so no sector pixel
// should come out the same.
constexpr RwRGBA Background{40, 60, 90, 255};

// The atomic standing on the sectors.
struct Standing {
    uint8_t kind = 1;
    RpGeometry* geometry = nullptr;
    RwFrame* frame = nullptr;
    // The service hands out this field's address, so the node can store its instance data here;
    // TearDown frees it.
    RwResEntry* entry = nullptr;
    // In world space, so its centre has to follow the position given to the frame in MakeBox. The
    // half diagonal of a unit box is about 0.866, which 0.9 encloses.
    RwSphere sphere{{0, 0.5f, 2}, 0.9f};
};

// The service callbacks are lambdas without captures and can only find the atomic through a
// global.
Standing* g_atomic = nullptr;

// A texture of 4 x 4 texels in two colours (ARGB), checkered by texel.
RwTexture* Checker(uint32_t even, uint32_t odd) {
    RwRaster* raster = RwRasterCreate(4, 4, 32, int32_t(rwRASTERTYPETEXTURE | rwRASTERFORMAT8888));
    if (!raster)
        return nullptr;
    uint8_t* bits = RwRasterLock(raster, 0, rwRASTERLOCKWRITE);
    // A failed lock leaves bits null and the loop does not run.
    for (int32_t y = 0; bits && y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            // Texel (0, 0) has an even sum and takes the first colour, (1, 0) the second.
            const uint32_t texel = (x + y) % 2 ? odd : even;
            // Rows are stepped by the raster's own stride, which may be wider than the 16 bytes of
            // four texels.
            std::memcpy(bits + y * raster->stride + 4 * x, &texel, 4);
        }
    RwRasterUnlock(raster);
    RwTexture* texture = RwTextureCreate(raster);
    texture->filterAddressing = 0x1101;  // nearest, wrapped
    return texture;
}

class WorldSectorOpenGl : public SectorFixture {
protected:
    void SetUp() override {
        backEnd = BackEnd::OpenGL;
        arenaSize = 1 << 18;
        ASSERT_TRUE(Open(Width, Height));
        if (!Start())
            GTEST_SKIP() << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
        TakeError();
        InstallWorld();
        g_atomic = &m_atomic;
        RpAtomicService atomics{};
        atomics.geometry = [](RpAtomic*) { return g_atomic->geometry; };
        atomics.frame = [](RpAtomic*) { return g_atomic->frame; };
        atomics.instanceData = [](RpAtomic*) { return &g_atomic->entry; };
        atomics.worldBoundingSphere = [](RpAtomic*) -> const RwSphere* { return &g_atomic->sphere; };
        // The atomic has no sector lights of its own here; the sun reaches it through the world's
        // global lights.
        atomics.forAllSectorLights = [](RpAtomic*, RpSectorLightCallBack, void*) {};
        atomics.worldCurrent = [] { return true; };
        // The lights of this scene are SceneLight objects passed as RpLight pointers, so the cast
        // goes back to the real type.
        atomics.lightMark = [](RpLight* light) { return &reinterpret_cast<SceneLight*>(light)->mark; };
        RpSetAtomicService(&atomics);

        m_sectorNode.definition = RwD3D9GetWorldSectorAllInOneNode();
        m_atomicNode.definition = RwD3D9GetAtomicAllInOneNode();
        // Each node has its own steps, and both are attached before the init calls that follow.
        m_sectorNode.privateData = &m_sectorSteps;
        m_atomicNode.privateData = &m_atomicSteps;
        RwD3D9WorldSectorAllInOneNodeInit(&m_sectorNode);
        RwD3D9AtomicAllInOneNodeInit(&m_atomicNode);

        m_cameraFrame = RwFrameCreate();
        m_camera = RwCameraCreate();
        ASSERT_NE(m_camera, nullptr);
        RwCameraSetFrame(m_camera, m_cameraFrame);
        m_camera->frameBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPECAMERA);
        m_camera->zBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPEZBUFFER);
        // The ratio 0.5 / 0.375 equals 160 / 120, so the picture is not stretched. A change of the
        // frame size needs a matching window.
        const RwV2d window{0.5f, 0.375f};
        RwCameraSetViewWindow(m_camera, &window);
        RwCameraSetNearClipPlane(m_camera, 0.5f);
        // Above and behind the sectors, looking down on them.
        const RwV3d right{1, 0, 0};
        const RwV3d eye{0, 3.5f, -2.5f};
        // Replace drops the old matrix, and the translation is applied after the rotation, so the
        // eye stays exactly at its world position. Tilted 40 degrees down from a height of 3.5,
        // the view axis meets the ground near z = 1.7, close to the box at z = 2.
        RwFrameRotate(m_cameraFrame, &right, 40.0f, RwCombineReplace);
        RwFrameTranslate(m_cameraFrame, &eye, RwCombinePostConcat);

        // A grey-white sun from above and to the side, lighting atomics and sectors.
        const RwV3d up{0, 1, 0};
        // Both flags are needed: the sectors ignore a light without rpLIGHTLIGHTWORLD.
        m_sun.info = {rpLIGHTDIRECTIONAL, rpLIGHTLIGHTATOMICS | rpLIGHTLIGHTWORLD, 0.7f, 0.7f, 0.6f, 0.0f, 0.0f,
                      RwFrameCreate()};
        RwFrameRotate(m_sun.info.frame, &right, 60.0f, RwCombineReplace);
        RwFrameRotate(m_sun.info.frame, &up, 30.0f, RwCombinePostConcat);
        AddLightSlot(m_sun);
        CurrentWorld().globalLights = {&m_sun};
        CurrentWorld().flags = rpGEOMETRYPRELIT | rpGEOMETRYNORMALS | rpGEOMETRYLIGHT | rpGEOMETRYTEXTURED;

        m_grass.texture = Checker(0xFF60B040, 0xFF408830);
        m_stone.texture = Checker(0xFFC0B8A8, 0xFF908878);
        m_box.texture = Checker(0xFFF0C850, 0xFF50A0F0);
        // The grids cover x from -4 to 0 and from 0 to 4, sharing the edge at x = 0. Their
        // different prelight colours show that the vertex colours take part in the result.
        MakeGrid(m_left, 8, 4.0f, {-4, 0, 0}, AsMaterial(m_grass), {70, 60, 40, 255});
        MakeGrid(m_right, 8, 4.0f, {0, 0, 0}, AsMaterial(m_stone), {30, 40, 70, 255});
        MakeBox();
    }

    // Pointers are tested because SetUp may have skipped or stopped before creating them.
    void TearDown() override {
        Release(m_left);
        Release(m_right);
        if (m_atomic.entry)
            RwResourcesFreeEntry(m_atomic.entry);
        if (m_atomic.geometry)
            RpGeometryDestroy(m_atomic.geometry);
        if (m_camera) {
            RwRasterDestroy(m_camera->frameBuffer);
            RwRasterDestroy(m_camera->zBuffer);
            // The rasters were attached by hand, so they are destroyed by hand and detached before
            // the camera goes.
            m_camera->frameBuffer = m_camera->zBuffer = nullptr;
            RwCameraDestroy(m_camera);
        }
        for (RwFrame* frame : {m_atomic.frame, m_cameraFrame, m_sun.info.frame})
            if (frame)
                RwFrameDestroy(frame);
        for (CountedMaterial* material : {&m_grass, &m_stone, &m_box})
            if (material->texture)
                RwTextureDestroy(material->texture);
        // The atomic is a member of the fixture, so the global must not outlive it.
        g_atomic = nullptr;
        SectorFixture::TearDown();
    }

    // A box 1 wide standing on the boundary of the two sectors: four vertices a
    // face with the face's normal, one material.
    void MakeBox() {
        // Six faces of four vertices and two triangles each. Corners are not shared between faces,
        // because each face needs its own normal there.
        RpGeometry* geometry =
            RpGeometryCreate(24, 12, rpGEOMETRYNORMALS | rpGEOMETRYTEXTURED | rpGEOMETRYLIGHT);
        ASSERT_NE(geometry, nullptr);
        // Each row holds the face's normal and then the two directions that span it.
        const RwV3d faces[6][3] = {
            {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
            {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
            {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        };
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        RpMorphTarget& target = geometry->morphTarget[0];
        for (int face = 0; face < 6; ++face) {
            const RwV3d& n = faces[face][0];
            const RwV3d& u = faces[face][1];
            const RwV3d& v = faces[face][2];
            for (int corner = 0; corner < 4; ++corner) {
                const int i = face * 4 + corner;
                const float s = corners[corner][0];
                const float t = corners[corner][1];
                // The face centre plus or minus both directions, halved. The first corner of the
                // first face gives 0.5 * (-1, -1, -1) = (-0.5, -0.5, -0.5).
                target.verts[i] = {0.5f * (n.x + s * u.x + t * v.x), 0.5f * (n.y + s * u.y + t * v.y),
                                   0.5f * (n.z + s * u.z + t * v.z)};
                target.normals[i] = n;
                // The second coordinate is flipped, so that t = 1, the top of a side face, gets 0,
                // the first row of the texture.
                geometry->texCoords[0][i] = {(s + 1) * 0.5f, (1 - t) * 0.5f};
            }
            const auto first = uint16_t(face * 4);
            // The quad is split along the diagonal from its first corner; face 2 gives (8, 9, 10)
            // and (8, 10, 11). The material index -1 is a placeholder until the loop below assigns
            // one.
            geometry->triangles[2 * face] = {{first, uint16_t(first + 1), uint16_t(first + 2)}, -1};
            geometry->triangles[2 * face + 1] = {{first, uint16_t(first + 2), uint16_t(first + 3)}, -1};
        }
        for (int i = 0; i < 12; ++i)
            RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[i], AsMaterial(m_box));
        target.boundingSphere = {{0, 0, 0}, 0.9f};
        // Unlocking builds the meshes from the triangles and their materials, so it has to follow
        // both loops.
        ASSERT_NE(RpGeometryUnlock(geometry), nullptr);
        m_atomic.geometry = geometry;
        m_atomic.frame = RwFrameCreate();
        const RwV3d up{0, 1, 0};
        const RwV3d position{0, 0.5f, 2};
        // Turned about its own centre first and then moved. Raised by half its height, the box
        // rests on the ground at y = 0.
        RwFrameRotate(m_atomic.frame, &up, 30.0f, RwCombineReplace);
        RwFrameTranslate(m_atomic.frame, &position, RwCombinePostConcat);
    }

    // Uses EXPECT throughout, since ASSERT needs a function that returns void.
    Image Draw(bool withAtomic = true) {
        RwRGBA colour = Background;
        EXPECT_EQ(RwCameraBeginUpdate(m_camera), m_camera);
        EXPECT_TRUE(RwCameraClear(m_camera, &colour, RwCameraClearImage | RwCameraClearZ));
        RwD3D9SetRenderStateCached(D3DRS_ZENABLE, 1);
        RwD3D9SetRenderStateCached(D3DRS_ZWRITEENABLE, 1);
        // Without culling the picture does not depend on the winding of the grids or the box.
        RwD3D9SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
        for (FakeSector* sector : {&m_left, &m_right}) {
            const RwPipelineExecParams params{sector, nullptr};
            EXPECT_TRUE(RwD3D9WorldSectorAllInOneNodeBody(&m_sectorNode, &params));
        }
        if (withAtomic) {
            const RwPipelineExecParams params{&m_atomic, nullptr};
            EXPECT_TRUE(RwD3D9AtomicAllInOneNodeBody(&m_atomicNode, &params));
        }
        EXPECT_EQ(RwCameraEndUpdate(m_camera), m_camera);
        // The frame is shown before it is read, because the read returns what was presented.
        EXPECT_TRUE(RwD3D9RasterShowRaster(m_camera->frameBuffer, nullptr, 0));
        Image frame;
        EXPECT_TRUE(Recording().ReadPresentedFrame(frame.rgba, frame.width, frame.height));
        return frame;
    }

    CountedMaterial m_grass;
    CountedMaterial m_stone;
    CountedMaterial m_box;
    FakeSector m_left;
    FakeSector m_right;
    Standing m_atomic;
    SceneLight m_sun;
    RwFrame* m_cameraFrame = nullptr;
    RwCamera* m_camera = nullptr;
    RwD3D9AllInOnePrivateData m_sectorSteps{};
    RwD3D9AllInOnePrivateData m_atomicSteps{};
    RwPipelineNode m_sectorNode{};
    RwPipelineNode m_atomicNode{};
};

TEST_F(WorldSectorOpenGl, LitPrelitSectorsWithAnAtomicMatchTheirGoldenFrame) {
    const Image frame = Draw();
    // Asserted before any pixel is compared, as the loops below index both images by this size.
    ASSERT_EQ(frame.width, uint32_t(Width));
    ASSERT_EQ(frame.height, uint32_t(Height));
    // The sectors fill the lower half; the atomic covers some of them.
    const Image ground = Draw(false);
    int sector = 0, covered = 0;
    for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x) {
            const uint8_t* pixel = ground.At(x, y);
            const bool background =
                pixel[0] == Background.red && pixel[1] == Background.green && pixel[2] == Background.blue;
            sector += !background;
            // Three bytes are compared, so alpha does not count.
            covered += std::memcmp(pixel, frame.At(x, y), 3) != 0;
        }
    // Of 19200 pixels, more than 6400 must be ground and more than 384 must change with the
    // atomic, so an empty or nearly empty picture fails even when the golden file is being
    // rewritten.
    EXPECT_GT(sector, Width * Height / 3);
    EXPECT_GT(covered, Width * Height / 50);
    EXPECT_LT(covered, sector);

    // The third draw finds the sectors and the atomic already instanced. With tolerance 0 it must
    // equal the first, so neither the reuse nor the draw without the atomic may leave a trace.
    const Image again = Draw();
    EXPECT_TRUE(QNTest::ImagesMatch(again, frame, 0, "SectorsTwice"));
    const std::filesystem::path golden = QNTest::TestDataDir() / "render" / "core" / "d3d9" / "lit_sectors.png";
    // Setting the variable replaces the golden file with this frame, which is then read back and
    // compared as usual.
    if (std::getenv("QN_WRITE_GOLDEN")) {
        std::filesystem::create_directories(golden.parent_path());
        ASSERT_TRUE(QNTest::WritePng(golden, frame));
    }
    Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    // A tolerance of 2 allows for small rounding differences from the stored picture.
    EXPECT_TRUE(QNTest::ImagesMatch(frame, expected, 2, "LitSectors"));
}

}  // namespace
