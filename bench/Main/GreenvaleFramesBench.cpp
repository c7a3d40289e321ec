// Greenvale's frames on the OpenGL device through EGL at 1024 x 768: the game
// tree's data, the game logic with the map loaded, the game display attached,
// and each frame as the game mode draws it (a logic turn every second frame,
// the display's update, render and present), the camera where the camera
// handler puts it with its defaults over the lake shore below the hill (as
// the terrain picture test). Figures: frames per second (the target is 30 on
// two cores, measured with LP_NUM_THREADS=2 under taskset -c 0,1), and the
// device's draw calls per frame, of which the terrain's are one per layer
// and pass of each visible region. The "Without" cases switch one part of
// the frame off through the render switches, so that the part's share of the
// frame is the difference to the whole. The display logic's statistics give
// the phases' shares of its render ("FSD_pct" ... "RM_pct"; the update's
// phases against the render's time, as in the debug line) and the render's
// own time ("render_ms"). The "Ingame" cases add the in-game
// screen ("Ingame.xml" with its command bar shown) drawn over the frame as
// the game mode draws it, with a few serfs selected, on a device offering
// shaders: on the shader path (shadow map, ornamental batches, post effects)
// and, with ForceFFP, on the fixed-function path.
#include "Main/GameModes/GameEnvironment.h"
#include "Main/StrategyCamera.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "display/GameDisplay.h"
#include "display/GlobalsLogic.h"
#include "display/GlobalsBase.h"
#include "display/DisplayLogic.h"
#include "display/Landscape.h"
#include "display/RenderSettings.h"
#include "display/RenderStatistics.h"
#include "display/SelectionList.h"
#include "gui/engine/Engine.h"
#include "logic/engine/EntityManager.h"
#include "logic/game/GLGameLogic.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int Width = 1024;
constexpr int Height = 768;
// The lake shore below the hill, and the first player's village with its serfs.
constexpr float ShoreX = 7400.0f;
constexpr float ShoreY = 7400.0f;
constexpr float VillageX = 2400.0f;
constexpr float VillageY = 5300.0f;

D3D9::IDirect3D9* CreateOpenGl(D3D9::UINT) {
    return D3D9::CreateDirect3D(D3D9::BackEnd::OpenGL, D3D9::StartingProfile());
}

// A device offering vertex and pixel shaders 2.0 with 256 constants, so that
// the effects take the vertex-shader pipeline unless ForceFFP is set.
D3D9::IDirect3D9* CreateOpenGlWithShaders(D3D9::UINT) {
    D3D9::AdapterProfile profile = D3D9::StartingProfile();
    profile.caps.VertexShaderVersion = D3D9::D3DVS_VERSION(2, 0);
    profile.caps.PixelShaderVersion = D3D9::D3DPS_VERSION(2, 0);
    profile.caps.MaxVertexShaderConst = 256;
    return D3D9::CreateDirect3D(D3D9::BackEnd::OpenGL, profile);
}

// The device and effect pipeline a scene draws with.
enum class EPath { Starting, Shaders, FixedFunction };

