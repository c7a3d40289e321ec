// Atomics drawn through the atomic all-in-one node, its lighting and the
// default render step on the OpenGL device: a lit, textured cube against its
// golden frame, and the black path of an unlit cube without prelit colours.
#include "GeometryWorld.h"

#include "render/core/RpAtomicServices.h"
#include "render/core/RpLightServices.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwRaster.h"
#include "render/core/RwResources.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9AtomicAllInOne.h"
#include "render/core/d3d9/RwD3D9Lights.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "support/Image.h"
#include "support/Paths.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace D3D9;
using QNTest::Image;
using RenderTest::CountedMaterial;

constexpr int32_t Width = 160;
constexpr int32_t Height = 120;
// Also serves to tell cube from background, so a cube pixel of exactly this colour would be
// missed.
constexpr RwRGBA Background{200, 160, 120, 255};

// A light of the stand-in world: what it reports, its slot and its mark.
struct SceneLight {
    RpLightInfo info{};
    // The light-slot plugin's memory, found through the offset that registration returns. It has
    // to be constructed before the light is first used.
    alignas(8) uint8_t slot[16] = {};
    uint16_t mark = 0;
};

// What the stand-in world holds: one atomic and the lights that reach it.
struct Scene {
    RpGeometry* geometry = nullptr;
    RwFrame* frame = nullptr;
    RwResEntry* entry = nullptr;
    // The cube's corners lie sqrt(3), about 1.73, from its centre, so a radius of 1.75 encloses it
    // however it is turned. The centre matches the translation of the cube's frame.
    RwSphere sphere{{0, 0, 6}, 1.75f};
    std::vector<SceneLight*> globalLights;
    std::vector<SceneLight*> sectorLights;
};

// The service functions capture nothing and ignore the atomic they are given; they answer from
// this scene. SetUp points it at the fixture's member and TearDown clears it.
Scene* g_scene = nullptr;
// Filled in while the light-slot plugin attaches, and used by SetUp to construct each light's
// slot.
RwPluginObjectConstructor g_slotConstruct = nullptr;

RpLight* AsLight(SceneLight* light) {
    return reinterpret_cast<RpLight*>(light);
}

// Installs both services. They read the scene at the time of each call, so Draw can exchange the
// lights between frames without installing anything again.
void InstallWorld() {
    RpAtomicService atomics{};
    atomics.geometry = [](RpAtomic*) { return g_scene->geometry; };
    atomics.frame = [](RpAtomic*) { return g_scene->frame; };
    atomics.instanceData = [](RpAtomic*) { return &g_scene->entry; };
    atomics.worldBoundingSphere = [](RpAtomic*) -> const RwSphere* { return &g_scene->sphere; };
    atomics.worldCurrent = [] { return true; };
    atomics.lightMark = [](RpLight* light) { return &reinterpret_cast<SceneLight*>(light)->mark; };
    atomics.forAllSectorLights = [](RpAtomic*, RpSectorLightCallBack callback, void* data) {
        for (SceneLight* light : g_scene->sectorLights)
            callback(AsLight(light), data);
    };
    RpSetAtomicService(&atomics);
    RpLightService lights{};
    lights.lightInfo = [](const RpLight* light, RpLightInfo* info) {
        *info = reinterpret_cast<const SceneLight*>(light)->info;
        return true;
    };
    lights.worldGlobalLight = [](int32_t index) {
        // An index past the list yields null. A negative one becomes a huge size_t and takes the
        // same way out.
        return size_t(index) < g_scene->globalLights.size() ? AsLight(g_scene->globalLights[size_t(index)]) : nullptr;
    };
    lights.lightRegisterPlugin = [](int32_t, uint32_t, RwPluginObjectConstructor construct, RwPluginObjectDestructor,
                                    RwPluginObjectCopy) {
        g_slotConstruct = construct;
        return int32_t(offsetof(SceneLight, slot));
    };
    RpSetLightService(&lights);
}

