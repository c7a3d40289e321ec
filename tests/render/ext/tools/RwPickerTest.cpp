// The screen-to-ground transformer and the picker over a started engine: a
// parallel camera looking down from z = 10 to z = -10 over x and y from -10
// to 10, its 100 x 100 raster putting pixel (50, 50) over the origin.
#include "core/ClassFactory.h"
#include "core/InputEvent.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Window.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/core/RwEngine.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "render/ext/tools/CoordTransformer.h"
#include "render/ext/tools/RwPicker.h"
#include "render/ext/tools/ToolIds.h"
#include "render/ext/tools/ToolRuntimeClass.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/sectors/RpWorld.h"
#include "render/world/PluginAttach.h"
#include "render/world/collision/RpCollision.h"
#include "tests/render/EngineShutDown.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using ERwTools::CRwPicker;

// Corners of the near rectangle at `nearZ` and the far one at `farZ`, both spanning ±10.
void SetFrustum(RwCamera* camera, float nearZ, float farZ) {
    // Corner i and corner i + 4 share x and y, so the near-to-far edges run parallel to z and a
    // pixel keeps its x and y at each depth.
    const float xs[4] = {-10, 10, 10, -10};
    const float ys[4] = {10, 10, -10, -10};
    for (int i = 0; i < 4; ++i) {
        camera->frustumCorners[i] = {xs[i], ys[i], nearZ};
        camera->frustumCorners[i + 4] = {xs[i], ys[i], farZ};
    }
}

// Lends the picker its camera and records each notification, so a test can tell a click that was
// not reported (picks empty) from a click on nothing (one pick with a null atomic).
class CPickerClient : public QN::IObject, public ERwTools::IPickerClient {
public:
    uint32_t GetClassIdentifier() const override { return 0x7E570140; }
    void* CastToIdentifier(uint32_t id) override {
        // The cast to the interface has to come before the pointer turns into void*: IPickerClient
        // is the second base, and its part of the object need not start at the object's own
        // address.
        return id == ERwTools::PickerClientId ? static_cast<IPickerClient*>(this) : nullptr;
    }
    RwCamera* GetCamera() override { return camera; }
    bool OnPicked(RpAtomic* atomic, uint32_t modifiers) override {
        picks.emplace_back(atomic, modifiers);
        return true;
    }
    RwCamera* camera = nullptr;
    std::vector<std::pair<RpAtomic*, uint32_t>> picks;
};

D3D9::IDirect3D9* CreateRecording(D3D9::UINT) {
    return D3D9::CreateDirect3D(D3D9::BackEnd::Recording, D3D9::StartingProfile());
}

// The engine on the recording back end with the world and collision plug-ins.
class Picker : public testing::Test {
protected:
    Picker() {
        static const bool registered = [] {
            Win32::WNDCLASS windowClass;
            windowClass.wndProc = Win32::DefWindowProc;
            windowClass.className = "PickerTest";
            return Win32::RegisterClass(windowClass) != 0;
        }();
        (void)registered;
        window = Win32::CreateWindow("PickerTest", "Picker", 0, 0, 0, 64, 48);
    }
    // Clumps and camera leave the world before it is destroyed, the engine stops before its driver
    // is unset, and the window it was opened on goes last. An ASSERT that ends SetUp early leaves
    // the world or camera null, hence the tests for both.
    ~Picker() override {
        for (RpClump* clump : clumps) {
            RpWorldRemoveClump(world, clump);
            RpClumpDestroy(clump);
        }
        if (camera) {
            if (RwCameraGetWorld(camera))
                RpWorldRemoveCamera(world, camera);
            // The frame buffer is a member of the fixture, not a raster the engine made, so it is
            // detached before the camera is destroyed.
            camera->frameBuffer = nullptr;
            RwCameraDestroy(camera);
        }
        if (world)
            WorldDestroy(world);
        QNTest::ShutDownEngine();
        RwD3D9SetDirect3DCreate(nullptr);
        RwEngineSetDriver(nullptr, nullptr);
        Win32::DestroyWindow(window);
    }

    void SetUp() override {
        QNTest::ShutDownEngine();
        // The back end and the driver are chosen before RwEngineInit, and the plug-ins attach
        // between init and open, where RenderWare expects them.
        RwD3D9SetDirect3DCreate(CreateRecording);
        RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
        RwEngineOpenParams params{window};
        ASSERT_TRUE(RwEngineInit(nullptr, 0, 0) && RpWorldPluginAttach() && RpCollisionPluginAttach() &&
                    RwEngineOpen(&params) && RwEngineStart());
        const RwBBox box = {{100, 100, 100}, {-100, -100, -100}};
        world = RpWorldCreate(&box);
        camera = RwCameraCreate();
        std::memset(&raster, 0, sizeof raster);
        raster.width = 100;
        raster.height = 100;
        camera->frameBuffer = &raster;
        SetFrustum(camera, 10, -10);
        RpWorldAddCamera(world, camera);
        client.camera = camera;
        ASSERT_TRUE(picker.GetClientLink().Bind(&client));
    }