// The game's engine on OpenGL, Greenvale's logic and the game display.
class CGreenvaleScene {
public:
    // `path`: the starting device, or one offering shaders drawn on the
    // shader path or, with ForceFFP, on the fixed-function path.
    bool Start(EPath path = EPath::Starting) {
        const std::filesystem::path log = std::filesystem::temp_directory_path() / "GreenvaleFramesBench.log";
        QN::InitLog(log.c_str(), 0);
        QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
        files->EnableDataPrefixStripping();
        files->AddArchive((std::string(QN_BENCH_GAME_DIR) + "/base/lang.qna").c_str(), false);
        files->AddArchive((std::string(QN_BENCH_GAME_DIR) + "/base/data.qna").c_str(), false);

        Win32::WNDCLASS windowClass;
        windowClass.wndProc = Win32::DefWindowProc;
        windowClass.className = "GreenvaleFramesBench";
        Win32::RegisterClass(windowClass);
        m_window = Win32::CreateWindow("GreenvaleFramesBench", "Greenvale", 0, 0, 0, Width, Height);
        RwD3D9SetDirect3DCreate(path == EPath::Starting ? CreateOpenGl : CreateOpenGlWithShaders);
        QNRw::SetForceFFP(path == EPath::FixedFunction);
        QNRw::SEngineSettings settings;
        settings.window = m_window;
        settings.width = Width;
        settings.height = Height;
        settings.depth = 32;
        settings.extraPlugins = GD::RegisterDisplayPlugins;
        m_engine = QNRw::CreateEngine(settings);
        if (!m_engine)
            return false;

        m_environment = std::make_unique<Framework::CGameEnvironment>();
        m_script = EScr::CreateLuaState(nullptr, false);
        GGL::SGameLogicInitData init;
        m_environment->FillGameLogicInitData(init);
        init.callbackScriptState = m_script;
        init.secondScriptState = m_script;
        m_logic = GGL::CGLGameLogic::Create(init);
        if (!m_logic || !m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"))
            return false;
        m_environment->AttachGameLogic(m_logic);
        return GD::GetDisplay() && GD::GetDisplay()->GetDisplayCamera();
    }

    // The in-game screen over the display's camera, its command bar shown,
    // the first player's serfs selected and the camera over them.
    bool StartIngame() {
        EGUIX::CEngine::Create(GD::GetDisplay()->GetDisplayCamera(), m_script, "", "en");
        m_gui = EGUIX::CEngine::GetInstance();
        if (!m_gui || !m_gui->LoadProject("Data\\Menu\\Projects\\Ingame.xml", false))
            return false;
        EScr::RunString(m_script, "XGUIEng.ShowWidget(\"CommandBar\", 1)", "bench");
        const ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
        const EGL::CGLEEntityManager* entities = EGL::GetEntityManager();
        if (!logic || !logic->selections || !entities)
            return false;
        for (const char* name : {"Serf1_1", "Serf1_2", "Serf1_3"})
            if (const uint32_t id = entities->GetEntityIDByName(name))
                logic->selections->Add(id);
        m_lookAtX = VillageX;
        m_lookAtY = VillageY;
        return !logic->selections->GetIds().empty();
    }

    // Stops the parts of the frame the render switches name from being drawn.
    static void SwitchOff(uint32_t switches) {
        if (ED::CGlobalsBaseEx* globals = ED::GetDisplayGlobals(); globals && globals->renderSettings)
            globals->renderSettings->SetSwitchBits(switches);
    }

    ~CGreenvaleScene() {
        if (m_gui)
            EGUIX::CEngine::Destroy();
        if (m_logic) {
            m_environment->AttachGameLogic(nullptr);
            m_logic->Release();
        }
        m_environment.reset();
        if (m_script)
            EScr::CloseLuaState(m_script);
        if (m_engine)
            m_engine->Release();
        RwD3D9SetDirect3DCreate(nullptr);
        QNRw::SetForceFFP(false);
        RwD3D9SetDeviceReleaseCallBack(nullptr);
        RwD3D9SetDeviceRestoreCallBack(nullptr);
        if (m_window)
            Win32::DestroyWindow(m_window);
        QN::CFileSystemMgr::DestroyInstance();
        QN::CloseLogFile();
    }

    // One frame as the game mode draws it; a logic turn every second frame.
    void Frame() {
        if (m_frame % 2 == 0)
            m_logic->Tick();
        const int32_t turn = m_logic->GetTurn();
        const float time = 0.05f * float(m_frame++);
        GD::CDDisplay* display = GD::GetDisplay();
        PlaceCamera(display->GetDisplayCamera());
        display->Update(turn, time, time);
        display->Render(time);
        RwCamera* camera = display->GetDisplayCamera();
        if (m_gui && RwCameraBeginUpdate(camera)) {
            m_gui->Update(time);
            m_gui->Render();
            RwCameraEndUpdate(camera);
        }
        display->Present();
    }

    // The device's draw calls since the last call.
    uint64_t TakeDrawCount() {
        D3D9::CCallLog& log = D3D9::RecordingDevice(RwD3D9GetDevice())->Log();
        const uint64_t draws = log.CountOf(D3D9::Call::DrawIndexedPrimitive) +
                               log.CountOf(D3D9::Call::DrawPrimitive) +
                               log.CountOf(D3D9::Call::DrawIndexedPrimitiveUP) + log.CountOf(D3D9::Call::DrawPrimitiveUP);
        log.Clear();
        return draws;
    }

private:
    void PlaceCamera(RwCamera* camera) const {
        const ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
        const ED::ILandscape* landscape = logic ? logic->landscapeDisplay : nullptr;
        const float ground = landscape ? landscape->GetTerrainHeight(m_lookAtX, m_lookAtY) : 0.0f;
        QNTest::PlaceStrategyCamera(camera, m_lookAtX, m_lookAtY, ground);
    }

    Win32::HWND m_window{};
    QNRw::IEngine* m_engine = nullptr;
    std::unique_ptr<Framework::CGameEnvironment> m_environment;
    EScr::CLuaState* m_script = nullptr;
    GGL::CGLGameLogic* m_logic = nullptr;
    EGUIX::CEngine* m_gui = nullptr;
    int32_t m_frame = 0;
    float m_lookAtX = ShoreX;
    float m_lookAtY = ShoreY;
};

// The processor time of every thread of the process, the rasteriser's
// included: steadier than the wall clock on a loaded machine.
double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The processor time of the calling thread: the game's own work, the
// driver's vertex work and the waits' spinning, without the rasteriser's.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Frames of the scene after the first ones, which build the regions in view
// and read their textures. Besides the wall clock's frames per second, the
// frames two idle cores would give are estimated from the processor times:
// the main thread's share runs alone, the rasteriser threads' is shared by
// both cores.
void MeasureFrames(benchmark::State& state, CGreenvaleScene& scene) {
    for (int i = 0; i < 10; ++i)
        scene.Frame();
    scene.TakeDrawCount();
    auto* logic = static_cast<ED::CDisplayLogic*>(GD::GetDisplay()->GetDisplayLogic());
    logic->MakeStatisticsSummary();
    const double start = ProcessSeconds();
    const double threadStart = ThreadSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    const uint64_t cyclesStart = ECore::CTimer::Now();
    for (auto _ : state)
        scene.Frame();
    const double frames = double(state.iterations());
    const double all = (ProcessSeconds() - start) * 1000.0 / frames;
    const double mainMs = (ThreadSeconds() - threadStart) * 1000.0 / frames;
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    const double msPerCycle = wallMs / double(ECore::CTimer::Now() - cyclesStart);
    const ED::CRenderStatistics& statistics = logic->GetStatistics();
    const double render = double(statistics.frameTimer.GetAccumulated());
    static constexpr const char* PhaseNames[ED::CRenderStatistics::PhaseCount] = {
        "FSD_pct", "CVI_pct", "UM_pct", "S_pct", "FAA_pct", "RM_pct"};
    for (uint32_t i = 0; i < ED::CRenderStatistics::PhaseCount; ++i)
        state.counters[PhaseNames[i]] = render > 0.0 ? double(statistics.phases[i]) * 100.0 / render : 0.0;
    state.counters["render_ms"] = render * msPerCycle / frames;
    logic->MakeStatisticsSummary();
    QN::Log("Display statistics: %s\n", logic->GetStatisticsText().c_str());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["draws_per_frame"] = double(scene.TakeDrawCount()) / frames;
    state.counters["all_threads_ms"] = all;
    state.counters["main_thread_ms"] = mainMs;
    state.counters["fps_2_cores"] = 1000.0 / (mainMs + (all - mainMs) / 2.0);
}

void BM_GreenvaleFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    CGreenvaleScene scene;
    if (!scene.Start()) {
        state.SkipWithError("no OpenGL through EGL, or Greenvale did not load with its display");
        return;
    }
    MeasureFrames(state, scene);
}
BENCHMARK(BM_GreenvaleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame with the parts of `switches` not drawn.
void BM_GreenvaleFrameWithout(benchmark::State& state, uint32_t switches) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    CGreenvaleScene scene;
    if (!scene.Start()) {
        state.SkipWithError("no OpenGL through EGL, or Greenvale did not load with its display");
        return;
    }
    scene.SwitchOff(switches);
    MeasureFrames(state, scene);
}
BENCHMARK_CAPTURE(BM_GreenvaleFrameWithout, TerrainBase, uint32_t(ED::SwitchTerrainLayers1Off))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_GreenvaleFrameWithout, TerrainTransitions,
                  uint32_t(ED::SwitchTerrainLayers2Off | ED::SwitchTerrainLayers3Off))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_GreenvaleFrameWithout, Water, uint32_t(ED::SwitchLandscapeWaterOff))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_GreenvaleFrameWithout, FogOfWar, uint32_t(ED::SwitchFogOfWarOff))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_GreenvaleFrameWithout, Entities, uint32_t(ED::SwitchObjectsOff))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_GreenvaleFrameWithout, Landscape, uint32_t(ED::SwitchLandscapeOff))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_GreenvaleFrameWithout, Everything, uint32_t(0xFFFFFFFFu & ~(ED::SwitchFogOn |
                  ED::SwitchInvisibleObjectsOn | ED::SwitchLandscapeDebugInfoOn | ED::SwitchStartRecord)))
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// The in-game screen with its command bar over the frame, three serfs
// selected, on a device with shaders, on each path.
void BM_GreenvaleFrameIngame(benchmark::State& state, EPath path) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    CGreenvaleScene scene;
    if (!scene.Start(path) || !scene.StartIngame()) {
        state.SkipWithError("no OpenGL through EGL, or Greenvale or its in-game screen did not load");
        return;
    }
    const QNRw::IEffects* effects = QNRw::GetEngine() ? QNRw::GetEngine()->effects.get() : nullptr;
    if (path == EPath::Shaders && (!effects || effects->UsesFixedFunction())) {
        state.SkipWithError("the effects did not take the vertex-shader pipeline");
        return;
    }
    MeasureFrames(state, scene);
}
BENCHMARK_CAPTURE(BM_GreenvaleFrameIngame, ShaderPath, EPath::Shaders)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_GreenvaleFrameIngame, FixedFunctionPath, EPath::FixedFunction)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
