// Immediate 2D drawing and vertex buffers of the Direct3D 9 driver: frames of
// 10,000 triangles and of 1,000 textured quads on OpenGL through EGL at
// 1024 × 768 (frames per second, draw calls per frame), discards of the shared
// buffers per frame, and the free regions of a vertex pool after 1,000 random
// reserves and give-backs.
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "platform/devices/d3d9/DeviceState.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwEngine.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Im2D.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

using namespace D3D9;

// The create hook below receives nothing but a UINT, so the back end travels through this
// variable. DriverEngine sets it before it installs the hook, and a later engine overwrites it
// with its own choice.
BackEnd g_backEnd = BackEnd::Recording;

// Has the signature that RwD3D9SetDirect3DCreate expects; the UINT is ignored, and the adapter is
// described by the starting profile.
IDirect3D9* CreateDirect3DOfBackEnd(UINT) {
    return CreateDirect3D(g_backEnd, StartingProfile());
}

// The engine on the driver over one back end, rendering into a window of the given size.
class DriverEngine {
public:
    // The order matters: window class, window, create hook and driver must be in place before the
    // engine is initialised, opened on the window and started.
    DriverEngine(BackEnd backEnd, int width, int height) {
        // A function-local static runs its initialiser once per process, so the class is
        // registered once although several benchmarks build an engine.
        static const bool registered = [] {
            // The final 0 keeps a value already in the environment, so a run can still select
            // another video driver. This has to happen before the first window is created.
            setenv("SDL_VIDEODRIVER", "dummy", 0);
            Win32::WNDCLASS windowClass;
            windowClass.wndProc = Win32::DefWindowProc;
            windowClass.className = "Im2DBench";
            Win32::RegisterClass(windowClass);
            return true;
        }();
        (void)registered;
        g_backEnd = backEnd;
        m_window = Win32::CreateWindow("Im2DBench", "Im2D", 0, 0, 0, width, height);
        RwD3D9SetDirect3DCreate(CreateDirect3DOfBackEnd);
        RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
        RwEngineOpenParams params{m_window};
        // The chain stops at the first step that fails, so m_started is true only after all three
        // succeeded.
        m_started = RwEngineInit(nullptr, 0, 0) && RwEngineOpen(&params) && RwEngineStart();
    }
    // Undoes the constructor in reverse. Stop is reserved for an engine that started, the driver
    // and the hook are reset for the next engine, and the window goes last because the engine was
    // opened on it.
    ~DriverEngine() {
        if (m_started)
            RwEngineStop();
        RwEngineClose();
        RwEngineTerm();
        RwEngineSetDriver(nullptr, nullptr);
        RwD3D9SetDirect3DCreate(nullptr);
        if (m_window)
            Win32::DestroyWindow(m_window);
    }
    // A copy would shut the one engine down twice.
    DriverEngine(const DriverEngine&) = delete;
    DriverEngine& operator=(const DriverEngine&) = delete;

    bool Started() const { return m_started; }
    // The benchmarks call this only after Started() has returned true, since it needs the driver's
    // live device.
    CDevice& Device() { return *RecordingDevice(RwD3D9GetDevice()); }
    // A running total over the log, not a count per frame; callers subtract an earlier reading.
    uint64_t DrawCalls() {
        return Device().Log().CountOf(Call::DrawPrimitive) + Device().Log().CountOf(Call::DrawIndexedPrimitive);
    }

private:
    HWND m_window = nullptr;
    bool m_started = false;
};

// Render states take their values as pointers. Widening through uintptr_t first gives the integer
// the width of a pointer before the cast.
void* Word(uint32_t value) {
    return reinterpret_cast<void*>(uintptr_t(value));
}

// `count` small triangles over the screen, three vertices each.
std::vector<RwIm2DVertex> Triangles(uint32_t count) {
    std::vector<RwIm2DVertex> vertices;
    vertices.reserve(count * 3);
    for (uint32_t i = 0; i < count; ++i) {
        // Keeps the triangles on the screen: x is at most 999 and y at most 739, so with the 24
        // added below they reach 1023 and 763 inside 1024 by 768. For i = 30 both come to 110.
        const float x = float(i * 37 % 1000), y = float(i * 53 % 740);
        // The product wraps at 32 bits and its upper 24 bits become the colour under an opaque
        // alpha. For i = 1 the product is 0x9E3779B1 and the colour 0xFF9E3779.
        const uint32_t colour = 0xFF000000u | (i * 2654435761u >> 8);
        vertices.push_back({x, y, 0.5f, 1.0f, colour, 0, 0});
        vertices.push_back({x + 24, y, 0.5f, 1.0f, colour, 1, 0});
        vertices.push_back({x, y + 24, 0.5f, 1.0f, colour, 0, 1});
    }
    return vertices;
}

