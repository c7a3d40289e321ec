// Crates drawn through the fixed-function effect pipeline: 2,000 atomics of
// one textured mesh each, every one with its effect begun, its "Diffuse0"
// set and committed, drawn and ended, on the recording device (time per
// frame, target 10 ms; commits per mesh, at most 1) and on the OpenGL
// device at 1024 x 768 (frames per second, target 30 on 2 cores).
#include "tests/render/ext/EffectPipelineRecorder.h"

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
#include "render/ext/Effect.h"
#include "render/ext/EffectPipelineFFP.h"
#include "render/world/PluginAttach.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"
#include "support/BenchEngineStop.h"
#include "tests/render/CameraTeardown.h"
#include "tests/render/SceneParts.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Crates = 2000;
// Fifty columns and 2,000 crates make 40 rows. AddCrate's row offset of 20 is half of that, so a
// change to either constant affects it.
constexpr int Columns = 50;

constexpr const char* CrateEffect =
    "texture Base : Diffuse0;\n"
    "technique Lit { pass P0 { Lighting = TRUE; Texture[0] = <Base>; ColorOp[0] = MODULATE;\n"
    "  ColorArg1[0] = TEXTURE; ColorArg2[0] = DIFFUSE; } }\n";

// Create is passed as a plain function pointer with no context argument, so CrateWall hands over
// its choice of back end through this global before opening the engine.
D3D9::BackEnd g_backEnd = D3D9::BackEnd::Recording;
// What AtomicEffect returns for any atomic. It owns nothing: the effect belongs to CrateWall or,
// for one frame, to CommitsPerMesh.
QNRw::CEffect* g_effect = nullptr;

D3D9::IDirect3D9* Create(D3D9::UINT) {
    return D3D9::CreateDirect3D(g_backEnd, D3D9::StartingProfile());
}

RwBool Attach() {
    // The world plug-in precedes the skin and material-effects ones, which extend its objects, and
    // the animation toolkit precedes HAnim. The chain stops at the first failure.
    return RwD3D9RasterPluginAttach() && RpWorldPluginAttach() && RtAnimInitialize() && RpHAnimPluginAttach() &&
           RpSkinPluginAttach() && RpMatFXPluginAttach();
}

Win32::HWND CreateWindow(int width, int height) {
    // Registered once per process, although each CrateWall opens its own window.
    static const bool registered = [] {
        Win32::WNDCLASS windowClass;
        windowClass.wndProc = Win32::DefWindowProc;
        windowClass.className = "EffectPipelineBench";
        return Win32::RegisterClass(windowClass) != 0;
    }();
    (void)registered;
    return Win32::CreateWindow("EffectPipelineBench", "Crates", 0, 0, 0, width, height);
}


QNRw::CEffect* AtomicEffect(RpAtomic*) {
    return g_effect;
}

uint8_t AtomicPlayer(RpAtomic*) {
    return 0;
}

