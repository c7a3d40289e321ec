// Texture upload on the Direct3D 9 driver over the recording device: a
// 1024 x 1024 image written into rasters of three formats, and a texture read
// by name with generated mip levels.
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwEngine.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/RwWorldServices.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"

#include <benchmark/benchmark.h>

namespace {

using namespace D3D9;

// Adds the D3DFMT_P8 texture format and alpha palettes to the starting profile, because the PAL8
// case below asks for a palettised raster. The UINT argument plays no part.
IDirect3D9* CreateWithPalettes(UINT) {
    AdapterProfile profile = StartingProfile();
    profile.textureFormats.push_back(D3DFMT_P8);
    profile.caps.TextureCaps |= D3DPTEXTURECAPS_ALPHAPALETTE;
    return CreateDirect3D(BackEnd::Recording, profile);
}

class UploadEngine {
public:
    UploadEngine() {
        // Google Benchmark can enter a benchmark function several times in one process, and each
        // entry makes a new engine. The static keeps the window class registered once for them
        // all.
        static const bool registered = [] {
            Win32::WNDCLASS windowClass;
            windowClass.wndProc = Win32::DefWindowProc;
            windowClass.className = "TextureUploadBench";
            Win32::RegisterClass(windowClass);
            return true;
        }();
        (void)registered;
        m_window = Win32::CreateWindow("TextureUploadBench", "Texture upload", 0, 0, 0, 64, 48);
        // The creation hook and the driver go in before RwEngineInit, since opening the engine
        // depends on both. The && chain below stops at the first step that fails, and Started()
        // then returns false.
        RwD3D9SetDirect3DCreate(CreateWithPalettes);
        RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
        RwEngineOpenParams params{m_window};
        m_started = RwEngineInit(nullptr, 0, 0) && RwEngineOpen(&params) && RwEngineStart();
    }
    // Undoes the constructor in reverse: the engine first, then the driver and the creation hook,
    // and the window last because the engine was opened on it.
    ~UploadEngine() {
        RwEngineStop();
        RwEngineClose();
        RwEngineTerm();
        RwEngineSetDriver(nullptr, nullptr);
        RwD3D9SetDirect3DCreate(nullptr);
        if (m_window)
            Win32::DestroyWindow(m_window);
    }
    UploadEngine(const UploadEngine&) = delete;
    UploadEngine& operator=(const UploadEngine&) = delete;

    bool Started() const { return m_started; }

private:
    HWND m_window = nullptr;
    bool m_started = false;
};

RwImage* Gradient(int32_t size) {
    RwImage* image = RwImageCreate(size, size, 32);
    if (!image || !RwImageAllocatePixels(image))
        return image;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            // Rows are stride bytes apart and pixels 4 bytes. The casts keep the low eight bits,
            // so at x = 300, y = 5 the pixel is 44, 5, 41, 255.
            uint8_t* p = image->pixels + y * image->stride + 4 * x;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(x ^ y);
            p[3] = 255;
        }
    return image;
}

// RwRasterSetFromImage of a 1024² 32-bit image; bytes per second counts the image's bytes.
void BM_RasterSetFromImage1024(benchmark::State& state) {
    UploadEngine engine;
    RwRaster* raster = engine.Started() ? RwRasterCreate(1024, 1024, 0, int32_t(state.range(0))) : nullptr;
    RwImage* image = Gradient(1024);
    if (!raster || !image) {
        state.SkipWithError("no raster");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(RwRasterSetFromImage(raster, image));
    // Each pass counts 4,194,304 bytes whatever the raster format, so the three rates compare
    // directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 1024 * 4);
    RwImageDestroy(image);
    RwRasterDestroy(raster);
}
BENCHMARK(BM_RasterSetFromImage1024)
    ->Arg(rwRASTERTYPETEXTURE | rwRASTERFORMAT8888)
    ->Arg(rwRASTERTYPETEXTURE | rwRASTERFORMAT565)
    ->Arg(rwRASTERTYPETEXTURE | rwRASTERFORMATPAL8 | rwRASTERFORMAT888)
    ->Unit(benchmark::kMillisecond);

RwImage* ReadGradient(const char*) {
    return Gradient(256);
}

// RwTextureRead of a 256² texture whose lower levels are generated from the top one.
void BM_TextureReadGeneratedMipLevels256(benchmark::State& state) {
    UploadEngine engine;
    if (!engine.Started() || !RwImageRegisterImageFormat("bench", ReadGradient, nullptr)) {
        state.SkipWithError("no engine");
        return;
    }
    RwFileSystemService service{};
    // Reports any file as present, so the lookup of "gradient" needs nothing on disk and the
    // registered reader supplies the image.
    service.fileExists = [](const char*) -> RwBool { return 1; };
    RwSetFileSystemService(&service);
    RwTextureSetReadMipLevels(1);
    RwTextureSetGenerateMipLevels(1);
    for (auto _ : state) {
        RwTexture* texture = RwTextureRead("gradient", nullptr);
        if (!texture) {
            state.SkipWithError("read failed");
            break;
        }
        // Destroyed in each pass, so the next RwTextureRead has to build the texture again rather
        // than find it by name in the current dictionary.
        RwTextureDestroy(texture);
    }
    // The failure path above leaves the loop with break, not return, so it gets here too and the
    // service is cleared.
    RwSetFileSystemService(nullptr);
}
BENCHMARK(BM_TextureReadGeneratedMipLevels256)->Unit(benchmark::kMillisecond);

}  // namespace