    // A clump in the world with one atomic at (x, y): a 2 x 2 square facing up
    // at height z (or, with `hole`, two triangles off to the side), its sphere
    // of radius 1.5 around (0, 0, z).
    RpAtomic* Square(float x, float y, float z, bool hole = false) {
        // With `hole` the square covers x from 0.5 to 2.5: a ray at x = 0 misses both triangles
        // but passes through the sphere, and one at x = 1.4 meets both.
        const float left = hole ? 0.5f : -1;
        const RwV3d corners[4] = {{left, -1, z}, {left + 2, -1, z}, {left + 2, 1, z}, {left, 1, z}};
        RpGeometry* geometry = RpGeometryCreate(4, 2, rpGEOMETRYPOSITIONS);
        std::memcpy(geometry->morphTarget[0].verts, corners, sizeof corners);
        geometry->triangles[0] = RpTriangle{{0, 1, 2}, -1};
        geometry->triangles[1] = RpTriangle{{0, 2, 3}, -1};
        RpMaterial* material = MaterialCreate();
        for (int t = 0; t < 2; ++t)
            RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[t], material);
        // The triangles hold their own references to the material, so the one from MaterialCreate
        // is dropped here; the geometry's is dropped the same way once the atomic holds it.
        RpMaterialDestroy(material);
        geometry->morphTarget[0].boundingSphere = {{0, 0, z}, 1.5f};
        RpGeometryUnlock(geometry);
        RpClump* clump = RpClumpCreate();
        RwFrame* root = RwFrameCreate();
        RwFrame* frame = RwFrameCreate();
        const RwV3d at = {x, y, 0};
        // Only x and y go into the frame; the height is already in the vertices and in the sphere,
        // and adding it here would count it twice.
        RwFrameTranslate(frame, &at, 0);
        RwFrameAddChild(root, frame);
        RpClumpSetFrame(clump, root);
        RpAtomic* atomic = AtomicCreate();
        AtomicSetGeometry(atomic, geometry, 0);
        RpGeometryDestroy(geometry);
        RpAtomicSetFrame(atomic, frame);
        RpClumpAddAtomic(clump, atomic);
        RpWorldAddClump(world, clump);
        clumps.push_back(clump);
        return atomic;
    }

    bool Input(uint32_t eventId, uint32_t keyData, int32_t x, int32_t y, QN::IObject* handledBy = nullptr) {
        const QN::CMouseEvent event(eventId, keyData, eventId == QN::EventMouseMove ? 0 : 1, x, y, 0);
        return picker.HandleInput(event, handledBy);
    }

    Win32::HWND window = nullptr;
    RpWorld* world = nullptr;
    RwCamera* camera = nullptr;
    RwRaster raster;
    std::vector<RpClump*> clumps;
    // Declared before the picker and so destroyed after it: the picker goes while the client bound
    // to its link still exists.
    CPickerClient client;
    CRwPicker picker;
};

struct GroundCase {
    const char* name;
    float nearZ;
    float farZ;
    float height;
    bool answers;
    RwV3d point;
};

class Ground : public Picker, public testing::WithParamInterface<GroundCase> {};

