// Skinned puppets: 100 on hierarchies of their own, each animated, its palette
// built and its body skinned on the processor every frame, drawn on the
// recording device (time per frame; Arg 1 the SSE routine, 0 the plain one;
// allocations per frame once warm, 0), and the same on the OpenGL device at
// 1024 x 768 (frames per second, draw calls per frame).
#include "BenchWindow.h"
#include "CountingEngineMemory.h"
#include "support/AllocationCounter.h"
#include "tests/render/world/anim/PuppetSkin.h"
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
#include "render/world/PluginAttach.h"
#include "render/world/anim/RpSkinD3D9.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/hanim/RpHAnimKeyBuilder.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpMaterial.h"
#include "support/BenchEngineStop.h"
#include "tests/render/CameraTeardown.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int Puppets = 100;

// A global because the creation hook receives only the SDK version. PuppetField sets it before the
// engine starts.
D3D9::BackEnd g_backEnd = D3D9::BackEnd::Recording;

RwBool AttachSkin() {
    return RwD3D9RasterPluginAttach() && RpWorldPluginAttach() && RtAnimInitialize() && RpHAnimPluginAttach() &&
           RpSkinPluginAttach();
}

D3D9::IDirect3D9* Create(D3D9::UINT) {
    return D3D9::CreateDirect3D(g_backEnd, D3D9::StartingProfile());
}

// The engine with the skin plug-in, a camera and 100 puppets in a 10 x 10 field, each waving from its own time.
class PuppetField {
public:
    // A failed start returns early with the camera null and the lists empty. The object still
    // counts as built, so its destructor runs and Started() tells the caller not to draw.
    PuppetField(D3D9::BackEnd backEnd, int width, int height) {
        g_backEnd = backEnd;
        m_window = RenderBench::CreateBenchWindow(width, height);
        RwD3D9SetDirect3DCreate(Create);
        RwEngineSetDriver(RwD3D9System, AttachSkin);
        RwEngineOpenParams params{m_window};
        m_started = RwEngineInit(RenderBench::CountingMemory(), 0, 1 << 22) && RwEngineOpen(&params) &&
                    RwEngineStart();
        if (!m_started)
            return;
        camera = RwCameraCreate();
        RwCameraSetFrame(camera, RwFrameCreate());
        camera->frameBuffer = RwRasterCreate(width, height, 0, rwRASTERTYPECAMERA);
        camera->zBuffer = RwRasterCreate(width, height, 0, rwRASTERTYPEZBUFFER);
        // The two halves have the ratio 0.375 / 0.5 = 0.75, the same as 48 / 64 and 768 / 1024, so
        // the picture is undistorted at both sizes used here.
        const RwV2d window{0.5f, 0.375f};
        RwCameraSetViewWindow(camera, &window);
        RwCameraSetNearClipPlane(camera, 0.5f);
        // One animation serves all the puppets; each plays it through the interpolator of its own
        // hierarchy.
        m_wave = RpHAnimBuildStdAnimation(Puppet::WaveKeys(), Puppet::WaveDuration);
        RpMaterial* material = MaterialCreate();
        RpGeometry* body = Puppet::SkinnedBody(material, material);
        // Materials and geometries are reference counted. This gives up the local reference and
        // leaves the body's own, and the same is done with the body once the atomics hold it.
        RpMaterialDestroy(material);
        for (int i = 0; i < Puppets; ++i)
            AddPuppet(body, i);
        RpGeometryDestroy(body);
    }
    // Clumps go first, then the animation their hierarchies were playing, then the camera, and the
    // engine last because all the others belong to it.
    ~PuppetField() {
        for (RpClump* clump : m_clumps)
            RpClumpDestroy(clump);
        if (m_wave)
            RtAnimAnimationDestroy(m_wave);
        QNTest::DestroyCameraAndBuffers(camera);
        BenchSupport::StopBenchEngine(m_started, m_window);
    }
    PuppetField(const PuppetField&) = delete;
    PuppetField& operator=(const PuppetField&) = delete;
    bool Started() const { return m_started && camera; }

    // One frame: every hierarchy steps and updates, every puppet is skinned and drawn.
    void Frame() {
        RwCameraBeginUpdate(camera);
        RwRGBA background{0, 0, 0, 255};
        RwCameraClear(camera, &background, RwCameraClearImage | RwCameraClearZ);
        // The lists run in parallel: index i is the same puppet in both.
        for (size_t i = 0; i < m_atomics.size(); ++i) {
            // The order is fixed: advance the time, build the matrices from the new pose, then
            // draw. Drawing earlier would skin the body with the pose of the frame before.
            RtAnimInterpolatorAddAnimTime(m_hierarchies[i]->currentAnim, 1.0f / 30.0f);
            RpHAnimHierarchyUpdateMatrices(m_hierarchies[i]);
            // Called straight on the atomic, so no walk over a clump or a world adds to the time.
            m_atomics[i]->renderCallBack(m_atomics[i]);
        }
        RwCameraEndUpdate(camera);
        RwCameraShowRaster(camera, nullptr, 0);
    }
    // Used on both back ends: the recording benchmark empties it, and the OpenGL one also takes
    // its draw counts from it.
    D3D9::CCallLog& Log() { return D3D9::RecordingDevice(RwD3D9GetDevice())->Log(); }

