/*
 * Tests the display's cameras, world, GUI scene, main menu display and synchroniser on an engine
 * whose Direct3D device records its calls. Most tests act on an object and then look at two
 * things: the RenderWare structures behind it, such as rasters, view window and frame, and the
 * calls in the device's log. The CameraScene fixture starts a new engine for each test, while the
 * tests without it run with no engine or with one of another window size. The toolkit's current
 * camera is global, so a test that sets it also clears it.
 */
#include "DisplayEngine.h"
#include "display/Camera.h"
#include "display/CameraEx.h"
#include "display/GUICamera.h"
#include "display/GUIScene.h"
#include "display/MainMenuDisplay.h"
#include "display/Synchronizer.h"
#include "display/World.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"
#include "render/ext/Engine.h"
#include "render/world/objects/RpLight.h"
#include "render/world/sectors/RpWorld.h"
#include "render/world/sectors/RpWorldExtensions.h"
#include "render/world/toolkit2d/Rt2DDevice.h"

#include <gtest/gtest.h>

namespace {

using D3D9::Call;

// The engine started over the recording back end in a 1024 x 768 window.
class CameraScene : public testing::Test {
protected:
    // A fatal failure here keeps the test's body from running, so the tests can rely on a started
    // engine.
    void SetUp() override { ASSERT_TRUE(m_engine.Start()); }

    // Counts over the whole log since the engine started, so a test that wants the calls of one
    // step compares the counts before and after it.
    uint64_t Count(Call call) { return m_engine.Device().Log().CountOf(call); }

    // Resizes the window; the camera's next update resets the device to it and
    // gives the camera's raster the new size.
    void ResizeWindowAndUpdate(ED::CCameraEx& camera, int width, int height) {
        // A failed ASSERT leaves just this helper, not the test that called it; callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE. The position 0, 0 is ignored because of
        // SWP_NOMOVE.
        ASSERT_TRUE(Win32::SetWindowPos(static_cast<Win32::HWND>(m_engine.Window()), nullptr, 0, 0, width, height,
                                        Win32::SWP_NOMOVE | Win32::SWP_NOZORDER));
        ASSERT_TRUE(camera.BeginUpdate());
        camera.EndUpdate();
    }

