/*
 * Runs the display service over an engine on a recording Direct3D back end, so cameras and frames
 * can be checked without a graphics device. The fixture sets up the back end and the window, and a
 * test then starts the engine itself if it needs one. Services and displays live in an inner
 * block, so they are gone before the engine is reset. The tests cover the main menu's camera, the
 * menu without an engine, and a cutscene placing the game camera.
 */
#include "Main/Services/DisplayService.h"
#include "NullServices.h"
#include "Main/Services/RenderTools.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwCamera.h"
#include "render/core/RwRaster.h"
#include "render/core/RwFrame.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "display/GameDisplay.h"
#include "render/ext/Engine.h"
#include "script/cutscene/Cutscene.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// The framework's display service over an engine on the recording back end,
// in a window of 320 x 240.
class DisplayService : public testing::Test {
protected:
    DisplayService() {
        // gtest builds the fixture anew for each test; the static makes the window class register
        // only once.
        static const bool registered = [] {
            Win32::WNDCLASS windowClass;
            windowClass.wndProc = Win32::DefWindowProc;
            windowClass.className = "DisplayServiceTest";
            return Win32::RegisterClass(windowClass) != 0;
        }();
        (void)registered;
        D3D9::SetDefaultBackEnd(D3D9::BackEnd::Recording);
        window = Win32::CreateWindow("DisplayServiceTest", "Display", 0, 0, 0, 320, 240);
    }
    ~DisplayService() override { Win32::DestroyWindow(window); }

    // Uses the window made in the constructor. The caller owns the engine, has to check it for
    // null and must let it outlive the displays made on it.
    std::unique_ptr<Framework::IServiceObject> StartEngine() {
        Framework::CEngineStartRecord record;
        record.window = window;
        record.depth = 32;
        record.gameStartUp = 1;
        record.textureResolution = 1;
        return Framework::CRenderTools().CreateEngine(record);
    }

    Win32::HWND window = nullptr;
};

TEST_F(DisplayService, TheMainMenuDisplayOffersItsCameraAsTheMainCamera) {
    std::unique_ptr<Framework::IServiceObject> engine = StartEngine();
    ASSERT_NE(engine, nullptr);
    {
        Framework::CNullServices services;
        Framework::IDisplayService& display = *services.Services().display;
        // The main camera follows the menu display: null before it is created, and null again once
        // it is reset below.
        EXPECT_EQ(display.GetMainRwCamera(), nullptr);
        std::unique_ptr<Framework::IMainMenuDisplay> menu = display.CreateMainMenuDisplay(320, 240, 32);
        ASSERT_NE(menu, nullptr);
        auto* camera = static_cast<RwCamera*>(display.GetMainRwCamera());
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->frameBuffer->width, 320);
        Framework::IDisplayCamera* menuCamera = menu->GetCamera();
        ASSERT_NE(menuCamera, nullptr);
        menuCamera->Clear();
        ASSERT_TRUE(menuCamera->BeginUpdate());
        menuCamera->EndUpdate();
        menuCamera->Show();
        EXPECT_EQ(display.GetGameCamera(), nullptr) << "no game display";
        float minimum = 0, maximum = 0;
        // The limits come from a game display, and only a menu display exists here.
        EXPECT_FALSE(display.GetFarClipLimits(minimum, maximum));
        menu.reset();
        EXPECT_EQ(display.GetMainRwCamera(), nullptr);
    }
    engine.reset();
}

TEST_F(DisplayService, WithoutAnEngineTheMainMenuStillLetsTheGuiUpdate) {
    Framework::CNullServices services;
    std::unique_ptr<Framework::IMainMenuDisplay> menu = services.Services().display->CreateMainMenuDisplay(64, 48, 32);
    ASSERT_NE(menu, nullptr);
    // Must be true even with nothing to draw on, as the GUI updates only within a begun frame.
    EXPECT_TRUE(menu->GetCamera()->BeginUpdate());
    menu->GetCamera()->EndUpdate();
    menu->GetCamera()->Show();
    EXPECT_EQ(services.Services().display->GetMainRwCamera(), nullptr);
}