// A texture of 4 x 4 texels in two colours (ARGB), checkered by texel.
RwTexture* Checker(uint32_t format, uint32_t even, uint32_t odd) {
    // The format decides whether the texture has alpha; both formats used here are written as
    // 32-bit texels.
    RwRaster* raster = RwRasterCreate(4, 4, 32, int32_t(rwRASTERTYPETEXTURE | format));
    if (!raster)
        return nullptr;
    uint8_t* bits = RwRasterLock(raster, 0, rwRASTERLOCKWRITE);
    // If the lock fails, the loop is skipped.
    for (int32_t y = 0; bits && y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            // Texel (0, 0) takes the even colour, (1, 0) and (0, 1) the odd one.
            const uint32_t texel = (x + y) % 2 ? odd : even;
            // Rows are stride bytes apart, which need not be the 16 bytes that four texels fill.
            std::memcpy(bits + y * raster->stride + 4 * x, &texel, 4);
        }
    RwRasterUnlock(raster);
    RwTexture* texture = RwTextureCreate(raster);
    // Nearest sampling keeps the two texel colours and alphas unmixed, which the exact cases of
    // the black test depend on.
    texture->filterAddressing = 0x1101;  // nearest, wrapped
    return texture;
}

// Owns the scene, camera, lights and node that a frame needs. A test makes a texture and a cube,
// then calls Draw as often as it likes.
class AtomicOpenGl : public RenderTest::GeometryFixture {
protected:
    // The back end and arena size are chosen before the device opens. Without OpenGL the test is
    // skipped here, and TearDown still runs with most members null.
    void SetUp() override {
        backEnd = BackEnd::OpenGL;
        arenaSize = 1 << 16;
        ASSERT_TRUE(Open(Width, Height));
        if (!Start())
            GTEST_SKIP() << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
        TakeError();
        // The scene and services must be in place before the plugin attaches, since attaching
        // delivers the slot constructor used at the end of this method.
        g_scene = &m_scene;
        InstallWorld();
        ASSERT_TRUE(RwD3D9LightSlotPluginAttach());
        RwD3D9LightSlotsOpen();
        m_node.definition = RwD3D9GetAtomicAllInOneNode();
        m_node.privateData = &m_steps;
        // No callbacks are set afterwards, so the node runs with the lighting and render steps
        // that Init gives it.
        RwD3D9AtomicAllInOneNodeInit(&m_node);

        m_cameraFrame = RwFrameCreate();
        m_camera = RwCameraCreate();
        ASSERT_NE(m_camera, nullptr);
        RwCameraSetFrame(m_camera, m_cameraFrame);
        m_camera->frameBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPECAMERA);
        m_camera->zBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPEZBUFFER);
        // Half extents at distance 1. Their ratio of 4 to 3 equals that of 160 to 120, so pixels
        // are square; at distance 6 they span 3 by 2.25, enough for the whole cube.
        const RwV2d window{0.5f, 0.375f};
        RwCameraSetViewWindow(m_camera, &window);
        RwCameraSetNearClipPlane(m_camera, 0.5f);

        // The cube turned to show three faces, 6 in front of the camera.
        m_scene.frame = RwFrameCreate();
        const RwV3d up{0, 1, 0};
        const RwV3d right{1, 0, 0};
        const RwV3d at{0, 0, 6};
        // Both rotations come before the translation, so the cube turns about its own centre.
        // Translating first would swing it around the camera.
        RwFrameRotate(m_scene.frame, &up, 35.0f, RwCombineReplace);
        RwFrameRotate(m_scene.frame, &right, -25.0f, RwCombinePostConcat);
        RwFrameTranslate(m_scene.frame, &at, RwCombinePostConcat);

        // A grey light from above, behind the camera, on the front and top faces; a
        // warm point light beside the cube's +x side (on the left of the screen).
        m_directional.info = {rpLIGHTDIRECTIONAL, rpLIGHTLIGHTATOMICS, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, RwFrameCreate()};
        RwFrameRotate(m_directional.info.frame, &up, 30.0f, RwCombineReplace);
        RwFrameRotate(m_directional.info.frame, &right, 35.0f, RwCombinePostConcat);
        // The red parts of the two lights add up to 0.5 + 0.5 = 1 at most, and the others to less.
        // Stronger lights could saturate, and the test that adds up the single-light frames would
        // fail.
        m_point.info = {rpLIGHTPOINT, rpLIGHTLIGHTATOMICS, 0.5f, 0.35f, 0.2f, 6.0f, 0.0f, RwFrameCreate()};
        const RwV3d position{3.0f, 0.5f, 4.5f};
        RwFrameTranslate(m_point.info.frame, &position, RwCombineReplace);
        // Constructs each slot in place; 16 is the size of the slot array.
        for (SceneLight* light : {&m_directional, &m_point})
            g_slotConstruct(light, int32_t(offsetof(SceneLight, slot)), 16);
    }

    // Has to cope with a SetUp that ended early, hence the null checks. The slots are released
    // while the light service is still installed, and the scene pointer is cleared after both
    // services are gone.
    void TearDown() override {
        if (m_scene.entry)
            RwResourcesFreeEntry(m_scene.entry);
        if (m_scene.geometry)
            RpGeometryDestroy(m_scene.geometry);
        if (m_camera) {
            RwRasterDestroy(m_camera->frameBuffer);
            RwRasterDestroy(m_camera->zBuffer);
            // The camera must not keep pointers to rasters that are already destroyed.
            m_camera->frameBuffer = m_camera->zBuffer = nullptr;
            RwCameraDestroy(m_camera);
        }
        for (RwFrame* frame : {m_scene.frame, m_cameraFrame, m_directional.info.frame, m_point.info.frame})
            if (frame)
                RwFrameDestroy(frame);
        if (m_material.texture)
            RwTextureDestroy(m_material.texture);
        RwD3D9LightSlotsRelease();
        RpSetLightService(nullptr);
        RpSetAtomicService(nullptr);
        g_scene = nullptr;
    }

    // A cube of side 2 around its origin: four vertices a face with the face's
    // normal and the corners of the texture, one material.
    void MakeCube(uint32_t format) {
        // The format must include texture coordinates, since they are written without a check.
        // Each face has its own four vertices because neighbouring faces need different normals at
        // a shared corner.
        RpGeometry* geometry = RpGeometryCreate(24, 12, format);
        ASSERT_NE(geometry, nullptr);
        // Each row gives a face's normal n and its axes u and v, with u x v = -n throughout. That
        // gives the six faces the same winding seen from outside, which culling in Draw relies on.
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
                // Corner (-1, -1) of the first face, for example, becomes (0, 0, -1) - (1, 0, 0) -
                // (0, 1, 0) = (-1, -1, -1), with texture coordinates (0, 1).
                target.verts[i] = {n.x + s * u.x + t * v.x, n.y + s * u.y + t * v.y, n.z + s * u.z + t * v.z};
                if (target.normals)
                    target.normals[i] = n;
                geometry->texCoords[0][i] = {(s + 1) * 0.5f, (1 - t) * 0.5f};
            }
            const auto first = uint16_t(face * 4);
            // The second face starts at vertex 4 and gets the triangles 4, 5, 6 and 4, 6, 7.
            geometry->triangles[2 * face] = {{first, uint16_t(first + 1), uint16_t(first + 2)}, -1};
            geometry->triangles[2 * face + 1] = {{first, uint16_t(first + 2), uint16_t(first + 3)}, -1};
        }
        for (int i = 0; i < 12; ++i)
            RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[i], AsMaterial(m_material));
        target.boundingSphere = {{0, 0, 0}, 1.75f};
        ASSERT_NE(RpGeometryUnlock(geometry), nullptr);
        m_scene.geometry = geometry;
    }

    // Draws one frame with the given lights and returns what was presented. It uses EXPECT
    // throughout, because ASSERT cannot be used in a function that returns a value.
    Image Draw(const std::vector<SceneLight*>& globalLights, const std::vector<SceneLight*>& sectorLights,
               bool blend = false) {
        m_scene.globalLights = globalLights;
        m_scene.sectorLights = sectorLights;
        RwRGBA colour = Background;
        EXPECT_EQ(RwCameraBeginUpdate(m_camera), m_camera);
        EXPECT_TRUE(RwCameraClear(m_camera, &colour, RwCameraClearImage | RwCameraClearZ));
        // The states are set for each frame, so that a frame does not depend on what an earlier
        // one left.
        RwD3D9SetRenderStateCached(D3DRS_ZENABLE, 1);
        RwD3D9SetRenderStateCached(D3DRS_ZWRITEENABLE, 1);
        RwD3D9SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CCW);
        RwD3D9SetRenderStateCached(D3DRS_ALPHABLENDENABLE, blend ? 1 : 0);
        RwD3D9SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        RwD3D9SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        const RwPipelineExecParams params{&m_scene, nullptr};
        EXPECT_TRUE(RwD3D9AtomicAllInOneNodeBody(&m_node, &params));
        EXPECT_EQ(RwCameraEndUpdate(m_camera), m_camera);
        // Presenting has to come before the read, which fetches the presented frame.
        EXPECT_TRUE(RwD3D9RasterShowRaster(m_camera->frameBuffer, nullptr, 0));
        Image frame;
        EXPECT_TRUE(Recording().ReadPresentedFrame(frame.rgba, frame.width, frame.height));
        return frame;
    }

    // Compares colour only and ignores alpha.
    static bool IsBackground(const uint8_t* pixel) {
        return pixel[0] == Background.red && pixel[1] == Background.green && pixel[2] == Background.blue;
    }

    Scene m_scene;
    // The cube's material; a test replaces its texture, and TearDown destroys the last one.
    CountedMaterial m_material;
    SceneLight m_directional;
    SceneLight m_point;
    RwFrame* m_cameraFrame = nullptr;
    RwCamera* m_camera = nullptr;
    RwD3D9AllInOnePrivateData m_steps{};
    RwPipelineNode m_node{};
};

