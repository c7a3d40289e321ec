// A particle tank of 20,000 particles with colour and size arrays, as the
// display's weather effects fill one: instancing it per frame on the
// recording back end (goal 1 ms on one core, no allocation per frame), and
// whole frames drawing it at 1024 x 768 on the OpenGL back end as quads and
// as point sprites (frames a second, draw calls a frame).
#include "BenchWindow.h"
#include "CountingEngineMemory.h"
#include "support/AllocationCounter.h"
#include "support/BenchEngineStop.h"
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "platform/os/win32/Window.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"
#include "render/world/PluginAttach.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/ptank/RpPTank.h"
#include "render/world/ptank/RpPTankD3D9.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int Width = 1024;
constexpr int Height = 768;
constexpr int Particles = 20000;

// The creation function receives nothing but the SDK version, so the back end reaches it through
// this variable. Start sets it before opening the engine.
D3D9::BackEnd g_backEnd = D3D9::BackEnd::Recording;

D3D9::IDirect3D9* CreateDevice(D3D9::UINT sdkVersion) {
    return sdkVersion == D3D9::D3D_SDK_VERSION ? D3D9::CreateDirect3D(g_backEnd, D3D9::StartingProfile()) : nullptr;
}

RwBool AttachPlugins() {
    return RwD3D9RasterPluginAttach() && RpWorldPluginAttach() && RpPTankPluginAttach();
}

// The engine on one back end, a camera at the origin looking along +z and a
// tank of 200 x 100 particles at depth 20 filling the view, each about 8
// pixels wide, additive, with a 4 x 4 texture.
class TankScene {
public:
    bool Start(D3D9::BackEnd backEnd, uint32_t platformFlags) {
        g_backEnd = backEnd;
        m_window = RenderBench::CreateBenchWindow(Width, Height);
        RwD3D9SetDirect3DCreate(CreateDevice);
        RwEngineSetDriver(RwD3D9System, AttachPlugins);
        RwEngineOpenParams params{m_window};
        m_started =
            RwEngineInit(RenderBench::CountingMemory(), 0, 1 << 20) && RwEngineOpen(&params) && RwEngineStart();
        // If Build fails, m_started stays true, so the destructor still takes down whatever was
        // made.
        return m_started && Build(platformFlags);
    }

    ~TankScene() {
        if (m_started) {
            if (m_tank)
                RpAtomicDestroy(m_tank);
            if (m_camera) {
                // Fetched first, because the frame can't be read from the camera once that is
                // destroyed. The two rasters and the frame are released separately from the
                // camera.
                RwFrame* frame = RwCameraGetFrame(m_camera);
                RwRasterDestroy(m_camera->frameBuffer);
                RwRasterDestroy(m_camera->zBuffer);
                RwCameraDestroy(m_camera);
                RwFrameDestroy(frame);
            }
        }
        BenchSupport::StopBenchEngine(m_started, m_window);
    }

    RpAtomic* Tank() const { return m_tank; }

    // What the effect does each frame: colours and sizes written, the count set.
    void Update(int frame) {
        // Each lock fills in a start address and a stride. Writing through the stride works
        // whether the tank keeps its arrays apart or interleaved.
        RpPTankArrayLock colours{};
        RpPTankArrayLock sizes{};
        RpPTankAtomicLock(m_tank, &colours, rpPTANKDFLAGCOLOR, rpPTANKLOCKWRITE);
        RpPTankAtomicLock(m_tank, &sizes, rpPTANKDFLAGSIZE, rpPTANKLOCKWRITE);
        const auto shade = uint8_t(frame);
        for (int i = 0; i < Particles; ++i) {
            // Red wraps every 256 particles, green follows the frame number, and blue runs from
            // 200 down to 137. Particle 300 gets red 44 and blue 156.
            const uint8_t rgba[4] = {uint8_t(i), shade, uint8_t(200 - (i & 63)), 160};
            std::memcpy(colours.data + i * colours.stride, rgba, 4);
            const float size[2] = {0.15f, 0.15f};
            std::memcpy(sizes.data + i * sizes.stride, size, sizeof(size));
        }
        // One unlock ends every lock held on the tank, including the position lock that Build
        // leaves open.
        RpPTankAtomicUnlock(m_tank);
        RpPTankAtomicGetData(m_tank)->inUse = Particles;
    }

    // Instancing alone: the tank rebuilt into the dynamic buffers.
    void Instance() {
        // Calls the tank's instance callback directly, without camera or drawing. The pending
        // update flags are handed over and then cleared, so the next call starts with none left
        // from this one.
        RpPTankData* data = RpPTankAtomicGetData(m_tank);
        data->callbacks.instance(m_tank, &data->tank, Particles, data->updateFlags);
        data->updateFlags = 0;
        // No camera update or present runs here, so the dynamic buffers are told explicitly that a
        // frame has ended.
        RwD3D9DynamicVertexBufferNextFrame();
    }

    // A whole frame: clear, the tank drawn, present.
    void Frame() {
        RwRGBA background{16, 24, 40, 255};
        RwCameraBeginUpdate(m_camera);
        RwCameraClear(m_camera, &background, RwCameraClearImage | RwCameraClearZ);
        // As the display draws its weather: blended, without writing depth.
        RwD3D9SetRenderStateCached(D3D9::D3DRS_ALPHABLENDENABLE, 1);
        RwD3D9SetRenderStateCached(D3D9::D3DRS_ZWRITEENABLE, 0);
        // Calling the render callback itself means the tank needs no world or clump around it.
        m_tank->renderCallBack(m_tank);
        RwCameraEndUpdate(m_camera);
        RwCameraShowRaster(m_camera, nullptr, 0);
    }

