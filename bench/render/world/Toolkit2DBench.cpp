// The 2D toolkit on the recording back end: a curved path of 200 nodes (a
// moveto, 66 cubic curves and a closing line) stroked once per frame, with
// its flattening into the scratch path: time per stroke, allocations per
// stroke once warm (operator new and the engine's memory functions; 0) and
// the strips each stroke draws.
#include "BenchWindow.h"
#include "CountingEngineMemory.h"
#include "support/AllocationCounter.h"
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
#include "render/world/toolkit2d/Rt2D.h"
#include "render/world/toolkit2d/Rt2DBrush.h"
#include "render/world/toolkit2d/Rt2DPath.h"
#include "support/BenchEngineStop.h"
#include "tests/render/CameraTeardown.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int Width = 1024;
constexpr int Height = 768;
constexpr int Curves = 66;

// The engine on the recording device with the toolkit open on a camera.
class StrokeScene {
public:
    bool Start() {
        m_window = RenderBench::CreateBenchWindow(Width, Height);
        RwD3D9SetDirect3DCreate(RenderBench::CreateRecordingDirect3D);
        RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
        RwEngineOpenParams params{m_window};
        m_started = RwEngineInit(RenderBench::CountingMemory(), 0, 0) && RwEngineOpen(&params) && RwEngineStart();
        if (!m_started)
            return false;
        camera = RwCameraCreate();
        RwCameraSetFrame(camera, RwFrameCreate());
        camera->frameBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPECAMERA);
        const RwV2d window{0.5f, 0.375f};
        RwCameraSetViewWindow(camera, &window);
        if (!camera->frameBuffer || !Rt2DOpen(camera))
            return false;
        m_opened = true;
        brush = Rt2DBrushCreate();
        const RwRGBA c0{255, 0, 0, 255}, c1{0, 0, 255, 255}, c2{0, 255, 255, 255}, c3{255, 255, 0, 255};
        Rt2DBrushSetRGBA(brush, &c0, &c1, &c2, &c3);
        brush->halfWidth = 2.0f / Height;
        // A wave across the view: 66 arches, each a cubic over 1/50 of a unit.
        path = Rt2DPathCreate();
        Rt2DPathMoveto(path, 0.01f, 0.5f);
        for (int i = 0; i < Curves; ++i) {
            const float x = 0.01f + 0.02f * float(i);
            const float up = (i % 2) ? -0.1f : 0.1f;
            Rt2DPathCurveto(path, x + 0.005f, 0.5f + up, x + 0.015f, 0.5f + up, x + 0.02f, 0.5f);
        }
        Rt2DPathLineto(path, 1.33f, 0.5f);
        return brush && path && Rt2DPathNodeCount(path) == 200;
    }

    ~StrokeScene() {
        if (m_opened) {
            Rt2DPathDestroy(path);
            Rt2DBrushDestroy(brush);
            Rt2DClose();
        }
        QNTest::DestroyCameraAndBuffers(camera);
        BenchSupport::StopBenchEngine(m_started, m_window);
    }

    // One frame drawing the stroke; answers the strips it drew.
    uint64_t Frame() {
        D3D9::CCallLog& log = D3D9::RecordingDevice(RwD3D9GetDevice())->Log();
        log.Clear();
        RwCameraBeginUpdate(camera);
        Rt2DPathStroke(path, brush);
        RwCameraEndUpdate(camera);
        return log.CountOf(D3D9::Call::DrawIndexedPrimitive) + log.CountOf(D3D9::Call::DrawPrimitive);
    }

    RwCamera* camera = nullptr;
    Rt2DBrush* brush = nullptr;
    Rt2DPath* path = nullptr;

private:
    Win32::HWND m_window = nullptr;
    bool m_started = false;
    bool m_opened = false;
};

void BM_StrokeCurvedPathOf200Nodes(benchmark::State& state) {
    StrokeScene scene;
    if (!scene.Start()) {
        state.SkipWithError("the engine or the toolkit did not start");
        return;
    }
    scene.Frame();  // the scratch path and the device's buffers grow once
    uint64_t strips = 0;
    const uint64_t news = AllocationCount();
    const uint64_t engineAllocations = RenderBench::EngineAllocations();
    for (auto _ : state)
        strips += scene.Frame();
    const double frames = double(state.iterations());
    state.counters["allocations_per_stroke"] =
        double(AllocationCount() - news + RenderBench::EngineAllocations() - engineAllocations) / frames;
    state.counters["strips_per_stroke"] = double(strips) / frames;
}
BENCHMARK(BM_StrokeCurvedPathOf200Nodes)->Unit(benchmark::kMicrosecond);

}  // namespace