// Compares the frame with both lights against the sum of the single-light frames, against a second
// drawing and against the stored image.
TEST_F(AtomicOpenGl, ALitTexturedCubeMatchesItsGoldenFrame) {
    m_material.texture = Checker(rwRASTERFORMAT8888, 0xFFF0C850, 0xFF50A0F0);
    ASSERT_NE(m_material.texture, nullptr);
    MakeCube(rpGEOMETRYNORMALS | rpGEOMETRYTEXTURED | rpGEOMETRYLIGHT);
    const Image both = Draw({&m_directional}, {&m_point});
    ASSERT_EQ(both.width, uint32_t(Width));
    ASSERT_EQ(both.height, uint32_t(Height));

    // Each light alone lights some of the cube, and together they add up
    // (the two never sum beyond white).
    const Image directional = Draw({&m_directional}, {});
    const Image point = Draw({}, {&m_point});
    int cube = 0, byDirectional = 0, byPoint = 0;
    for (uint32_t y = 0; y < both.height; ++y)
        for (uint32_t x = 0; x < both.width; ++x) {
            const uint8_t* all = both.At(x, y);
            if (IsBackground(all))
                continue;
            // The frame with both lights decides which pixels belong to the cube; the other two
            // show it in the same place.
            ++cube;
            const uint8_t* d = directional.At(x, y);
            const uint8_t* p = point.At(x, y);
            // Counts a pixel as lit once its three channels sum to more than 30 of 765, so nearly
            // black pixels do not count.
            byDirectional += d[0] + d[1] + d[2] > 30;
            byPoint += p[0] + p[1] + p[2] > 30;
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(all[c], d[c] + p[c], 3) << x << "," << y << " channel " << c;
        }
    // Guards the loop above: with too few cube pixels its comparisons would prove little. The
    // limit is 160 * 120 / 8 = 2400 pixels.
    EXPECT_GT(cube, Width * Height / 8);
    EXPECT_GT(byDirectional, cube / 3);
    EXPECT_GT(byPoint, cube / 8);
    // The point light stands to one side, so some visible part of the cube must stay dark under
    // it.
    EXPECT_LT(byPoint, cube);

    const Image again = Draw({&m_directional}, {&m_point});
    // Tolerance 0, as the single-light frames drawn in between must leave nothing behind that
    // changes the picture.
    EXPECT_TRUE(QNTest::ImagesMatch(again, both, 0, "LitCubeTwice"));
    const std::filesystem::path golden = QNTest::TestDataDir() / "render" / "core" / "d3d9" / "lit_cube.png";
    // With this variable set, the stored image is overwritten by the current frame first, so the
    // comparison below then says nothing about a change in rendering.
    if (std::getenv("QN_WRITE_GOLDEN")) {
        std::filesystem::create_directories(golden.parent_path());
        ASSERT_TRUE(QNTest::WritePng(golden, both));
    }
    Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    // A difference of 2 per channel is allowed here, unlike in the repeat drawn on the same
    // device.
    EXPECT_TRUE(QNTest::ImagesMatch(both, expected, 2, "LitCube"));
}

