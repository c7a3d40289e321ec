// 10,000 live particles of the "Smoke" sample's emitter updated and written
// into their tank each frame on the recording back end (goal 2 ms on one
// core, no allocation in the steady state).
#include "BenchWindow.h"
#include "CountingEngineMemory.h"
#include "support/AllocationCounter.h"
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/world/PluginAttach.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/particles/RpPrtStdProperties.h"
#include "render/world/ptank/RpPTank.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t Particles = 10000;
constexpr float Step = 1.0f / 30.0f;

// Stands in for the system's Direct3D creation call. An SDK version other than the header's own
// gets null instead of an object.
D3D9::IDirect3D9* CreateDevice(D3D9::UINT sdkVersion) {
    return sdkVersion == D3D9::D3D_SDK_VERSION
               ? D3D9::CreateDirect3D(D3D9::BackEnd::Recording, D3D9::StartingProfile())
               : nullptr;
}

RwBool AttachPlugins() {
    // The chain stops at the first attach that fails, so the later ones are not tried and the
    // engine is told false.
    return RwD3D9RasterPluginAttach() && RpWorldPluginAttach() && RpPTankPluginAttach() && RpPrtStdPluginAttach();
}

// Splits the pairs of property id and size into the two parallel arrays that the create call
// takes. The arrays bound a list to 16 pairs; the longest one here has five. The caller destroys
// the table.
RpPrtStdPropertyTable* Table(std::initializer_list<std::pair<int32_t, int32_t>> entries) {
    int32_t ids[16];
    int32_t sizes[16];
    int32_t count = 0;
    for (const auto& entry : entries) {
        ids[count] = entry.first;
        sizes[count++] = entry.second;
    }
    return RpPrtStdPropTabCreate(count, ids, sizes);
}

// The "Smoke" sample's emitter, its rate raised so that 10,000 particles
// live: 1,000 every third frame for 1 s lives, in batches that take a whole
// emission.
RpPrtStdEmitter* Smoke() {
    // Ids 1, 2 and 5 must be in this list, because their parts are fetched and written through
    // below without a null test.
    RpPrtStdPropertyTable* emitterTable = Table({{0, 40}, {1, 172}, {2, 64}, {5, 32}, {6, 52}});
    RpPrtStdPropertyTable* particleTable = Table({{0, 16}, {1, 12}, {6, 12}, {2, 32}, {5, 24}});
    RpPrtStdEmitterClass* emitterClass = RpPrtStdEClassCreate();
    RpPrtStdParticleClass* particleClass = RpPrtStdPClassCreate();
    RpPrtStdEClassSetPropTab(emitterClass, emitterTable);
    RpPrtStdPClassSetPropTab(particleClass, particleTable);
    RpPrtStdEClassSetup(emitterClass);
    RpPrtStdPClassSetup(particleClass);
    RpPrtStdEmitter* emitter = RpPrtStdEmitterCreate(emitterClass, particleClass, 1024);
    // Classes and tables are only needed to make the emitter. They are released before the null
    // test, so a failed create gives them back too.
    RpPrtStdEClassDestroy(emitterClass);
    RpPrtStdPClassDestroy(particleClass);
    RpPrtStdPropTabDestroy(emitterTable);
    RpPrtStdPropTabDestroy(particleTable);
    if (!emitter)
        return nullptr;
    auto& s = *RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(emitter, 1);
    s.maxPrt = Particles + 1000;  // room for the emission that lands before the oldest die
    s.emtPrtEmit = 1000;
    // Two steps make 0.067 s and three make 0.1 s. A gap of 0.09 s lies between them, so rounding
    // in the summed steps cannot push the emission to a fourth frame. Ten emissions of 1,000 then
    // fall within one 1 s life, which gives the 10,000.
    s.emtEmitGap = 0.09f;  // every third frame
    s.prtLife = 1.0f;
    s.emtPos = {0, 0.1f, 0};
    s.emtSize = {0.15f, 0.05f, 0.15f};
    s.prtInitDir = {0, 1, 0};
    s.prtInitDirBias = {0.15f, 0, 0.15f};
    s.prtInitVel = 0.8f;
    s.prtInitVelBias = 0.2f;
    s.force = {0.25f, 0.1f, 0};
    *RpPrtStdEmitterGet<RpPrtStdEmitterPrtColor>(emitter, 2) = {
        {110, 110, 110, 180}, {15, 15, 15, 20}, {170, 170, 170, 0}, {10, 10, 10, 0}};
    *RpPrtStdEmitterGet<RpPrtStdEmitterPrtSize>(emitter, 5) = {{0.3f, 0.3f}, {0.05f, 0.05f}, {1.6f, 1.6f}, {0.2f, 0.2f}};
    return emitter;
}