    DisplayTest::CDisplayEngine m_engine{D3D9::BackEnd::Recording, 1024, 768};
};

TEST_F(CameraScene, ACameraWithoutEngineCameraDoesNothing) {
    // A default camera has no engine camera behind it. BeginUpdate says so by answering false, and
    // the other calls must return without reaching the device, which the unchanged number of
    // clears shows.
    ED::CCamera camera;
    const uint64_t clears = Count(Call::Clear);
    EXPECT_FALSE(camera.BeginUpdate());
    camera.Clear();
    camera.EndUpdate();
    camera.Show(m_engine.Window());
    EXPECT_EQ(Count(Call::Clear), clears);
    EXPECT_EQ(camera.GetEngineCamera(), nullptr);
}

TEST_F(CameraScene, TheEngineCameraHasAFrameAndBothRastersAndGoesWhole) {
    RwCamera* camera = ED::CCamera::CreateEngineCamera(64, 48, 32);
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(RwCameraGetFrame(camera), nullptr);
    ASSERT_NE(camera->frameBuffer, nullptr);
    ASSERT_NE(camera->zBuffer, nullptr);
    EXPECT_EQ(camera->frameBuffer->type, RwRasterTypeCamera);
    EXPECT_EQ(camera->zBuffer->type, RwRasterTypeZBuffer);
    EXPECT_EQ(camera->frameBuffer->width, 64);
    ED::CCamera::DestroyEngineCamera(camera);
    // Destroying null must be harmless.
    ED::CCamera::DestroyEngineCamera(nullptr);
}

TEST_F(CameraScene, TheToolkitCameraFlagMakesTheCameraTheToolkitsAtBegin) {
    ED::CGUICamera camera(64, 48, 32);
    camera.SetFlags(ED::CCamera::Flag2DToolkitCamera);
    // The colour is given with alpha as its last byte, while the device takes alpha first:
    // 0x203040FF has to arrive as 0xFF203040.
    camera.SetClearColor(0x203040FF);
    camera.Clear();
    ASSERT_TRUE(camera.BeginUpdate());
    EXPECT_EQ(Rt2DDeviceGetCamera(), camera.GetEngineCamera());
    camera.EndUpdate();
    // The toolkit must not keep pointing at a camera that is destroyed at the end of this test.
    Rt2DDeviceSetCamera(nullptr);
    const auto& entries = m_engine.Device().Log().Entries();
    bool cleared = false;
    // The log may hold other clears as well, so one entry with the expected arguments is enough.
    for (const D3D9::CallEntry& entry : entries)
        cleared |= entry.call == Call::Clear && entry.args[1] == 7 && entry.args[2] == 0xFF203040u;
    EXPECT_TRUE(cleared) << m_engine.Device().Log().ToText();
}

TEST_F(CameraScene, AZeroByZeroWorldGivesZeroBoxesSixteenThousandHigh) {
    ED::CWorld world;
    ASSERT_NE(world.GetEngineWorld(), nullptr);
    world.SetSize(0, 0);
    // Starts as zeros, so with a world of size 0 it is the height of 16384 that proves the
    // callback ran. The callback overwrites the box for each sector, which leaves the last one's,
    // and returns the sector to keep the walk going.
    RwBBox box{};
    RpWorldForAllWorldSectors(
        world.GetEngineWorld(),
        [](RpWorldSector* sector, void* data) {
            *static_cast<RwBBox*>(data) = sector->boundingBox;
            return sector;
        },
        &box);
    EXPECT_EQ(box.sup.x, 0.0f);
    EXPECT_EQ(box.sup.y, 0.0f);
    EXPECT_EQ(box.sup.z, 16384.0f);
    EXPECT_EQ(box.inf.z, 0.0f);
    // One unit of size is 100 world units, so 3 by 2 gives a box reaching to 300 and 200.
    world.SetSize(3, 2);
    RpWorldForAllWorldSectors(
        world.GetEngineWorld(),
        [](RpWorldSector* sector, void* data) {
            *static_cast<RwBBox*>(data) = sector->boundingBox;
            return sector;
        },
        &box);
    EXPECT_EQ(box.sup.x, 300.0f);
    EXPECT_EQ(box.sup.y, 200.0f);
}

TEST_F(CameraScene, TheMainCameraKeepsItsViewWidthWhenResized) {
    // Declared before the camera, so the camera that is attached to it is destroyed first.
    ED::CWorld world;
    ED::CCameraEx camera(1024, 768, 32, world.GetEngineWorld());
    RwCamera* engineCamera = camera.GetEngineCamera();
    ASSERT_NE(engineCamera, nullptr);
    EXPECT_EQ(engineCamera->nearPlane, 100.0f);
    EXPECT_EQ(engineCamera->farPlane, 10000.0f);
    EXPECT_EQ(RwCameraGetWorld(engineCamera), world.GetEngineWorld());
    // The view has the raster's proportions: 0.5 * 768 / 1024 = 0.375. 800 x 600 has the same
    // ones, so after Resize both numbers must be as before while the rasters have the new size.
    const RwV2d window{0.5f, 0.375f};
    RwCameraSetViewWindow(engineCamera, &window);
    camera.Resize(800, 600);
    EXPECT_EQ(engineCamera->frameBuffer->width, 800);
    EXPECT_EQ(engineCamera->zBuffer->height, 600);
    EXPECT_EQ(engineCamera->viewWindow.x, 0.5f);
    EXPECT_FLOAT_EQ(engineCamera->viewWindow.y, 0.375f);
}

// A device reset to a resized window gives the camera's raster the window's
// size in place; the view window kept the old proportions, so the picture and
// the GUI's text (drawn through this camera) were stretched.
TEST_F(CameraScene, TheMainCameraTakesItsRastersProportionsAfterAResizedWindow) {
    ED::CCameraEx camera(1024, 768, 32, nullptr);
    RwCamera* engineCamera = camera.GetEngineCamera();
    ASSERT_NE(engineCamera, nullptr);
    const RwV2d window{0.5f, 0.375f};
    RwCameraSetViewWindow(engineCamera, &window);
    // With no change of size this must leave the view window exactly as it was set.
    camera.FollowRaster();
    EXPECT_EQ(engineCamera->viewWindow.y, 0.375f) << "the raster kept its size";
    ASSERT_NO_FATAL_FAILURE(ResizeWindowAndUpdate(camera, 1111, 555));
    ASSERT_EQ(engineCamera->frameBuffer->width, 1111);
    ASSERT_EQ(engineCamera->frameBuffer->height, 555);
    // The reset has changed the raster but not the view window; this call brings the view after
    // it. The width 0.5 stays and the height becomes 0.5 * 555 / 1111, about 0.25.
    camera.FollowRaster();
    EXPECT_EQ(engineCamera->viewWindow.x, 0.5f);
    EXPECT_FLOAT_EQ(engineCamera->viewWindow.y, 0.5f * 555 / 1111);
    // A view window chosen for the new size stays.
    const RwV2d chosen{0.6f, 0.2f};
    // This view does not fit the raster's proportions, which would give 0.6 * 555 / 1111, about
    // 0.3. FollowRaster must still leave 0.2 alone, because the raster has not changed since its
    // last call.
    RwCameraSetViewWindow(engineCamera, &chosen);
    camera.FollowRaster();
    EXPECT_EQ(engineCamera->viewWindow.y, 0.2f);
}

// The view changes with the raster's proportions, whatever they were: back at
// the first size, a view that was not in the raster's proportions is again the same.
TEST_F(CameraScene, BackAtItsFirstSizeTheMainCameraHasItsFirstView) {
    ED::CCameraEx camera(1024, 768, 32, nullptr);
    RwCamera* engineCamera = camera.GetEngineCamera();
    ASSERT_NE(engineCamera, nullptr);
    // Square on a 4:3 raster, so the view's height cannot be worked out from its width and the
    // raster alone; it has to be scaled by the change in proportions.
    const RwV2d square{1.0f, 1.0f};
    RwCameraSetViewWindow(engineCamera, &square);
    const auto resize = [&](int width, int height) {
        ASSERT_NO_FATAL_FAILURE(ResizeWindowAndUpdate(camera, width, height));
        camera.FollowRaster();
    };
    resize(1111, 555);
    EXPECT_EQ(engineCamera->viewWindow.x, 1.0f);
    // The factor is the new height over width divided by the old: (555 / 1111) / (768 / 1024),
    // about 0.666. The next size gives (900 / 700) / (768 / 1024), about 1.714, again measured
    // from the first size, since the steps between cancel out. Rounding in those steps is why a
    // small tolerance is allowed.
    EXPECT_NEAR(engineCamera->viewWindow.y, 555.0 * 1024 / (1111.0 * 768), 1e-6);
    resize(700, 900);
    EXPECT_NEAR(engineCamera->viewWindow.y, 900.0 * 1024 / (700.0 * 768), 1e-6);
    resize(1024, 768);
    EXPECT_EQ(engineCamera->viewWindow.x, 1.0f);
    EXPECT_NEAR(engineCamera->viewWindow.y, 1.0f, 1e-6);
}

TEST_F(CameraScene, TheGuiSceneHasItsWorldLightAndScreenCamera) {
    ED::CGUIScene scene(64, 48, 32);
    ASSERT_NE(scene.GetWorld(), nullptr);
    ASSERT_NE(scene.GetLight(), nullptr);
    EXPECT_EQ(scene.GetLight()->color.red, 1.0f);
    EXPECT_EQ(RpLightGetWorld(scene.GetLight()), scene.GetWorld());
    RwCamera* camera = scene.GetCamera()->GetEngineCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(RwCameraGetWorld(camera), scene.GetWorld());
    EXPECT_EQ(camera->projectionType, RwCameraParallel);
    // In a parallel view the window holds half the width and height: 32 and 24 for 64 x 48. With
    // the camera at 32, 24 the view spans 0 to 64 and 0 to 48, so GUI positions can be given in
    // pixels.
    EXPECT_EQ(camera->viewWindow.x, 32.0f);
    EXPECT_EQ(camera->viewWindow.y, 24.0f);
    const RwMatrix* matrix = RwFrameGetWorldMatrix(RwCameraGetFrame(camera));
    EXPECT_EQ(matrix->pos.x, 32.0f);
    EXPECT_EQ(matrix->pos.y, 24.0f);
    EXPECT_EQ(matrix->right.x, -1.0f);
    // The camera's up axis points to negative y, so y grows down the screen.
    EXPECT_EQ(matrix->up.y, -1.0f);
}

// The synchroniser's frame count: 5 -> 1, -1 twice back, 0 off.
TEST_F(CameraScene, TheSynchronizersFramesAreClampedAndToggled) {
    ED::CSynchronizer synchronizer(m_engine.Engine());
    ASSERT_TRUE(synchronizer.HasSlice());
    EXPECT_EQ(synchronizer.GetNumberOfFrames(), 1);
    EXPECT_TRUE(synchronizer.HasQuery());
    synchronizer.SetNumberOfFrames(5);
    EXPECT_EQ(synchronizer.GetNumberOfFrames(), 1);
    // From 1, -1 switches to 0, and the same call again switches back to 1.
    synchronizer.SetNumberOfFrames(-1);
    EXPECT_EQ(synchronizer.GetNumberOfFrames(), 0);
    synchronizer.SetNumberOfFrames(-1);
    EXPECT_EQ(synchronizer.GetNumberOfFrames(), 1);
    synchronizer.SetNumberOfFrames(-7);
    EXPECT_EQ(synchronizer.GetNumberOfFrames(), 0);
    synchronizer.SetNumberOfFrames(0);
    // Both counts are taken right before the call, so that Synchronize with 0 frames can be shown
    // to ask nothing and draw nothing.
    const uint64_t asked = Count(Call::QueryGetData), drawn = Count(Call::DrawPrimitive);
    synchronizer.Synchronize();
    EXPECT_EQ(Count(Call::QueryGetData), asked) << "0 frames stops the waiting";
    EXPECT_EQ(Count(Call::DrawPrimitive), drawn);
}

TEST_F(CameraScene, ASynchronizerWaitsForTheQueryAndDrawsOneTriangleBehindIt) {
    ED::CSynchronizer synchronizer(m_engine.Engine());
    // The device will answer "not yet" twice before a query counts as done.
    m_engine.Device().SetQueryNotYetAnswers(2);
    synchronizer.Synchronize();
    // Taken after the first call, so the difference below holds the second call's questions alone:
    // two answers of "not yet" and the one that ends the wait, 3 in all. Each call issues the
    // query once.
    const uint64_t asked = Count(Call::QueryGetData);
    const uint64_t issued = Count(Call::QueryIssue);
    EXPECT_EQ(issued, 1u);
    EXPECT_EQ(Count(Call::DrawPrimitive), 1u);
    synchronizer.Synchronize();
    EXPECT_EQ(Count(Call::QueryGetData) - asked, 3u) << "\"not yet\" twice is asked three times";
    EXPECT_EQ(Count(Call::QueryIssue), 2u);
    bool fvf = false;
    for (const D3D9::CallEntry& entry : m_engine.Device().Log().Entries())
        fvf |= entry.call == Call::SetFVF && entry.args[0] == 0x112;
    EXPECT_TRUE(fvf);
}

TEST_F(CameraScene, ADeviceLossReleasesTheQueryAndTheRestoreMakesItAgain) {
    ED::CSynchronizer synchronizer(m_engine.Engine());
    ASSERT_TRUE(synchronizer.HasQuery());
    // The engine's two events stand in for a real device loss. The query must be given up at the
    // first and made again at the second.
    m_engine.Engine()->deviceReleased.Raise();
    EXPECT_FALSE(synchronizer.HasQuery());
    m_engine.Engine()->deviceRestored.Raise();
    EXPECT_TRUE(synchronizer.HasQuery());
    // With 0 frames there is nothing to wait for, so the restore must not make a query again.
    synchronizer.SetNumberOfFrames(0);
    m_engine.Engine()->deviceReleased.Raise();
    m_engine.Engine()->deviceRestored.Raise();
    EXPECT_FALSE(synchronizer.HasQuery());
}

TEST_F(CameraScene, ASliceOffTheVertexStrideLeavesTheSynchronizerOff) {
    D3D9::IDirect3DVertexBuffer9* buffer = nullptr;
    uint32_t offset = 0;
    // Takes 16 bytes from the pool of 32-byte vertices, so that the next slice begins half a
    // vertex further on, where no whole vertex number can address it.
    ASSERT_TRUE(RwD3D9CreateVertexBuffer(32, 16, &buffer, &offset));
    {
        ED::CSynchronizer synchronizer(m_engine.Engine());
        EXPECT_FALSE(synchronizer.HasSlice());
        EXPECT_EQ(synchronizer.GetNumberOfFrames(), 0);
        EXPECT_FALSE(synchronizer.HasQuery());
        // The synchroniser has set itself to 0 frames, so this call must return without asking;
        // the log holds no question since the engine started.
        synchronizer.Synchronize();
        EXPECT_EQ(Count(Call::QueryGetData), 0u);
    }
    // The slice went back: the next one lies where it lay.
    D3D9::IDirect3DVertexBuffer9* next = nullptr;
    uint32_t nextOffset = 0;
    // 96 bytes are three vertices of 32. The inner block has ended, so the synchroniser's
    // destructor has run, and a slice at offset + 16 shows that it gave its place back.
    ASSERT_TRUE(RwD3D9CreateVertexBuffer(32, 96, &next, &nextOffset));
    EXPECT_EQ(nextOffset, offset + 16);
    // The stride and size must be those of the creation, since the pool is told them again when a
    // slice goes back.
    RwD3D9DestroyVertexBuffer(32, 96, next, nextOffset);
    RwD3D9DestroyVertexBuffer(32, 16, buffer, offset);
}

}  // namespace