struct BlackRow {
    const char* name;
    uint32_t format;
    uint32_t even;
    uint32_t odd;
};

// With neither lighting nor prelit colours the cube is black, but the texture's alpha still has to
// steer the blending. Both rows use the same texels, and only the format decides whether the alpha
// 0x40 of the odd ones counts.
TEST_F(AtomicOpenGl, AnUnlitUnprelitCubeDrawsBlackWithTheTexturesAlpha) {
    const BlackRow rows[] = {
        {"alpha texture", rwRASTERFORMAT8888, 0xFFF0C850, 0x4050A0F0},
        {"opaque texture", rwRASTERFORMAT888, 0xFFF0C850, 0x4050A0F0},
    };
    for (const BlackRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The second row replaces the first one's texture, instance data and geometry, which have
        // to be released here because the members hold just one of each.
        if (m_material.texture)
            RwTextureDestroy(m_material.texture);
        m_material.texture = Checker(row.format, row.even, row.odd);
        ASSERT_NE(m_material.texture, nullptr);
        if (m_scene.entry)
            RwResourcesFreeEntry(m_scene.entry);
        if (m_scene.geometry)
            RpGeometryDestroy(m_scene.geometry);
        MakeCube(rpGEOMETRYNORMALS | rpGEOMETRYTEXTURED);
        // Lights are there, but the geometry is not flagged lit.
        const Image frame = Draw({&m_directional}, {&m_point}, true);
        // Blended over the background, a texel of alpha a leaves background x (1 - a).
        const uint8_t translucent[3] = {uint8_t(std::lround(Background.red * (1 - 0x40 / 255.0))),
                                        uint8_t(std::lround(Background.green * (1 - 0x40 / 255.0))),
                                        uint8_t(std::lround(Background.blue * (1 - 0x40 / 255.0)))};
        const bool hasAlpha = row.format == rwRASTERFORMAT8888;
        int black = 0, seeThrough = 0;
        for (uint32_t y = 0; y < frame.height; ++y)
            for (uint32_t x = 0; x < frame.width; ++x) {
                const uint8_t* pixel = frame.At(x, y);
                if (IsBackground(pixel))
                    continue;
                // A texel of alpha 255 leaves nothing of the background, so it is exactly black;
                // in the opaque format that holds for the whole cube.
                if (pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0) {
                    ++black;
                } else {
                    ASSERT_TRUE(hasAlpha) << x << "," << y;
                    // For alpha 0x40, 64 of 255, the background (200, 160, 120) is scaled by about
                    // 0.749 to (150, 120, 90). The cube is convex and its back faces are culled,
                    // so a pixel is blended only once.
                    for (int c = 0; c < 3; ++c)
                        ASSERT_NEAR(pixel[c], translucent[c], 2) << x << "," << y;
                    ++seeThrough;
                }
            }
        // At least 160 * 120 / 16 = 1200 pixels, so that an empty frame cannot pass.
        EXPECT_GT(black, Width * Height / 16);
        if (hasAlpha) {
            // If the black path dropped the texture's alpha, these texels would turn black as well
            // and this count would stay 0.
            EXPECT_GT(seeThrough, Width * Height / 16);
        }
        const Image again = Draw({&m_directional}, {&m_point}, true);
        // Drawing again has to give the identical frame, so the black path may not leave behind a
        // state that alters the next one.
        EXPECT_TRUE(QNTest::ImagesMatch(again, frame, 0, "BlackCubeTwice"));
    }
}

}  // namespace