// Pixel (75, 50) gives x = -10 + 0.75 * 20 = 5 and y = 0, and the ray runs from nearZ to farZ. A
// plane at 20 lies behind a start at 10, and with farZ at 5 the ray ends before it reaches height
// 0. Looking up from -10 to 10 it does cross 0, yet the answer is false: a rising ray is refused.
TEST_P(Ground, TheRayMeetsThePlaneOrAnswersFalse) {
    const GroundCase& c = GetParam();
    SetFrustum(camera, c.nearZ, c.farZ);
    ERwTools::CDefCoordTransformer transformer;
    // A start value that no case expects, so an answer of true with the point left untouched fails
    // below.
    RwV3d point = {7, 7, 7};
    ASSERT_EQ(transformer.ScreenToWorld(camera, RwV2d{75, 50}, point, c.height), c.answers);
    if (c.answers) {
        EXPECT_NEAR(point.x, c.point.x, 1e-4f);
        EXPECT_NEAR(point.y, c.point.y, 1e-4f);
        EXPECT_EQ(point.z, c.point.z);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Ground,
    testing::Values(GroundCase{"LookingDownOntoZero", 10, -10, 0, true, {5, 0, 0}},
                    GroundCase{"BelowTheGround", 10, -10, -1, true, {5, 0, -1}},
                    GroundCase{"APlaneAboveTheCamera", 10, -10, 20, false, {}},
                    GroundCase{"LookingUp", -10, 10, 0, false, {}},
                    GroundCase{"AFarPlaneAboveTheHeight", 10, 5, 0, false, {}}),
    [](const testing::TestParamInfo<GroundCase>& info) { return std::string(info.param.name); });

TEST_F(Picker, ModeTwoPicksBySphereInTheSecondPassAndModeOnePicksNothing) {
    // At x = 0 the triangle pass finds nothing, since the square starts at 0.5, and the second
    // pass then hits the sphere of radius 1.5; LastPick records this in sphereOnly.
    RpAtomic* atomic = Square(0, 0, 0, true);
    EXPECT_EQ(picker.GetPickMode(), ERwTools::PickTrianglesThenSpheres);
    EXPECT_EQ(picker.Pick(camera, 50, 50, nullptr), atomic);
    EXPECT_TRUE(CRwPicker::LastPick().sphereOnly);
    picker.SetPickMode(ERwTools::PickTriangles);
    EXPECT_EQ(picker.Pick(camera, 50, 50, nullptr), nullptr);
    picker.SetPickMode(ERwTools::PickSpheres);
    EXPECT_EQ(picker.Pick(camera, 50, 50, nullptr), atomic);
    // On the triangles themselves mode one hits, with the triangle and point.
    picker.SetPickMode(ERwTools::PickTriangles);
    // Pixel 57 is x = -10 + 57 * 0.2 = 1.4, inside the square. The ray falls from 10 to -10 and
    // meets z = 0 at fraction 0.5.
    EXPECT_EQ(picker.Pick(camera, 57, 50, nullptr), atomic);
    EXPECT_NEAR(CRwPicker::LastPick().hitPoint.x, 1.4f, 1e-4f);
    EXPECT_NEAR(CRwPicker::LastPick().bestFraction, 0.5f, 1e-5f);
}

TEST_F(Picker, TheNearerOfTwoAtomicsWinsWhateverTheOrder) {
    // Along the ray the square at height 1 is met at (10 - 1) / 20 = 0.45 and the one at height 3
    // at 0.35, so the higher is nearer to the camera although it was added last.
    RpAtomic* low = Square(0, 0, 1);
    RpAtomic* high = Square(0, 0, 3);
    for (int32_t mode : {0, 1, 2}) {
        picker.SetPickMode(mode);
        EXPECT_EQ(picker.Pick(camera, 50, 50, nullptr), high) << mode;
        EXPECT_EQ(picker.PickInClumps({clumps[0], clumps[1]}, camera, 50, 50, nullptr), high) << mode;
        EXPECT_EQ(picker.PickInClumps({clumps[1], clumps[0]}, camera, 50, 50, nullptr), high) << mode;
        // The higher square is still in the world, but only the clumps in the list are looked at.
        EXPECT_EQ(picker.PickInClumps({clumps[0]}, camera, 50, 50, nullptr), low) << mode;
    }
}

TEST_F(Picker, AFilterSkipsAtomicsAndChoosesSpheresOrTriangles) {
    RpAtomic* low = Square(0, 0, 1, true);
    Square(0, 0, 3, true);
    picker.SetPickMode(ERwTools::PickTriangles);
    // Skips all but the lower atomic, and asks for its sphere.
    static RpAtomic* s_keep = nullptr;
    s_keep = low;
    const ERwTools::PickFilter lowBySphere = [](RpAtomic* atomic, float, bool* testTriangles) {
        *testTriangles = false;
        // False skips the atomic: without this the upper square's sphere, being nearer, would win.
        return atomic == s_keep;
    };
    EXPECT_EQ(picker.Pick(camera, 50, 50, lowBySphere), low);
    EXPECT_EQ(picker.Pick(camera, 50, 50, nullptr), nullptr);
}

TEST_F(Picker, ACameraInNoWorldPicksNothing) {
    Square(0, 0, 0);
    RpWorldRemoveCamera(world, camera);
    EXPECT_EQ(picker.Pick(camera, 50, 50, nullptr), nullptr);
    EXPECT_EQ(picker.Pick(nullptr, 50, 50, nullptr), nullptr);
    // A list of clumps needs no world.
    EXPECT_NE(picker.PickInClumps(clumps, camera, 50, 50, nullptr), nullptr);
}

TEST_F(Picker, APressADragOfThreePixelsAndAReleaseNotifyNothing) {
    Square(0, 0, 0);
    // Pixel 53 is x = 0.6, still over the square, so the silence comes from the drag and not from
    // a miss.
    EXPECT_FALSE(Input(QN::EventButtonDown, QN::MouseButtonLeft, 50, 50));
    EXPECT_FALSE(Input(QN::EventMouseMove, QN::MouseButtonLeft, 53, 50));
    EXPECT_FALSE(Input(QN::EventButtonUp, QN::MouseButtonLeft, 53, 50));
    EXPECT_TRUE(client.picks.empty());
}

TEST_F(Picker, APressAndAReleaseWithinTwoPixelsNotifyTheAtomicWithTheModifiers) {
    RpAtomic* atomic = Square(0, 0, 0);
    // The move of (2, -2) still counts as part of a click and is consumed. The press itself is not
    // consumed, though the later click depends on it. The client gets the Shift bit without the
    // left-button bit that came with it.
    EXPECT_FALSE(Input(QN::EventButtonDown, QN::MouseButtonLeft | QN::ModifierShift, 50, 50));
    EXPECT_TRUE(Input(QN::EventMouseMove, QN::MouseButtonLeft, 52, 48));
    EXPECT_TRUE(Input(QN::EventButtonUp, QN::MouseButtonLeft | QN::ModifierShift, 52, 48));
    ASSERT_EQ(client.picks.size(), 1u);
    EXPECT_EQ(client.picks[0].first, atomic);
    EXPECT_EQ(client.picks[0].second, uint32_t(QN::ModifierShift));
}

TEST_F(Picker, AClickOnNothingNotifiesNullAndAPressTakenByAnotherPicksNothing) {
    Square(0, 0, 0);
    // Pixel (5, 5) is (-9, 9), far from the square. The client is told of the empty click, but the
    // release is not consumed, although OnPicked returns true.
    EXPECT_FALSE(Input(QN::EventButtonDown, QN::MouseButtonLeft, 5, 5));
    EXPECT_FALSE(Input(QN::EventButtonUp, QN::MouseButtonLeft, 5, 5));
    ASSERT_EQ(client.picks.size(), 1u);
    EXPECT_EQ(client.picks[0].first, nullptr);
    // A press already handled leaves the earlier state: the release over the atomic is a click on nothing.
    EXPECT_FALSE(Input(QN::EventButtonDown, QN::MouseButtonLeft, 50, 50, &client));
    EXPECT_FALSE(Input(QN::EventButtonUp, QN::MouseButtonLeft, 50, 50));
    ASSERT_EQ(client.picks.size(), 2u);
    EXPECT_EQ(client.picks[1].first, nullptr);
}

TEST_F(Picker, RightOrLeftAndRightClicksDoNothing) {
    Square(0, 0, 0);
    for (uint32_t buttons : {uint32_t(QN::MouseButtonRight), uint32_t(QN::MouseButtonLeft | QN::MouseButtonRight)}) {
        EXPECT_FALSE(Input(QN::EventButtonDown, buttons, 50, 50));
        EXPECT_FALSE(Input(QN::EventButtonUp, buttons, 50, 50));
    }
    EXPECT_TRUE(client.picks.empty());
}

TEST_F(Picker, TheFirstMoveNearTheTopLeftCornerIsConsumed) {
    // With no press yet the press position is (0, 0), and a move within two pixels of it is
    // consumed: (2, 1) is, (3, 0) is not.
    EXPECT_TRUE(Input(QN::EventMouseMove, 0, 2, 1));
    EXPECT_FALSE(Input(QN::EventMouseMove, 0, 3, 0));
    // The press position stays where it was.
    EXPECT_TRUE(Input(QN::EventMouseMove, 0, 1, 1));
}

TEST_F(Picker, EveryRequestMakesANewPickerThatAnswersItsInterfaces) {
    auto* runtime = new EToolsManager::CToolRuntimeClass<CRwPicker>(nullptr, nullptr);
    QN::IObject* first = QN::GetClassFactory()->CreateObject(CRwPicker::ClassId);
    QN::IObject* second = QN::GetClassFactory()->CreateObject(CRwPicker::ClassId);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    // The picker lacks the marker that makes a runtime class keep one instance, so each request
    // gives a new object, which the test has to delete.
    EXPECT_EQ(first->CastToIdentifier(EToolsManager::SingleInstanceMarkerId), nullptr);
    EXPECT_NE(first->CastToIdentifier(ERwTools::PickerId), nullptr);
    EXPECT_NE(first->CastToIdentifier(EToolsManager::InputDrivenId), nullptr);
    EXPECT_NE(first->CastToIdentifier(EToolsManager::ToolLinkId), nullptr);
    EXPECT_EQ(first->CastToIdentifier(EToolsManager::RuntimeClassId),
              EToolsManager::CToolRuntimeClass<CRwPicker>::Get());
    EXPECT_EQ(first->CastToIdentifier(0x12345678), nullptr);
    delete first;
    delete second;
    delete runtime;
}

}  // namespace