    // Also used by the OpenGL bench, which counts its draw calls here.
    D3D9::CCallLog& Log() { return D3D9::RecordingDevice(RwD3D9GetDevice())->Log(); }

private:
    bool Build(uint32_t platformFlags) {
        m_camera = RwCameraCreate();
        RwCameraSetFrame(m_camera, RwFrameCreate());
        m_camera->frameBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPECAMERA);
        m_camera->zBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPEZBUFFER);
        // At depth 20 this window spans 20 x 15 units, which is what the particle positions below
        // are fitted to.
        const RwV2d window{0.5f, 0.375f};
        RwCameraSetViewWindow(m_camera, &window);
        RwCameraSetNearClipPlane(m_camera, 0.5f);
        m_tank = RpPTankAtomicCreate(Particles, rpPTANKDFLAGCOLOR | rpPTANKDFLAGSIZE, platformFlags);
        if (!m_tank)
            return false;
        RpPTankProperties* properties = RpPTankAtomicGetProperties(m_tank);
        properties->srcBlend = 5;
        properties->dstBlend = 2;
        properties->vertexAlpha = 1;
        // At depth 20, 0.15 units cover 0.15 / 20 x 1024 = 7.7 pixels.
        properties->size[0] = properties->size[1] = 0.15f;
        RwRaster* raster = RwRasterCreate(4, 4, 32, int32_t(rwRASTERTYPETEXTURE | rwRASTERFORMAT8888));
        if (uint8_t* bits = RwRasterLock(raster, 0, rwRASTERLOCKWRITE)) {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    // A checkerboard of white texels, opaque where x + y is even and about half
                    // transparent where it is odd. Rows are stepped by the stride, which may
                    // exceed the 16 bytes written.
                    const uint32_t texel = (x + y) % 2 ? 0x80FFFFFF : 0xFFFFFFFF;
                    std::memcpy(bits + y * raster->stride + 4 * x, &texel, 4);
                }
            RwRasterUnlock(raster);
        }
        RwTexture* texture = RwTextureCreate(raster);
        MaterialSetTexture(m_tank->geometry->matList.materials[0], texture);
        // The material holds its own reference, so this gives up only the one from creation.
        RwTextureDestroy(texture);
        RpPTankArrayLock positions{};
        RpPTankAtomicLock(m_tank, &positions, rpPTANKDFLAGPOSITION, rpPTANKLOCKWRITE);
        for (int i = 0; i < Particles; ++i) {
            // Columns run from -9.5 to 9.4 and rows from -7 to 6.86, inside the view's limits of
            // 10 and 7.5. Particle 399 is the last column of row 1: x = 9.405, y = -6.86.
            const RwV3d p{(float(i % 200) / 200.0f - 0.5f) * 19.0f, (float(i / 200) / 100.0f - 0.5f) * 14.0f, 20.0f};
            std::memcpy(positions.data + i * positions.stride, &p, sizeof(p));
        }
        // Gives the tank its first colours, sizes and particle count, which the instancing bench
        // relies on because it never calls Update itself. Its unlock also closes the position lock
        // taken above.
        Update(0);
        return true;
    }

    Win32::HWND m_window = nullptr;
    bool m_started = false;
    RwCamera* m_camera = nullptr;
    RpAtomic* m_tank = nullptr;
};

void BM_PTankInstanceRecording(benchmark::State& state) {
    TankScene scene;
    if (!scene.Start(D3D9::BackEnd::Recording, uint32_t(state.range(0)))) {
        state.SkipWithError("the engine did not start");
        return;
    }
    // Warm: the dynamic buffers have grown to the tank.
    for (int i = 0; i < 8; ++i)
        scene.Instance();
    const uint64_t engineAllocations = RenderBench::EngineAllocations();
    uint64_t allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        // Read around each call, so allocations by the benchmark loop itself are not counted. The
        // engine's count needs no such care and is compared once over the whole loop.
        const uint64_t before = AllocationCount();
        scene.Instance();
        allocations += AllocationCount() - before;
        ++frames;
    }
    state.counters["allocations/frame"] = double(allocations) / double(frames);
    state.counters["engine allocations/frame"] =
        double(RenderBench::EngineAllocations() - engineAllocations) / double(frames);
    state.SetItemsProcessed(frames * Particles);
}

void BM_PTankFrameOpenGl(benchmark::State& state) {
    TankScene scene;
    if (!scene.Start(D3D9::BackEnd::OpenGL, uint32_t(state.range(0)))) {
        state.SkipWithError("no OpenGL through EGL");
        return;
    }
    // The platform flags are only a request. If the device draws the other way, the run is skipped
    // rather than reported under the wrong argument.
    if (RpPTankD3D9UsesPointSprites(scene.Tank()) != (state.range(0) != 0)) {
        state.SkipWithError("the device chose the other way of drawing");
        return;
    }
    // One frame is drawn and its calls dropped from the log, so first-use work affects neither the
    // timing nor the draw count.
    scene.Frame();
    scene.Log().Clear();
    int64_t frames = 0;
    int frame = 0;
    for (auto _ : state) {
        scene.Update(++frame);
        scene.Frame();
        ++frames;
    }
    // The log is not cleared inside the loop, so these are totals for all frames and are divided
    // by the frame count.
    const double draws = double(scene.Log().CountOf(D3D9::Call::DrawIndexedPrimitive) +
                                scene.Log().CountOf(D3D9::Call::DrawPrimitive));
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["draws/frame"] = draws / double(frames);
}

// Argument: the platform flags (0 quads, 1 point sprites).
BENCHMARK(BM_PTankInstanceRecording)->ArgName("sprites")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// Wall-clock time makes the frame rate include waiting for the graphics driver, which CPU time
// would leave out.
BENCHMARK(BM_PTankFrameOpenGl)->ArgName("sprites")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