// Common start of a measured frame; the loops end it with RwD3D9RasterShowRaster. All vertices lie
// at depth 0.5, so with the depth test off the order of drawing decides what is on top.
void BeginFrame() {
    RwD3D9BeginScene();
    RwD3D9GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
    RwD3D9RenderStateSet(rwRENDERSTATECULLMODE, Word(D3DCULL_NONE));
    RwD3D9RenderStateSet(rwRENDERSTATEZTESTENABLE, Word(0));
}

// `draws` is the total over all iterations and is averaged here, while the library divides the
// frame count by the elapsed time to give the rate.
void SetFrameCounters(benchmark::State& state, uint64_t draws) {
    const double frames = double(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["draws/frame"] = double(draws) / frames;
}

// 10,000 untextured triangles a frame, `range(0)` triangles to a call.
void BM_Im2DTrianglesPerFrame(benchmark::State& state) {
    DriverEngine engine(BackEnd::OpenGL, 1024, 768);
    if (!engine.Started()) {
        state.SkipWithError("no OpenGL through EGL");
        return;
    }
    const uint32_t perCall = uint32_t(state.range(0));
    std::vector<RwIm2DVertex> vertices = Triangles(10000);
    // Read after start-up, so draws made before the loop are left out of the counter.
    const uint64_t before = engine.DrawCalls();
    for (auto _ : state) {
        BeginFrame();
        // perCall has to divide 10,000, or the last call would read past the vertices. At 100 this
        // makes 100 calls of 300 vertices, at 1 it makes 10,000 calls of 3.
        for (uint32_t first = 0; first < 10000; first += perCall)
            RwD3D9Im2DRenderPrimitive(3, &vertices[first * 3], int32_t(perCall * 3));
        RwD3D9RasterShowRaster(nullptr, nullptr, 0);
    }
    SetFrameCounters(state, engine.DrawCalls() - before);
}
BENCHMARK(BM_Im2DTrianglesPerFrame)->Arg(1)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

// 1,000 textured quads a frame, each an indexed list of 4 vertices and 6 indices.
void BM_Im2DTexturedQuadsPerFrame(benchmark::State& state) {
    DriverEngine engine(BackEnd::OpenGL, 1024, 768);
    // The raster is requested only from a started engine, so the one null test below covers both
    // failures.
    RwRaster* texture =
        engine.Started() ? RwRasterCreate(64, 64, 32, rwRASTERTYPETEXTURE | rwRASTERFORMAT8888) : nullptr;
    if (!texture) {
        state.SkipWithError("no OpenGL through EGL");
        return;
    }
    if (uint8_t* pixels = RwRasterLock(texture, 0, rwRASTERLOCKWRITE)) {
        // Walks whole rows including any padding, hence stride times height. The byte pattern
        // repeats after 256 bytes because the product is cut to 8 bits.
        for (int32_t at = 0; at < texture->stride * texture->height; ++at)
            pixels[at] = uint8_t(at * 7);
        RwRasterUnlock(texture);
    }
    // Two triangles that share the edge between vertices 1 and 2 and wind the same way.
    uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    const uint64_t before = engine.DrawCalls();
    for (auto _ : state) {
        BeginFrame();
        RwD3D9RenderStateSet(rwRENDERSTATETEXTURERASTER, texture);
        for (uint32_t i = 0; i < 1000; ++i) {
            // The remainders leave room for the 32-pixel side: the far corner is at most at 1021,
            // 761.
            const float x = float(i * 37 % 990), y = float(i * 53 % 730);
            RwIm2DVertex quad[4] = {{x, y, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0},
                                    {x + 32, y, 0.5f, 1.0f, 0xFFFFFFFF, 1, 0},
                                    {x, y + 32, 0.5f, 1.0f, 0xFFFFFFFF, 0, 1},
                                    {x + 32, y + 32, 0.5f, 1.0f, 0xFFFFFFFF, 1, 1}};
            RwD3D9Im2DRenderIndexedPrimitive(3, quad, 4, indices, 6);
        }
        // Unsets the texture in every frame, so it is no longer the current raster when it is
        // destroyed after the loop.
        RwD3D9RenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
        RwD3D9RasterShowRaster(nullptr, nullptr, 0);
    }
    SetFrameCounters(state, engine.DrawCalls() - before);
    RwRasterDestroy(texture);
}
BENCHMARK(BM_Im2DTexturedQuadsPerFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

// Frames of 10,000 triangles in calls of `range(0)` over the recording device's
// shared buffers. A draw whose vertices start at 0 followed a discard: the
// counters give discards per frame and the most of one buffer in one frame.
void BM_SharedBufferDiscardsPerFrame(benchmark::State& state) {
    DriverEngine engine(BackEnd::Recording, 1024, 768);
    // With a buffer of its own, Im2D does not draw from the shared ones and there would be nothing
    // to count.
    if (!engine.Started() || RwD3D9Im2DHasOwnBuffer()) {
        state.SkipWithError("no shared buffers");
        return;
    }
    const uint32_t perCall = uint32_t(state.range(0));
    std::vector<RwIm2DVertex> vertices = Triangles(10000);
    uint64_t discards = 0;
    uint64_t mostOfOneBuffer = 0;
    for (auto _ : state) {
        BeginFrame();
        std::map<const void*, uint64_t> perBuffer;
        for (uint32_t first = 0; first < 10000; first += perCall) {
            RwD3D9Im2DRenderPrimitive(3, &vertices[first * 3], int32_t(perCall * 3));
            // After a draw the next free vertex is its start plus its length, so equality means a
            // start at 0. At 100 triangles per call, 300 marks a discard, while 600 is the second
            // draw in the same buffer.
            if (RwD3D9Im2DNextVertex() == perCall * 3) {
                ++discards;
                // Stream 0 still holds the buffer of the draw just made. A new key starts at zero,
                // and the map is rebuilt per frame, so counts do not carry over.
                const uint64_t count = ++perBuffer[engine.Device().State().streams[0].buffer];
                mostOfOneBuffer = std::max(mostOfOneBuffer, count);
            }
        }
        RwD3D9RasterShowRaster(nullptr, nullptr, 0);
    }
    state.counters["discards/frame"] = double(discards) / double(state.iterations());
    // This is the maximum over all frames, so unlike the discards it is not divided by the
    // iterations.
    state.counters["most/buffer/frame"] = double(mostOfOneBuffer);
}
BENCHMARK(BM_SharedBufferDiscardsPerFrame)->Arg(1)->Arg(100);

// 1,000 cycles of reserving 1 to 200 vertices of stride 36 or giving a random
// reservation back; the counters give the pool's free regions and buffers after them.
void BM_VertexPoolRandomCycles(benchmark::State& state) {
    DriverEngine engine(BackEnd::Recording, 64, 48);
    if (!engine.Started()) {
        state.SkipWithError("no engine");
        return;
    }
    constexpr uint32_t Stride = 36;
    struct Reservation {
        IDirect3DVertexBuffer9* buffer;
        uint32_t size;
        uint32_t offset;
    };
    uint32_t freeRegions = 0;
    uint32_t buffers = 0;
    for (auto _ : state) {
        // Seeding inside the loop replays the same random numbers in every iteration, which keeps
        // runs comparable.
        std::mt19937 random(7);
        std::vector<Reservation> live;
        for (int cycle = 0; cycle < 1000; ++cycle) {
            // An empty list forces a reservation, which also keeps the remainder by live.size()
            // below from dividing by zero.
            if (live.empty() || random() % 2 == 0) {
                // Sizes are in bytes, from 36 to 7,200. A failed reservation is dropped and still
                // uses up its cycle.
                Reservation made{nullptr, Stride * uint32_t(1 + random() % 200), 0};
                if (RwD3D9CreateVertexBuffer(Stride, made.size, &made.buffer, &made.offset))
                    live.push_back(made);
            } else {
                const size_t which = random() % live.size();
                // Giving back needs the same stride, size, buffer and offset as the reservation,
                // which is why they are stored together.
                RwD3D9DestroyVertexBuffer(Stride, live[which].size, live[which].buffer, live[which].offset);
                // Removes the entry in constant time by moving the last one into its place; the
                // order of the list has no meaning.
                live[which] = live.back();
                live.pop_back();
            }
        }
        // Read while the remaining reservations are still live, so the figures show the pool as
        // the random cycles left it.
        freeRegions = RwD3D9VertexPoolFreeRegionCount(Stride);
        buffers = RwD3D9VertexPoolBufferCount(Stride);
        // Returns what is left, so the next iteration begins without reservations from this one.
        for (const Reservation& reservation : live)
            RwD3D9DestroyVertexBuffer(Stride, reservation.size, reservation.buffer, reservation.offset);
    }
    state.counters["free regions"] = freeRegions;
    state.counters["buffers"] = buffers;
}
BENCHMARK(BM_VertexPoolRandomCycles)->Unit(benchmark::kMillisecond);

}  // namespace
