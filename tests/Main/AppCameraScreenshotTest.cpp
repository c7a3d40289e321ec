// The framework's screenshots: grabs of the display's main camera, nothing
// without one.
#include "Main/Services/AppCameraService.h"
#include "Main/Services/DisplayService.h"
#include "Main/Services/EngineCamera.h"
#include "Main/Services/RenderTools.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwCamera.h"
#include "render/core/RwImage.h"
#include "render/world/images/RtBMPImage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Plays the display for the service under test: only the main camera query carries a value, the
// pointer given at construction, and the other members return null or zero or do nothing.
class MainCameraDisplay final : public Framework::IDisplayService {
public:
    explicit MainCameraDisplay(RwCamera* camera) : m_camera(camera) {}
    void* GetFrameCallback() override { return nullptr; }
    std::unique_ptr<Framework::IMainMenuDisplay> CreateMainMenuDisplay(int, int, int) override { return nullptr; }
    Framework::IDisplayCamera* GetGameCamera() override { return nullptr; }
    void SetGameDisplayFlag(bool) override {}
    int GetCameraCount() override { return 0; }
    void RegisterTables(EScr::CLuaState*) override {}
    void PositionCamera(const void*) override {}
    void ShutDown() override {}
    void* GetMainRwCamera() override { return m_camera; }

private:
    // Not owned; null stands for a display that has no main camera.
    RwCamera* m_camera;
};

// Returns false and leaves both outputs untouched, so it must not be relied on to set them.
bool NoLandscape(int32_t&, int32_t&) {
    return false;
}

// The game's engine over the recording back end on a window of 120 x 90.
class AppCameraScreenshot : public testing::Test {
protected:
    AppCameraScreenshot() {
        // The static's initialiser runs once per process although the fixture is built anew for
        // each test, because Win32 refuses a class name that is already registered.
        static const bool registered = [] {
            Win32::WNDCLASS windowClass;
            windowClass.wndProc = Win32::DefWindowProc;
            windowClass.className = "AppCameraScreenshotTest";
            return Win32::RegisterClass(windowClass) != 0;
        }();
        (void)registered;
        // Chosen in the constructor so that it is in force before a test body calls StartEngine.
        D3D9::SetDefaultBackEnd(D3D9::BackEnd::Recording);
        m_window = Win32::CreateWindow("AppCameraScreenshotTest", "Screenshot", 0, 0, 0, 120, 90);
    }
    ~AppCameraScreenshot() override { Win32::DestroyWindow(m_window); }

    // The caller owns the engine and must keep it for as long as its cameras are in use; the
    // record borrows the fixture's window.
    std::unique_ptr<Framework::IServiceObject> StartEngine() {
        Framework::CEngineStartRecord record;
        record.window = m_window;
        record.depth = 32;
        record.gameStartUp = 1;
        record.textureResolution = 1;
        return Framework::CRenderTools().CreateEngine(record);
    }

    Win32::HWND m_window = nullptr;
    QNTest::TempDir m_dir;
};

TEST_F(AppCameraScreenshot, TheDisplaysMainCameraIsWrittenAsABitmap) {
    std::unique_ptr<Framework::IServiceObject> engine = StartEngine();
    ASSERT_NE(engine, nullptr);
    {
        // The inner block destroys the service, the display and the camera, in that order, before
        // the engine is reset below it.
        Framework::CEngineCamera camera;
        ASSERT_NE(camera.GetEngineCamera(), nullptr);
        camera.Clear();
        MainCameraDisplay display(camera.GetEngineCamera());
        Framework::CAppCameraService service(true, &display, &NoLandscape);
        // The framework's own form: the screenshot folder, a backslash, the numbered name.
        const std::string path = m_dir.Path().string() + "\\K3V00000.bmp";
        EXPECT_TRUE(service.WriteScreenshot(path.c_str()));
        // Built with the platform's own separator: where a backslash is an ordinary character, a
        // service that did not convert it would leave no file at this path.
        const std::filesystem::path file = m_dir.Path() / "K3V00000.bmp";
        ASSERT_TRUE(std::filesystem::exists(file));
        RwImage* image = RtBMPImageRead(file.string().c_str());
        ASSERT_NE(image, nullptr);
        // The picture takes its size from the fixture's window, 120 by 90.
        EXPECT_EQ(image->width, 120);
        EXPECT_EQ(image->height, 90);
        RwImageDestroy(image);
    }
    engine.reset();
}

TEST_F(AppCameraScreenshot, WithoutADisplayCameraNothingIsWritten) {
    std::unique_ptr<Framework::IServiceObject> engine = StartEngine();
    ASSERT_NE(engine, nullptr);
    Framework::CEngineCamera camera;
    MainCameraDisplay withoutCamera(nullptr);
    MainCameraDisplay withCamera(camera.GetEngineCamera());
    // Each row takes away one thing and keeps the rest where it can: the last has a display with a
    // real camera, so only the false flag can stop the write.
    const struct {
        const char* name;
        Framework::IDisplayService* display;
        bool cameraTools;
    } rows[] = {
        {"no display", nullptr, true},
        {"no camera", &withoutCamera, true},
        {"no camera tools", &withCamera, false},
    };
    for (const auto& row : rows) {
        Framework::CAppCameraService service(row.cameraTools, row.display, &NoLandscape);
        const std::string path = (m_dir.Path() / "none.bmp").string();
        EXPECT_FALSE(service.WriteScreenshot(path.c_str())) << row.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << row.name;
    }
    // Flag, display and camera are all present here, which leaves the empty path as the only
    // reason to fail.
    Framework::CAppCameraService service(true, &withCamera, &NoLandscape);
    EXPECT_FALSE(service.WriteScreenshot(""));
}

}  // namespace