namespace {

TEST_F(CameraScene, TheMainMenuDisplayClearsAndShowsItsScreenCamera) {
    ED::CMainMenuDisplay menu(1024, 768, 32);
    RwCamera* camera = menu.GetCamera().GetEngineCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->frameBuffer->width, 1024);
    // The menu is not given a window; it takes the engine's.
    EXPECT_EQ(menu.GetWindow(), m_engine.Window());
    EXPECT_EQ(menu.GetCamera().GetFlags(), ED::CCamera::Flag2DToolkitCamera);
    menu.GetCamera().Clear();
    ASSERT_TRUE(menu.GetCamera().BeginUpdate());
    EXPECT_EQ(Rt2DDeviceGetCamera(), camera);
    menu.GetCamera().EndUpdate();
    // Clears the toolkit's global camera before the menu, which owns the camera, is destroyed.
    Rt2DDeviceSetCamera(nullptr);
    // One Show must present exactly one picture.
    const uint64_t presents = Count(Call::Present);
    menu.Show();
    EXPECT_EQ(Count(Call::Present), presents + 1);
}

// Outside the fixture, so no engine has been started. The menu can still be built, its camera has
// no engine camera, and Show must return without one.
TEST(MainMenuDisplay, WithoutAnEngineDrawsNothing) {
    ED::CMainMenuDisplay menu(64, 48, 32);
    EXPECT_EQ(menu.GetCamera().GetEngineCamera(), nullptr);
    EXPECT_FALSE(menu.GetCamera().BeginUpdate());
    menu.Show();
}

}  // namespace

namespace {

TEST(MainMenuDisplayInASmallWindow, TakesTheScreensSizeWhenTheAskedOneCannotBeHad) {
    // Builds its own engine because the fixture's window is 1024 x 768. Here the asked size is
    // larger than the window of 200 x 150, and the camera's raster falls back to that size instead
    // of failing.
    DisplayTest::CDisplayEngine engine(D3D9::BackEnd::Recording, 200, 150);
    ASSERT_TRUE(engine.Start());
    ED::CMainMenuDisplay menu(1024, 768, 32);
    RwCamera* camera = menu.GetCamera().GetEngineCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->frameBuffer->width, 200);
    EXPECT_EQ(camera->frameBuffer->height, 150);
}

}  // namespace
