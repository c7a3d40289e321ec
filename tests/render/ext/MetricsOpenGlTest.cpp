// The statistics overlay drawn on the OpenGL device with a statistics record
// of the test's: its box and twelve lines of vector text against their
// golden frame.
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/ext/Metrics.h"
#include "support/Image.h"
#include "support/Paths.h"
#include "tests/render/CameraTeardown.h"
#include "tests/render/EngineShutDown.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

constexpr int32_t Width = 400;
constexpr int32_t Height = 240;

// Creation hook for the driver. It answers only the SDK version these headers were built with and
// returns null for another.
D3D9::IDirect3D9* CreateOpenGl(D3D9::UINT sdkVersion) {
    return sdkVersion == D3D9::D3D_SDK_VERSION ? D3D9::CreateDirect3D(D3D9::BackEnd::OpenGL, D3D9::StartingProfile())
                                               : nullptr;
}

// The driver's figures hang off the main record by pointer. Both have static storage, so they
// outlive each overlay that reads them.
RwD3D9Metrics g_driver{1234, 56, 78, 9, 3, 42};
RwMetrics g_record{20480, 19876, 61440, 12, 7, 458752, &g_driver};
RwMetrics* TestMetrics() {
    return &g_record;
}

class MetricsOpenGl : public testing::Test {
protected:
    void SetUp() override {
        // The static initialiser runs once per process, so the window class is registered a single
        // time however many tests use the fixture.
        static const bool registered = [] {
            Win32::WNDCLASS windowClass;
            windowClass.wndProc = Win32::DefWindowProc;
            windowClass.className = "MetricsOpenGlTest";
            return Win32::RegisterClass(windowClass) != 0;
        }();
        (void)registered;
        // An engine left by an earlier test is shut down first, so that the creation hook and
        // driver set next are the ones the new engine opens with.
        QNTest::ShutDownEngine();
        RwD3D9SetDirect3DCreate(CreateOpenGl);
        RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
        window = Win32::CreateWindow("MetricsOpenGlTest", "Metrics", 0, 0, 0, Width, Height);
        RwEngineOpenParams params{window};
        // Skipping returns from SetUp at once, while TearDown still runs. The camera and the
        // overlay are then null, and the window already exists.
        if (!(RwEngineInit(nullptr, 0, 1 << 18) && RwEngineOpen(&params) && RwEngineStart()))
            GTEST_SKIP() << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
        camera = RwCameraCreate();
        ASSERT_NE(camera, nullptr);
        RwCameraSetFrame(camera, RwFrameCreate());
        camera->frameBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPECAMERA);
        camera->zBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPEZBUFFER);
        RwCameraSetNearClipPlane(camera, 0.5f);
        const float cell[2] = {10, 10};
        const uint8_t white[4] = {255, 255, 255, 255};
        // The engine has to be open by now, since the depth is read from its device. The 2.0 is
        // the reciprocal of the near plane distance: 1 / 0.5.
        metrics = new QNRw::CMetrics(QNRw::CreateVectorFont(camera, cell, white),
                                     g_rwEngineInstance->device.zBufferNear, 2.0f, &TestMetrics);
    }

    // Undoes SetUp from the inside out: the overlay and the camera go while the engine still runs,
    // then the engine, then the creation hook and driver. The window is last because the engine
    // was opened on it.
    void TearDown() override {
        if (metrics)
            metrics->Release();
        QNTest::DestroyCameraAndBuffers(camera);
        QNTest::ShutDownEngine();
        RwD3D9SetDirect3DCreate(nullptr);
        RwEngineSetDriver(nullptr, nullptr);
        if (window)
            Win32::DestroyWindow(static_cast<Win32::HWND>(window));
    }

    // Draws one complete frame and returns it as presented. The frame has to be shown before it is
    // read back, and the green of 90 in the background is what the pixel checks in the test
    // measure against.
    QNTest::Image Draw() {
        RwRGBA background{40, 90, 60, 255};
        EXPECT_EQ(RwCameraBeginUpdate(camera), camera);
        EXPECT_TRUE(RwCameraClear(camera, &background, RwCameraClearImage | RwCameraClearZ));
        // The driver takes vertex alpha as given and blends only for textures
        // with alpha: blending is switched on here for the box's translucency.
        RwD3D9SetRenderStateCached(D3D9::D3DRS_ALPHABLENDENABLE, 1);
        metrics->Render();
        RwD3D9SetRenderStateCached(D3D9::D3DRS_ALPHABLENDENABLE, 0);
        EXPECT_EQ(RwCameraEndUpdate(camera), camera);
        EXPECT_NE(RwCameraShowRaster(camera, nullptr, 0), nullptr);
        QNTest::Image frame;
        D3D9::RecordingDevice(RwD3D9GetDevice())->ReadPresentedFrame(frame.rgba, frame.width, frame.height);
        return frame;
    }

    void* window = nullptr;
    RwCamera* camera = nullptr;
    QNRw::IMetrics* metrics = nullptr;
};

TEST_F(MetricsOpenGl, TheOverlayMatchesItsGoldenFrame) {
    Draw();  // the box has its height from the second call
    const QNTest::Image frame = Draw();
    ASSERT_EQ(frame.width, uint32_t(Width));
    ASSERT_EQ(frame.height, uint32_t(Height));
    // This point is inside the box, which spans x 0 to 350 and y 80 to 220. Black at alpha 0x80
    // over a green of 90 leaves about 90 * 127 / 255 = 45, well within the limits of 30 and 70.
    const uint8_t* box = frame.At(300, 150);
    EXPECT_LT(box[1], 70) << "the box darkens what lies behind it";
    EXPECT_GT(box[1], 30) << "half translucent";
    // Past the right edge at x 350 the background has to come through unchanged.
    const uint8_t* outside = frame.At(380, 150);
    EXPECT_EQ(outside[1], 90);
    const uint8_t* below = frame.At(100, 230);
    EXPECT_EQ(below[1], 90) << "the box ends at y 220";

    const std::filesystem::path golden = QNTest::TestDataDir() / "render" / "ext" / "metrics_overlay.png";
    // With this variable set, the frame just drawn replaces the golden image and is then read
    // back. Such a run renews the reference instead of testing against it, and only the pixel
    // checks above still judge the drawing.
    if (std::getenv("QN_WRITE_GOLDEN")) {
        std::filesystem::create_directories(golden.parent_path());
        ASSERT_TRUE(QNTest::WritePng(golden, frame));
    }
    QNTest::Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    EXPECT_TRUE(QNTest::ImagesMatch(frame, expected, 2, "MetricsOverlay"));
}

}  // namespace