    RwCamera* camera = nullptr;

private:
    void AddPuppet(RpGeometry* body, int i) {
        const std::vector<RwFrame*> frames = Puppet::MakeFrames();
        RpClump* clump = RpClumpCreate();
        RwFrame* stage = RwFrameCreate();
        // The stage is an extra frame above the puppet's root. Placing the puppet through it
        // leaves the puppet's own frames to the animation.
        RwFrameAddChild(stage, frames[0]);
        RpClumpSetFrame(clump, stage);
        // Columns run from -4.5 to 4.5, and each row of ten stands a little higher and 1 unit
        // farther away. Puppet 37 is in column 7 of row 3, at (2.5, -1.25, 11). The integer
        // division must happen before the conversion to float.
        const RwV3d at{float(i % 10) - 4.5f, float(i / 10) * 0.25f - 2.0f, 8.0f + float(i / 10)};
        RwFrameTranslate(stage, &at, RwCombineReplace);
        RpHAnimHierarchy* hierarchy = RpHAnimFrameGetHierarchy(frames[0]);
        RpHAnimHierarchyAttach(hierarchy);
        RtAnimInterpolatorSetCurrentAnim(hierarchy->currentAnim, m_wave);
        // Puppet 0 starts at 0 s and puppet 99 at 1.98 s. The animation has to be set first, since
        // this advances the one that is current.
        RtAnimInterpolatorAddAnimTime(hierarchy->currentAnim, 0.02f * float(i));
        RpAtomic* atomic = AtomicCreate();
        AtomicSetGeometry(atomic, body, 0);
        RpAtomicSetFrame(atomic, frames[0]);
        RpClumpAddAtomic(clump, atomic);
        RpSkinAtomicSetHAnimHierarchy(atomic, hierarchy);
        RpSkinAtomicSetType(atomic, 1);
        // All three lists grow together, which keeps the shared index in Frame() valid.
        m_clumps.push_back(clump);
        m_atomics.push_back(atomic);
        m_hierarchies.push_back(hierarchy);
    }

    Win32::HWND m_window = nullptr;
    bool m_started = false;
    RtAnimAnimation* m_wave = nullptr;
    // These are what the destructor destroys; the atomics and hierarchies below are kept only for
    // quick access in Frame().
    std::vector<RpClump*> m_clumps;
    std::vector<RpAtomic*> m_atomics;
    std::vector<RpHAnimHierarchy*> m_hierarchies;
};

void BM_HundredPuppetsSkinnedOnTheProcessor(benchmark::State& state) {
    PuppetField field(D3D9::BackEnd::Recording, 64, 48);
    if (!field.Started()) {
        state.SkipWithError("engine did not start");
        return;
    }
    // The choice is global and not part of the field, which is why it is set back to SSE at the
    // end.
    RpSkinD3D9UseSSE(state.range(0) == 1);
    // Three untimed frames take the first-use allocations, so the counts read next begin from a
    // warm state.
    for (int warm = 0; warm < 3; ++warm)
        field.Frame();
    const uint64_t allocations = AllocationCount();
    const uint64_t engineAllocations = RenderBench::EngineAllocations();
    for (auto _ : state) {
        field.Frame();
        // Emptied every frame, or the log would grow with the iterations and its own allocations
        // would show in the counters.
        field.Log().Clear();
    }
    // kAvgIterations divides the total by the number of iterations, which gives the figure for one
    // frame.
    state.counters["allocations/frame"] =
        benchmark::Counter(double(AllocationCount() - allocations), benchmark::Counter::kAvgIterations);
    state.counters["engine allocations/frame"] = benchmark::Counter(
        double(RenderBench::EngineAllocations() - engineAllocations), benchmark::Counter::kAvgIterations);
    RpSkinD3D9UseSSE(true);
}
BENCHMARK(BM_HundredPuppetsSkinnedOnTheProcessor)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_HundredPuppetsOnOpenGL(benchmark::State& state) {
    PuppetField field(D3D9::BackEnd::OpenGL, 1024, 768);
    if (!field.Started()) {
        state.SkipWithError("no OpenGL through EGL");
        return;
    }
    field.Frame();
    // Drops the calls of the warm-up frame. The log then fills over the whole timed loop, because
    // the draw count is a total that is averaged afterwards.
    field.Log().Clear();
    for (auto _ : state)
        field.Frame();
    const double draws = double(field.Log().CountOf(D3D9::Call::DrawIndexedPrimitive) +
                                field.Log().CountOf(D3D9::Call::DrawPrimitive));
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw calls/frame"] = benchmark::Counter(draws, benchmark::Counter::kAvgIterations);
}
// Wall-clock time, so the frame rate includes time spent waiting and not just the processor time
// of this thread.
BENCHMARK(BM_HundredPuppetsOnOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
