/*
 * Checks the framework's rendering services against an engine that needs no real graphics card.
 * The fixture selects the recording back end and makes a window before each test, and the start
 * record hands that window to the engine. One test goes through the low-level start-up calls in
 * order, from init to term; the others ask for an engine as a service object, whose lifetime
 * decides whether the global engine is there for a camera to use.
 */
#include "Main/Services/EngineCamera.h"
#include "Main/Services/RenderTools.h"
#include "Main/Services/RwEngineCalls.h"
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwRaster.h"
#include "render/ext/Engine.h"
#include "render/ext/RwException.h"

#include <gtest/gtest.h>

namespace {

// The engine's services of the framework over the recording back end, on a
// window of 200 x 150.
class EngineServices : public testing::Test {
protected:
    EngineServices() {
        // A window class name can be registered once per process, while the fixture is built anew
        // for each test, so the static initializer registers it on first use and later tests skip
        // it.
        static const bool registered = [] {
            Win32::WNDCLASS windowClass;
            windowClass.wndProc = Win32::DefWindowProc;
            windowClass.className = "EngineServicesTest";
            return Win32::RegisterClass(windowClass) != 0;
        }();
        (void)registered;
        D3D9::SetDefaultBackEnd(D3D9::BackEnd::Recording);
        window = Win32::CreateWindow("EngineServicesTest", "Engine", 0, 0, 0, 200, 150);
    }
    ~EngineServices() override { Win32::DestroyWindow(window); }

    Framework::CEngineStartRecord Record(uint8_t fullScreen, int32_t width, int32_t height) {
        Framework::CEngineStartRecord record;
        record.window = window;
        record.fullScreen = fullScreen;
        record.width = width;
        record.height = height;
        record.depth = 32;
        record.gameStartUp = 1;
        record.textureResolution = 1;
        return record;
    }

    Win32::HWND window = nullptr;
};

TEST_F(EngineServices, TheDisplayStartUpSeesTheAdapterAndModesOfTheEngine) {
    Framework::CRwEngineCalls engine;
    ASSERT_TRUE(engine.RwEngineInit(nullptr, 0, 0));
    ASSERT_TRUE(engine.RwEngineOpen(window));
    EXPECT_EQ(engine.RwEngineGetNumSubSystems(), 1);
    Framework::RwSubSystemInfo info;
    ASSERT_TRUE(engine.RwEngineGetSubSystemInfo(info, 0));
    EXPECT_STREQ(info.name, "Software adapter");
    EXPECT_TRUE(engine.RwEngineSetSubSystem(0));
    const int32_t count = engine.RwEngineGetNumVideoModes();
    // The desktop, then the common sizes in two formats.
    ASSERT_EQ(count, 1 + 2 * int32_t(D3D9::CommonScreenSizes().size()));
    Framework::RwVideoMode mode;
    ASSERT_TRUE(engine.RwEngineGetVideoModeInfo(mode, 0));
    EXPECT_EQ(mode.flags & Framework::rwVIDEOMODEEXCLUSIVE, 0);
    // Mode 0 is the desktop and not exclusive, so the search starts at 1. Reaching count means the
    // mode was not found; on a hit, mode still holds its description for the flag check below.
    int32_t index = 1;
    while (index < count && engine.RwEngineGetVideoModeInfo(mode, index) &&
           !(mode.width == 1024 && mode.height == 768 && mode.depth == 32))
        ++index;
    ASSERT_LT(index, count) << "no 1024 x 768 x 32";
    EXPECT_EQ(mode.flags & Framework::rwVIDEOMODEEXCLUSIVE, Framework::rwVIDEOMODEEXCLUSIVE);
    EXPECT_TRUE(engine.RwEngineClose());
    EXPECT_TRUE(engine.RwEngineTerm());
    // Closed, the modes of the last open answer.
    EXPECT_EQ(engine.RwEngineGetNumVideoModes(), count);
    Framework::RwVideoMode kept;
    ASSERT_TRUE(engine.RwEngineGetVideoModeInfo(kept, index));
    EXPECT_EQ(kept.width, 1024);
    // Valid indices end at count - 1, also for the modes kept after closing.
    EXPECT_FALSE(engine.RwEngineGetVideoModeInfo(kept, count));
    EXPECT_EQ(engine.RwEngineGetCurrentVideoMode(), -1);
}

TEST_F(EngineServices, TheGameEngineLivesWithItsServiceObject) {
    std::unique_ptr<Framework::IServiceObject> engine = Framework::CRenderTools().CreateEngine(Record(1, 1024, 768));
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(QNRw::GetEngine(), nullptr);
    EXPECT_EQ(g_rwEngineInstance->state, RwEngineStateStarted);
    // Destroying the service object is what terminates the engine; no separate call is made.
    engine.reset();
    EXPECT_EQ(QNRw::GetEngine(), nullptr);
    EXPECT_EQ(g_rwEngineInstance->state, RwEngineStateTerminated);
}

TEST_F(EngineServices, AFailedStartThrowsTheEngineException) {
    // 1100 x 825 is not among the adapter's modes, so the full-screen start fails. The engine that
    // did not start must not stay behind as the global one.
    EXPECT_THROW(Framework::CRenderTools().CreateEngine(Record(1, 1100, 825)), QNRw::CRwException);
    EXPECT_EQ(QNRw::GetEngine(), nullptr);
}

TEST_F(EngineServices, TheMainMenuCameraDrawsIntoRastersOfTheScreenSize) {
    // Windowed and with no size given, so the rasters below have to take the window's 200 x 150.
    std::unique_ptr<Framework::IServiceObject> engine = Framework::CRenderTools().CreateEngine(Record(0, 0, 0));
    ASSERT_NE(engine, nullptr);
    {
        // The inner scope destroys the camera while the engine still runs; the reset comes after
        // it.
        Framework::CEngineCamera camera;
        RwCamera* engineCamera = camera.GetEngineCamera();
        ASSERT_NE(engineCamera, nullptr);
        ASSERT_NE(engineCamera->frameBuffer, nullptr);
        ASSERT_NE(engineCamera->zBuffer, nullptr);
        EXPECT_EQ(engineCamera->frameBuffer->width, 200);
        EXPECT_EQ(engineCamera->frameBuffer->height, 150);
        EXPECT_EQ(engineCamera->zBuffer->width, 200);
        EXPECT_NE(RwCameraGetFrame(engineCamera), nullptr);
        camera.Clear();
        ASSERT_TRUE(camera.BeginUpdate());
        camera.EndUpdate();
        camera.Show();
    }
    engine.reset();
    // Without an engine the camera can still be built, but it has no engine camera and BeginUpdate
    // fails. Clear and Show have nothing to check except that they return.
    Framework::CEngineCamera withoutEngine;
    EXPECT_EQ(withoutEngine.GetEngineCamera(), nullptr);
    EXPECT_FALSE(withoutEngine.BeginUpdate());
    withoutEngine.Clear();
    withoutEngine.Show();
}

}  // namespace
