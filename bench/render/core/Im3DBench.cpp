// Immediate 3D on the OpenGL back end through EGL: frames of 5,000 batches of
// 12 indexed triangles each, with the index buffer's discards per frame.
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwImmediate3D.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Im3D.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "tests/render/CameraTeardown.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace D3D9;

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int Batches = 5000;
constexpr int Triangles = 12;
// Eight columns of two vertices; the index list below refers to the first 14 of them.
constexpr int VerticesPerBatch = 16;

// The engine on the OpenGL back end with a camera on its own rasters.
class Im3DEngine {
public:
    Im3DEngine() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        static const bool registered = [] {
            Win32::WNDCLASS windowClass;
            windowClass.wndProc = Win32::DefWindowProc;
            windowClass.className = "Im3DBench";
            return Win32::RegisterClass(windowClass) != 0;
        }();
        (void)registered;
        m_window = Win32::CreateWindow("Im3DBench", "Im3D bench", 0, 0, 0, Width, Height);
        // A process-wide setting that has to precede opening the engine; the destructor puts it
        // back to Recording for whatever runs next.
        SetDefaultBackEnd(BackEnd::OpenGL);
        RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
        RwEngineOpenParams params{m_window};
        // A missing window ends the chain before the engine is touched.
        m_started = m_window && RwEngineInit(nullptr, 0, 0) && RwEngineOpen(&params) && RwEngineStart();
        if (!m_started)
            return;
        m_frame = RwFrameCreate();
        camera = RwCameraCreate();
        RwCameraSetFrame(camera, m_frame);
        camera->frameBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPECAMERA);
        camera->zBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPEZBUFFER);
        // Withdraws the earlier success when a raster is missing, so Started() vouches for the
        // camera's buffers as well as the engine.
        m_started = camera->frameBuffer && camera->zBuffer;
    }
    // The camera, its rasters and the frame belong to the engine's memory and go before it stops.
    // The window goes last because the engine was opened on it.
    ~Im3DEngine() {
        QNTest::DestroyCameraAndBuffers(camera);
        if (m_frame)
            RwFrameDestroy(m_frame);
        RwEngineStop();
        RwEngineClose();
        RwEngineTerm();
        RwEngineSetDriver(nullptr, nullptr);
        SetDefaultBackEnd(BackEnd::Recording);
        if (m_window)
            Win32::DestroyWindow(m_window);
    }
    Im3DEngine(const Im3DEngine&) = delete;
    Im3DEngine& operator=(const Im3DEngine&) = delete;

    bool Started() const { return m_started; }

    // Public because the benchmark passes it straight to the camera calls; the engine object still
    // owns it.
    RwCamera* camera = nullptr;

private:
    bool m_started = false;
    Win32::HWND m_window = nullptr;
    RwFrame* m_frame = nullptr;
};

void BM_Im3DFrameOf5000BatchesOpenGl(benchmark::State& state) {
    Im3DEngine engine;
    if (!engine.Started()) {
        state.SkipWithError("no OpenGL through EGL");
        return;
    }
    // A strip of quads spread over the view, 12 triangles per batch.
    std::vector<RwIm3DVertex> vertices(VerticesPerBatch);
    for (int i = 0; i < VerticesPerBatch; ++i) {
        // Integer division puts two vertices in a column. x runs from -0.7 to 0.7 and y
        // alternates, so i = 5 gives -0.3, 0.3.
        const float x = float(i / 2) * 0.2f - 0.7f;
        const float y = (i % 2) ? 0.3f : -0.3f;
        // Adding the index changes the lowest byte alone, from 0x80 to 0x8F, without a carry.
        vertices[size_t(i)] = RwIm3DVertex{{x, y, 5.0f}, {0, 0, -1}, 0xFF808080u + uint32_t(i), 0, 0};
    }
    std::vector<uint16_t> indices;
    for (int t = 0; t < Triangles / 2; ++t) {
        // Quad t starts at vertex 2t and shares an edge with the next. For t = 1 the indices are
        // 2, 3, 4 and 4, 3, 5; the last quad reaches 13, inside the 16 vertices.
        const uint16_t a = uint16_t(2 * t);
        indices.insert(indices.end(), {a, uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 2), uint16_t(a + 1),
                                       uint16_t(a + 3)});
    }
    RwRGBA colour{10, 20, 30, 255};
    // The driver's count keeps running, so the counter below uses the difference from this
    // reading.
    const uint64_t discards = RwD3D9Im3DDiscardCount();
    for (auto _ : state) {
        RwCameraBeginUpdate(engine.camera);
        RwCameraClear(engine.camera, &colour, RwCameraClearImage | RwCameraClearZ);
        for (int b = 0; b < Batches; ++b) {
            // Drawing needs the vertices of a successful transform, and the || skips the draw when
            // the transform fails.
            if (!RwImmediate3DTransform(vertices.data(), VerticesPerBatch, nullptr, RwIm3DNoClip) ||
                !RwImmediate3DRenderIndexedPrimitive(RwPrimTypeTriList, indices.data(), int32_t(indices.size()))) {
                state.SkipWithError("a batch failed");
                return;
            }
            // Closes the batch opened by the transform; the two must stay paired before the next
            // batch begins.
            RwImmediate3DEnd();
        }
        RwCameraEndUpdate(engine.camera);
        RwCameraShowRaster(engine.camera, nullptr, 0);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["discards_per_frame"] =
        double(RwD3D9Im3DDiscardCount() - discards) / double(state.iterations());
    // Items are batches, 5,000 per frame, so the item rate is batches per second and not
    // triangles.
    state.SetItemsProcessed(state.iterations() * Batches);
}
BENCHMARK(BM_Im3DFrameOf5000BatchesOpenGl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
