// Texture files: a 512 x 512 DXT5 DDS file read into a raster on a device that
// holds DXT5 (straight into the device texture; target 2 ms) and on one that
// does not (decoded, with generated levels; target 20 ms), and 1024 x 1024
// PNG and BMP files read into images. One core, the recording back end.
#include "BenchWindow.h"
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwEngine.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/RwStream.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/world/images/DDSRasterStreamRead.h"
#include "render/world/images/RtBMPImage.h"
#include "render/world/images/RtPNGImage.h"
#include "tests/fuzz/RwImageFuzzFiles.h"
#include "tools/qntexture/DdsWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using namespace QNTexture;

// A global because the creation hook receives only the SDK version. DeviceEngine fills it before
// the engine starts.
D3D9::AdapterProfile g_profile;

D3D9::IDirect3D9* CreateRecording(D3D9::UINT) {
    return D3D9::CreateDirect3D(D3D9::BackEnd::Recording, g_profile);
}

// The engine on the recording back end of a profile with or without DXT5.
class DeviceEngine {
public:
    explicit DeviceEngine(bool dxt5) {
        // Copied afresh for each engine, so a DXT5 format removed for one benchmark is back for
        // the next.
        g_profile = D3D9::StartingProfile();
        g_profile.caps.MaxTextureWidth = g_profile.caps.MaxTextureHeight = 2048;
        // Taking the format off the list is the whole difference between the two DDS benchmarks:
        // the reader finds no DXT5 on the device and has to decode.
        if (!dxt5)
            g_profile.textureFormats.erase(
                std::remove(g_profile.textureFormats.begin(), g_profile.textureFormats.end(), D3D9::D3DFMT_DXT5),
                g_profile.textureFormats.end());
        m_window = RenderBench::CreateBenchWindow(64, 48);
        RwD3D9SetDirect3DCreate(CreateRecording);
        RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
        RwEngineOpenParams params{m_window};
        m_started = RwEngineInit(nullptr, 0, 0) && RwEngineOpen(&params) && RwEngineStart();
    }
    ~DeviceEngine() {
        RwEngineStop();
        RwEngineClose();
        RwEngineTerm();
        RwD3D9SetDirect3DCreate(nullptr);
        RwEngineSetDriver(nullptr, nullptr);
        Win32::DestroyWindow(m_window);
    }
    DeviceEngine(const DeviceEngine&) = delete;
    DeviceEngine& operator=(const DeviceEngine&) = delete;

    bool Started() const { return m_started; }

private:
    D3D9::HWND m_window = nullptr;
    bool m_started = false;
};

// Times open, read, close and destroy of one file. The flag only shapes the device; the file and
// the loop are the same for both runs, so their times can be compared.
void ReadDxt5(benchmark::State& state, bool deviceHasDxt5) {
    DeviceEngine engine(deviceHasDxt5);
    if (!engine.Started()) {
        state.SkipWithError("the engine does not start");
        return;
    }
    // Made once before the loop, so the compression is not timed. The buffer has to outlive the
    // loop, since each stream reads from it.
    std::vector<uint8_t> file = WriteDds(Noise(512, 512, 5), DdsFormat::Dxt5, 10);
    for (auto _ : state) {
        // A new stream for each pass starts again at the first byte.
        RwMemory memory{file.data(), uint32_t(file.size())};
        RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
        RwRaster* raster = DDSRasterStreamRead(stream);
        // Closed before the raster is tested, so a failed read does not leave the stream open.
        RwStreamClose(stream, nullptr);
        if (!raster) {
            state.SkipWithError("the file does not read");
            return;
        }
        // Destroyed inside the loop to keep memory level over many passes, so its cost is part of
        // the measured time.
        RwRasterDestroy(raster);
    }
}

void BM_DdsDxt5IntoTheDevice(benchmark::State& state) {
    ReadDxt5(state, true);
}
BENCHMARK(BM_DdsDxt5IntoTheDevice)->Unit(benchmark::kMillisecond);

void BM_DdsDxt5Decoded(benchmark::State& state) {
    ReadDxt5(state, false);
}
BENCHMARK(BM_DdsDxt5Decoded)->Unit(benchmark::kMillisecond);

// A 1024 x 1024 picture written by the engine's writer into the memory file, then read again and again.
void ReadImageFile(benchmark::State& state, RwImageCallBackWrite write, RwImageCallBackRead read) {
    DeviceEngine engine(true);
    if (!engine.Started()) {
        state.SkipWithError("the engine does not start");
        return;
    }
    // Sends the engine's file access to a file in memory, so the times hold no disk work. It has
    // to come before the write.
    RwFuzz::UseMemoryFile();
    const Picture picture = Noise(1024, 1024, 9);
    RwImage* image = RwImageCreate(1024, 1024, 32);
    RwImageAllocatePixels(image);
    // Copied row by row because the image's stride may be wider than a row of pixels, which is
    // 1024 x 4 = 4,096 bytes.
    for (uint32_t y = 0; y < 1024; ++y)
        std::memcpy(image->pixels + size_t(y) * size_t(image->stride), picture.At(0, y), 4096);
    const bool written = write(image, "bench") != nullptr;
    // The picture is in the file by now or the write has failed; the image is not needed in either
    // case.
    RwImageDestroy(image);
    if (!written) {
        state.SkipWithError("the picture cannot be written");
        return;
    }
    for (auto _ : state) {
        RwImage* back = read("bench");
        if (!back) {
            state.SkipWithError("the file does not read");
            // Leaves only the loop, so the file system is still reset below.
            break;
        }
        // Each pass frees its image, so the reads do not pile up 4 MB pictures.
        RwImageDestroy(back);
    }
    RwSetFileSystemService(nullptr);
}

void BM_PngRead1024(benchmark::State& state) {
    ReadImageFile(state, RtPNGImageWrite, RtPNGImageRead);
}
BENCHMARK(BM_PngRead1024)->Unit(benchmark::kMillisecond);

void BM_BmpRead1024(benchmark::State& state) {
    ReadImageFile(state, RtBMPImageWrite, RtBMPImageRead);
}
BENCHMARK(BM_BmpRead1024)->Unit(benchmark::kMillisecond);

}  // namespace
