// Rasters of the Direct3D 9 driver: texture locks on the recording device,
// camera-raster read locks on OpenGL, and the colour conversions.
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwEngine.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using namespace D3D9;

// The engine started on the Direct3D 9 driver over a back end, in a window of the given size.
class RasterEngine {
public:
    RasterEngine(BackEnd backEnd, int32_t width, int32_t height) {
        SetDefaultBackEnd(backEnd);
        static const bool registered = [] {
            Win32::WNDCLASS windowClass;
            windowClass.wndProc = Win32::DefWindowProc;
            windowClass.className = "D3D9RasterBench";
            Win32::RegisterClass(windowClass);
            return true;
        }();
        (void)registered;
        m_window = Win32::CreateWindow("D3D9RasterBench", "Raster bench", 0, 0, 0, width, height);
        RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
        RwEngineOpenParams params{m_window};
        m_started = RwEngineInit(nullptr, 0, 0) && RwEngineOpen(&params) && RwEngineStart();
    }
    ~RasterEngine() {
        RwEngineStop();
        RwEngineClose();
        RwEngineTerm();
        RwEngineSetDriver(nullptr, nullptr);
        SetDefaultBackEnd(BackEnd::Recording);
        if (m_window)
            Win32::DestroyWindow(m_window);
    }
    RasterEngine(const RasterEngine&) = delete;
    RasterEngine& operator=(const RasterEngine&) = delete;

    bool Started() const { return m_started; }

private:
    HWND m_window = nullptr;
    bool m_started = false;
};

// Lock, fill and unlock of level 0 of a 512 x 512 A8R8G8B8 texture; bytes per second is the throughput.
void BM_TextureLockWriteUnlock512(benchmark::State& state) {
    RasterEngine engine(BackEnd::Recording, 64, 48);
    RwRaster* raster = engine.Started() ? RwRasterCreate(512, 512, 0, rwRASTERTYPETEXTURE | rwRASTERFORMAT8888)
                                        : nullptr;
    if (!raster) {
        state.SkipWithError("no texture raster");
        return;
    }
    uint8_t value = 0;
    for (auto _ : state) {
        uint8_t* pixels = RwRasterLock(raster, 0, rwRASTERLOCKWRITE);
        for (int32_t y = 0; y < raster->height; ++y)
            std::memset(pixels + y * raster->stride, value, size_t(raster->width) * 4);
        RwRasterUnlock(raster);
        ++value;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 512 * 512 * 4);
    RwRasterDestroy(raster);
}
BENCHMARK(BM_TextureLockWriteUnlock512)->Unit(benchmark::kMicrosecond);

// A read lock of a 1024 x 768 camera raster on OpenGL: the back buffer read into a system-memory copy.
void BM_CameraReadLock1024x768(benchmark::State& state) {
    RasterEngine engine(BackEnd::OpenGL, 1024, 768);
    if (!engine.Started()) {
        state.SkipWithError("no OpenGL 4.5 through EGL");
        return;
    }
    RwRaster* camera = RwRasterCreate(1024, 768, 0, rwRASTERTYPECAMERA);
    if (!camera) {
        state.SkipWithError("no camera raster");
        return;
    }
    for (auto _ : state) {
        uint8_t* pixels = RwRasterLock(camera, 0, rwRASTERLOCKREAD);
        benchmark::DoNotOptimize(pixels);
        RwRasterUnlock(camera);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 768 * 4);
    RwRasterDestroy(camera);
}
BENCHMARK(BM_CameraReadLock1024x768)->Unit(benchmark::kMillisecond);

constexpr int32_t Pixels = 1000000;

// A million colours to pixel values and back, in the format of the argument.
void BM_PixelConversions(benchmark::State& state) {
    const int32_t code = int32_t(state.range(0));
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int32_t i = 0; i < Pixels; ++i) {
            RwRGBA colour{uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16), uint8_t(i >> 3)};
            uint32_t pixel = 0;
            RwD3D9RGBToPixel(&pixel, &colour, code);
            RwD3D9PixelToRGB(&colour, &pixel, code);
            sum += colour.red + colour.alpha;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * Pixels);
}
BENCHMARK(BM_PixelConversions)
    ->Arg(rwRASTERFORMAT8888)
    ->Arg(rwRASTERFORMAT565)
    ->Arg(rwRASTERFORMAT4444)
    ->Arg(rwRASTERFORMATL8)
    ->Unit(benchmark::kMillisecond);

}  // namespace