// The engine with the world plug-ins, a camera, the fixed-function effect
// pipeline and 2,000 crates in a 50 x 40 wall, all with one effect.
class CrateWall {
public:
    CrateWall(D3D9::BackEnd backEnd, int width, int height) {
        g_backEnd = backEnd;
        m_window = CreateWindow(width, height);
        RwD3D9SetDirect3DCreate(Create);
        RwEngineSetDriver(RwD3D9System, Attach);
        RwEngineOpenParams params{m_window};
        m_started = RwEngineInit(nullptr, 0, 1 << 22) && RwEngineOpen(&params) && RwEngineStart();
        // Returning here leaves the camera null and the list of atomics empty.
        if (!m_started)
            return;
        camera = RwCameraCreate();
        RwCameraSetFrame(camera, RwFrameCreate());
        camera->frameBuffer = RwRasterCreate(width, height, 0, rwRASTERTYPECAMERA);
        camera->zBuffer = RwRasterCreate(width, height, 0, rwRASTERTYPEZBUFFER);
        // The ratio 0.5 to 0.375 matches the 4:3 windows used below. At depth 60 the view reaches
        // 30 to each side and 22.5 up and down, while the wall's edges lie at most 25.4 and 20.4
        // from the axis.
        const RwV2d window{0.5f, 0.375f};
        RwCameraSetViewWindow(camera, &window);
        RwCameraSetNearClipPlane(camera, 0.5f);
        m_pipeline = std::make_unique<QNRw::CEffectPipelineFFP>();
        // With nullptr no recorder is put around the effect, so the timed frames run on the bare
        // one.
        m_effect = Compile(nullptr);
        g_effect = m_effect.get();
        QNRw::SetAtomicEffectAccess({AtomicEffect, AtomicPlayer});
        m_texture = RwTextureCreate(RwRasterCreate(64, 64, 32, rwRASTERTYPETEXTURE | rwRASTERFORMAT8888));
        RpMaterial* material = MaterialCreate();
        MaterialSetTexture(material, m_texture);
        // A crate of half side 0.4 in one textured material.
        RpGeometry* crate = QNTest::CreateCube(rpGEOMETRYPOSITIONS | rpGEOMETRYNORMALS | rpGEOMETRYTEXTURED |
                                                   rpGEOMETRYLIGHT | rpGEOMETRYMODULATEMATERIALCOLOR,
                                               0.4f, 0.7f, material);
        // The geometry keeps its own reference to the material, so the creator's is dropped here.
        // The geometry is released the same way after the loop, leaving the atomics as its
        // holders.
        RpMaterialDestroy(material);
        for (int i = 0; i < Crates && crate; ++i)
            AddCrate(crate, i);
        if (crate)
            RpGeometryDestroy(crate);
    }
    ~CrateWall() {
        for (RpAtomic* atomic : m_atomics) {
            // The frame is fetched first, because the atomic can't be asked once destroyed, and
            // destroying an atomic leaves its frame alive.
            RwFrame* frame = RpAtomicGetFrame(atomic);
            RpAtomicDestroy(atomic);
            RwFrameDestroy(frame);
        }
        if (m_texture)
            RwTextureDestroy(m_texture);
        // Access is cleared before the effect is destroyed, so a lookup can't return a dead
        // pointer. The pipeline goes after the atomics that point to it, and the engine last.
        QNRw::SetAtomicEffectAccess({});
        g_effect = nullptr;
        m_effect.reset();
        m_pipeline.reset();
        QNTest::DestroyCameraAndBuffers(camera);
        BenchSupport::StopBenchEngine(m_started, m_window);
    }
    CrateWall(const CrateWall&) = delete;
    CrateWall& operator=(const CrateWall&) = delete;
    bool Started() const { return m_started && camera && g_effect && m_atomics.size() == Crates; }

    void Frame() {
        RwCameraBeginUpdate(camera);
        RwRGBA background{40, 60, 90, 255};
        RwCameraClear(camera, &background, RwCameraClearImage | RwCameraClearZ);
        // Calls the atomics' own callbacks instead of rendering a world, so the crates are drawn
        // in creation order without a sector walk.
        for (RpAtomic* atomic : m_atomics)
            atomic->renderCallBack(atomic);
        RwCameraEndUpdate(camera);
        RwCameraShowRaster(camera, nullptr, 0);
    }
    D3D9::CCallLog& Log() { return D3D9::RecordingDevice(RwD3D9GetDevice())->Log(); }
    uint64_t Draws() {
        return Log().CountOf(D3D9::Call::DrawIndexedPrimitive) + Log().CountOf(D3D9::Call::DrawPrimitive);
    }

    // Commits per drawn mesh over one frame drawn with a recorder around the effect.
    double CommitsPerMesh() {
        RenderExtTest::CRecordingEffect* recorder = nullptr;
        std::unique_ptr<QNRw::CEffect> recorded = Compile(&recorder);
        if (!recorded)
            return -1.0;
        g_effect = recorded.get();
        // Cleared before and after the frame, so the draws counted are this frame's alone and
        // don't carry into a later count.
        Log().Clear();
        Frame();
        const uint64_t draws = Draws();
        const size_t commits = recorder->Count("CommitChanges");
        // Put back before recorded is destroyed on return, so AtomicEffect never hands out the
        // dead effect.
        g_effect = m_effect.get();
        Log().Clear();
        // 2,000 commits over 2,000 draws give 1.0. A result of -1.0 means that the effect didn't
        // compile or nothing was drawn.
        return draws ? double(commits) / double(draws) : -1.0;
    }

