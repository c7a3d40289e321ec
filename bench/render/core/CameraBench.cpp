// Camera frames on the Direct3D 9 driver: begin update, clear, end update and
// present at 1024 x 768 on the recording and the OpenGL back end, and the
// transform and light caches keeping redundant sets off the device.
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"
#include "render/core/d3d9/RwD3D9Transforms.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace D3D9;

// A camera raster on the back buffer, as the raster module makes one.
struct BackBufferRaster {
    RwRaster raster;
    RwD3D9RasterExt ext;
};

// The engine started on the driver over a window of the window layer, with a camera on the back buffer.
class CameraEngine {
public:
    // Brings up window, driver and engine in turn, then a camera. If the engine does not start,
    // the camera and frame stay null, which the destructor checks for.
    CameraEngine(BackEnd backEnd, int width, int height) {
        // The last argument keeps a video driver that is already set in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        // Several engines are made in one process, one for each benchmark run, but the window
        // class is registered only once.
        static const bool registered = [] {
            Win32::WNDCLASS windowClass;
            windowClass.wndProc = Win32::DefWindowProc;
            windowClass.className = "CameraBench";
            return Win32::RegisterClass(windowClass) != 0;
        }();
        (void)registered;
        m_window = Win32::CreateWindow("CameraBench", "Camera bench", 0, 0, 0, width, height);
        // Chosen before the engine is opened, so that the driver's device is made on this back
        // end.
        SetDefaultBackEnd(backEnd);
        RwEngineSetDriver(RwD3D9System, nullptr);
        RwEngineOpenParams params{m_window};
        m_started = m_window && RwEngineInit(nullptr, 0, 0) && RwEngineOpen(&params) && RwEngineStart();
        if (!m_started)
            return;
        m_raster = BackBufferRaster{};
        // A raster that is its own parent is a whole raster and not a part of another one.
        m_raster.raster.parent = &m_raster.raster;
        m_raster.raster.width = m_raster.raster.originalWidth = width;
        m_raster.raster.height = m_raster.raster.originalHeight = height;
        m_raster.raster.type = RwRasterTypeCamera;
        m_frame = RwFrameCreate();
        camera = RwCameraCreate();
        RwCameraSetFrame(camera, m_frame);
        // The camera points into a member of this object, which is one reason the object can't be
        // copied.
        camera->frameBuffer = &m_raster.raster;
    }
    ~CameraEngine() {
        if (camera)
            RwCameraDestroy(camera);
        if (m_frame)
            RwFrameDestroy(m_frame);
        RwEngineStop();
        RwEngineClose();
        RwEngineTerm();
        RwEngineSetDriver(nullptr, nullptr);
        // The default holds for the whole process, so it is put back to keep an OpenGL run from
        // deciding the back end of later ones.
        SetDefaultBackEnd(BackEnd::Recording);
        if (m_window)
            Win32::DestroyWindow(m_window);
    }
    CameraEngine(const CameraEngine&) = delete;
    CameraEngine& operator=(const CameraEngine&) = delete;

    bool Started() const { return m_started; }
    CCallLog& Log() { return RecordingDevice(RwD3D9GetDevice())->Log(); }

    RwCamera* camera = nullptr;

private:
    bool m_started = false;
    Win32::HWND m_window = nullptr;
    RwFrame* m_frame = nullptr;
    BackBufferRaster m_raster;
};

// The body of both frame benchmarks, which differ only in the back end. Clearing and showing are
// part of each timed frame, and the first step that fails ends the run with an error.
void CameraFrames(benchmark::State& state, BackEnd backEnd) {
    CameraEngine engine(backEnd, 1024, 768);
    if (!engine.Started()) {
        state.SkipWithError("the engine did not start on this back end");
        return;
    }
    RwRGBA colour{10, 20, 30, 255};
    for (auto _ : state) {
        if (!RwCameraBeginUpdate(engine.camera) ||
            !RwCameraClear(engine.camera, &colour, RwCameraClearImage | RwCameraClearZ) ||
            !RwCameraEndUpdate(engine.camera) || !RwCameraShowRaster(engine.camera, nullptr, 0)) {
            state.SkipWithError("a frame failed");
            return;
        }
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CameraFrameRecording(benchmark::State& state) {
    CameraFrames(state, BackEnd::Recording);
}
BENCHMARK(BM_CameraFrameRecording)->Unit(benchmark::kMicrosecond);

void BM_CameraFrameOpenGl(benchmark::State& state) {
    CameraFrames(state, BackEnd::OpenGL);
}
BENCHMARK(BM_CameraFrameOpenGl)->Unit(benchmark::kMillisecond);

constexpr int RedundantSets = 10000;

// 10,000 sets of transforms, a world matrix and a light the device already holds.
void BM_RedundantTransformAndLightSets(benchmark::State& state) {
    CameraEngine engine(BackEnd::Recording, 64, 48);
    if (!engine.Started()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    D3DMATRIX view;
    for (int i = 0; i < 4; ++i)
        view.m[i][i] = 1.0f;
    // Direct3D keeps the translation in the last row, so this moves the view by 5 along z.
    view.m[3][2] = 5.0f;
    RwMatrix world{};
    // The three axes are those of the identity, so the world matrix only moves, by 1, 2, 3.
    world.right = {1, 0, 0};
    world.up = {0, 1, 0};
    world.at = {0, 0, 1};
    world.pos = {1, 2, 3};
    D3DLIGHT9 light;
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {1, 1, 1, 1};
    light.Range = 100.0f;
    // Drops the calls made while the engine started, so that the count at the end covers the loop
    // alone.
    engine.Log().Clear();
    for (auto _ : state) {
        for (int i = 0; i < RedundantSets; ++i) {
            // The low two bits of i pick the call, so each of the four kinds gets 2,500 of the
            // 10,000 sets. The values never change, so after the first round each set repeats what
            // the cache has already seen.
            switch (i & 3) {
            case 0: RwD3D9SetTransformCached(D3DTS_VIEW, &view); break;
            case 1: RwD3D9SetWorldMatrixCached(&world); break;
            case 2: RwD3D9SetLightCached(0, &light); break;
            default: RwD3D9EnableLightCached(0, 1); break;
            }
        }
    }
    CCallLog& log = engine.Log();
    // A total for the whole run, not per pass. While the caches hold, it does not grow with the
    // number of iterations; if it does, repeated sets are reaching the device.
    state.counters["device_calls"] =
        double(log.CountOf(Call::SetTransform) + log.CountOf(Call::SetLight) + log.CountOf(Call::LightEnable));
    // One item is one cached set, so the rate reported is sets per second.
    state.SetItemsProcessed(state.iterations() * RedundantSets);
}
BENCHMARK(BM_RedundantTransformAndLightSets);

}  // namespace