void BM_SmokeUpdate(benchmark::State& state) {
    Win32::HWND window = RenderBench::CreateBenchWindow(64, 48);
    // Both hooks have to be in place before RwEngineInit, because the engine takes its driver,
    // plug-ins and device from them.
    RwD3D9SetDirect3DCreate(CreateDevice);
    RwEngineSetDriver(RwD3D9System, AttachPlugins);
    RwEngineOpenParams params{window};
    RpAtomic* atomic = nullptr;
    if (RwEngineInit(RenderBench::CountingMemory(), 0, 1 << 20) && RwEngineOpen(&params) && RwEngineStart()) {
        atomic = AtomicCreate();
        RpAtomicSetFrame(atomic, RwFrameCreate());
        // Without an emitter the atomic still exists and is torn down below, but SkipWithError
        // keeps the timed loop from running its body.
        if (RpPrtStdEmitter* emitter = Smoke())
            RpPrtStdAtomicAddEmitter(atomic, emitter);
        else
            state.SkipWithError("no emitter");
    } else {
        state.SkipWithError("the engine did not start");
    }
    // Warm: two seconds, so the batches have grown and the tank is full.
    float step = Step;
    // Sixty steps of 1/30 s are twice the 1 s life, so particles are dying as fast as they are
    // emitted when timing starts.
    for (int i = 0; atomic && i < 60; ++i)
        RpPrtStdAtomicUpdate(atomic, &step);
    // Taken after the warm-up, so that the growth of the batches is not charged to the steady
    // state.
    const uint64_t engineAllocations = RenderBench::EngineAllocations();
    uint64_t allocations = 0;
    int64_t frames = 0;
    int64_t live = 0;
    for (auto _ : state) {
        // Read on both sides of the update alone, so allocations made by the benchmark loop itself
        // stay out of the sum.
        const uint64_t before = AllocationCount();
        RpPrtStdAtomicUpdate(atomic, &step);
        allocations += AllocationCount() - before;
        ++frames;
    }
    // The callback overwrites the number instead of adding to it, which is right for the single
    // emitter on this atomic. Returning the emitter lets the walk go on.
    RpPrtStdAtomicForAllEmitters(
        atomic,
        [](RpAtomic*, RpPrtStdEmitter* emitter, void* data) {
            *static_cast<int64_t*>(data) = emitter->prtActive;
            return emitter;
        },
        &live);
    state.counters["live particles"] = double(live);
    // The divisor falls back to 1 when no frame ran, which avoids dividing by zero.
    state.counters["allocations/frame"] = double(allocations) / double(frames > 0 ? frames : 1);
    state.counters["engine allocations/frame"] =
        double(RenderBench::EngineAllocations() - engineAllocations) / double(frames > 0 ? frames : 1);
    // Items are particle updates: 100 frames with 10,000 live count as 1,000,000.
    state.SetItemsProcessed(frames * live);
    if (atomic) {
        // Destroying an atomic leaves its frame alone, so the frame is remembered, detached and
        // destroyed after it.
        RwFrame* frame = RpAtomicGetFrame(atomic);
        RpAtomicSetFrame(atomic, nullptr);
        RpAtomicDestroy(atomic);
        RwFrameDestroy(frame);
    }
    // The start may have stopped at any stage, so the engine's own state decides what to undo.
    // Stopping brings a started engine back to opened, and the next test then closes it.
    if (g_rwEngineInstance && g_rwEngineInstance->state == RwEngineStateStarted)
        RwEngineStop();
    if (g_rwEngineInstance && g_rwEngineInstance->state == RwEngineStateOpened)
        RwEngineClose();
    RwEngineTerm();
    RwEngineSetDriver(nullptr, nullptr);
    RwD3D9SetDirect3DCreate(nullptr);
    Win32::DestroyWindow(window);
}
BENCHMARK(BM_SmokeUpdate)->Unit(benchmark::kMillisecond);

}  // namespace