    RwCamera* camera = nullptr;

private:
    std::unique_ptr<QNRw::CEffect> Compile(RenderExtTest::CRecordingEffect** recorder) {
        const std::string text = CrateEffect;
        D3DX9::ID3DXEffect* compiled = nullptr;
        // A negative HRESULT means failure. The length is passed along, so the text needs no
        // terminator.
        if (D3DX9::D3DXCreateEffect(RwD3D9GetDevice(), text.data(), D3D9::UINT(text.size()), nullptr, nullptr, 0,
                                    nullptr, &compiled, nullptr) < 0 ||
            !compiled)
            return nullptr;
        if (recorder) {
            *recorder = new RenderExtTest::CRecordingEffect(compiled, {});
            // From here the recorder takes the compiled effect's place, so the calls CEffect makes
            // on it can be counted.
            compiled = *recorder;
        }
        auto effect = std::make_unique<QNRw::CEffect>(nullptr);
        effect->SetName("SimpleObject");
        effect->Init(compiled);
        return effect;
    }

    void AddCrate(RpGeometry* crate, int i) {
        RpAtomic* atomic = AtomicCreate();
        AtomicSetGeometry(atomic, crate, 0);
        RwFrame* frame = RwFrameCreate();
        // Crate 1234 is in column 34, row 24, and so stands at (9, 4, 60). Centres are 1 apart and
        // crates 0.8 wide, which leaves gaps of 0.2.
        const RwV3d at{float(i % Columns) - Columns / 2.0f, float(i / Columns) - 20.0f, 60.0f};
        RwFrameTranslate(frame, &at, RwCombineReplace);
        RpAtomicSetFrame(atomic, frame);
        atomic->pipeline = m_pipeline->GetAtomicPipeline();
        m_atomics.push_back(atomic);
    }

    Win32::HWND m_window = nullptr;
    bool m_started = false;
    std::unique_ptr<QNRw::CEffectPipelineFFP> m_pipeline;
    std::unique_ptr<QNRw::CEffect> m_effect;
    RwTexture* m_texture = nullptr;
    std::vector<RpAtomic*> m_atomics;
};

void BM_TwoThousandCratesFixedFunction(benchmark::State& state) {
    CrateWall wall(D3D9::BackEnd::Recording, 64, 48);
    if (!wall.Started()) {
        state.SkipWithError("engine did not start");
        return;
    }
    // Measured before the loop, so the recorder adds nothing to the timed frames.
    const double commits = wall.CommitsPerMesh();
    for (int warm = 0; warm < 2; ++warm)
        wall.Frame();
    wall.Log().Clear();
    uint64_t draws = 0;
    for (auto _ : state) {
        wall.Frame();
        draws += wall.Draws();
        // Clearing after each frame makes Draws() count one frame at a time and keeps the log from
        // growing with the number of passes.
        wall.Log().Clear();
    }
    state.counters["commits/mesh"] = commits;
    state.counters["draw calls/frame"] = benchmark::Counter(double(draws), benchmark::Counter::kAvgIterations);
    state.counters["atomics/frame"] = Crates;
}
BENCHMARK(BM_TwoThousandCratesFixedFunction)->Unit(benchmark::kMillisecond);

void BM_TwoThousandCratesOnOpenGL(benchmark::State& state) {
    CrateWall wall(D3D9::BackEnd::OpenGL, 1024, 768);
    if (!wall.Started()) {
        state.SkipWithError("no OpenGL through EGL");
        return;
    }
    wall.Frame();
    wall.Log().Clear();
    for (auto _ : state)
        wall.Frame();
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The log was last cleared before the loop, so it holds the draws of all timed frames;
    // kAvgIterations divides them back to one frame.
    state.counters["draw calls/frame"] = benchmark::Counter(double(wall.Draws()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TwoThousandCratesOnOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