// A cutscene's camera values place the game display's camera: at the
// position, looking at the point, its up vector towards the sky.
TEST_F(DisplayService, ACutsceneCameraPlacesTheGameDisplaysCamera) {
    std::unique_ptr<Framework::IServiceObject> engine = StartEngine();
    ASSERT_NE(engine, nullptr);
    QNTest::TempDir data;
    // Bare root elements are enough for the display to be created, but the files must be mounted
    // before CreateDisplay.
    for (const char* name : {"Display.xml", "Models.xml", "BuildingEffects.xml"})
        data.WriteFile(std::string("Data/Config/") + name, "<root/>");
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(data.Path().string().c_str(), false, {});
    {
        // The init data takes only raw pointers to the two managers. Declared before the display,
        // they are destroyed after it.
        QN::TReleasePtr<QN::CIDManagerEx> models(QN::CIDManagerEx::Create());
        QN::TReleasePtr<QN::CIDManagerEx> animations(QN::CIDManagerEx::Create());
        GD::SDisplayInitData init;
        init.modelIds = models.get();
        init.animationIds = animations.get();
        init.engine = QNRw::GetEngine();
        std::unique_ptr<GD::IDDisplay> game(GD::CreateDisplay(init));
        ASSERT_NE(game, nullptr);
        RwCamera* camera = GD::GetDisplay()->GetDisplayCamera();
        ASSERT_NE(camera, nullptr);

        Framework::CNullServices services;
        Framework::IDisplayService& display = *services.Services().display;
        // The second triple is a point, not a direction. The way there is (0, 3000, -4000), 5000
        // long, so at becomes (0, 0.6, -0.8).
        const ECS::CCamera cutscene{{1500.0f, 1500.0f, 3500.0f}, {1500.0f, 4500.0f, -500.0f}};
        display.PositionCamera(&cutscene);
        // Brings the moved frame up to date before its world matrix is read.
        RwFrameSyncDirty();
        const RwMatrix& matrix = *RwFrameGetWorldMatrix(RwCameraGetFrame(camera));
        EXPECT_FLOAT_EQ(matrix.pos.x, 1500.0f);
        EXPECT_FLOAT_EQ(matrix.pos.y, 1500.0f);
        EXPECT_FLOAT_EQ(matrix.pos.z, 3500.0f);
        EXPECT_NEAR(matrix.at.x, 0.0f, 1e-6f);
        EXPECT_NEAR(matrix.at.y, 0.6f, 1e-6f);
        EXPECT_NEAR(matrix.at.z, -0.8f, 1e-6f);
        // Up is the z axis without its part along at: (0, 0, 1) + 0.8 * (0, 0.6, -0.8) = (0, 0.48,
        // 0.36), which scaled to length 1 is (0, 0.8, 0.6). The x of right is then 0.8 * -0.8 -
        // 0.6 * 0.6 = -1.
        EXPECT_NEAR(matrix.up.y, 0.8f, 1e-6f);
        EXPECT_NEAR(matrix.up.z, 0.6f, 1e-6f);
        // As the camera handler builds it: right = up x at.
        EXPECT_NEAR(matrix.right.x, -1.0f, 1e-6f);

        // A camera looking straight down has no sky to turn its up to: it stays.
        const ECS::CCamera down{{0.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 0.0f}};
        // Here at is (0, 0, -1), and taking its part from the z axis leaves nothing to scale. The
        // whole placement is dropped, so x stays 1500 and does not become 0.
        display.PositionCamera(&down);
        RwFrameSyncDirty();
        EXPECT_FLOAT_EQ(RwFrameGetWorldMatrix(RwCameraGetFrame(camera))->pos.x, 1500.0f);
        display.ShutDown();
    }
    // Comes after the block, when the display that was created over these files is gone.
    QN::CFileSystemMgr::DestroyInstance();
    engine.reset();
}

}  // namespace
