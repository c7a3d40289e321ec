// Greenvale's frames on the OpenGL device through EGL at 1024 x 768: the game
// tree's data, the game logic with the map loaded, the game display attached,
// and each frame as the game mode draws it (a logic turn every second frame,
// the display's update, render and present), the camera where the camera
// handler puts it with its defaults over the lake shore below the hill (as
// the terrain picture test). Figures: frames per second (the target is 30 on
// two cores, measured with LP_NUM_THREADS=2 under taskset -c 0,1), and the
// device's draw calls per frame, of which the terrain's are one per layer
// and pass of each visible region.
#include "Main/GameModes/GameEnvironment.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "display/GameDisplay.h"
#include "display/GlobalsLogic.h"
#include "display/Landscape.h"
#include "logic/game/GLGameLogic.h"
#include "platform/d3d9/BackEnd.h"
#include "platform/d3d9/Device.h"
#include "platform/win32/Window.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/Engine.h"
#include "script/LuaState.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int Width = 1024;
constexpr int Height = 768;
constexpr float LookAtX = 7400.0f;
constexpr float LookAtY = 7400.0f;

D3D9::IDirect3D9* CreateOpenGl(D3D9::UINT) {
    return D3D9::CreateDirect3D(D3D9::BackEnd::OpenGL, D3D9::StartingProfile());
}

// The game's engine on OpenGL, Greenvale's logic and the game display.
class CGreenvaleScene {
public:
    bool Start() {
        const std::filesystem::path log = std::filesystem::temp_directory_path() / "GreenvaleFramesBench.log";
        QN::InitLog(log.c_str(), 0);
        QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
        files->EnableDataPrefixStripping();
        files->AddArchive((std::string(QN_BENCH_GAME_DIR) + "/base/data.qna").c_str(), false);

        Win32::WNDCLASS windowClass;
        windowClass.wndProc = Win32::DefWindowProc;
        windowClass.className = "GreenvaleFramesBench";
        Win32::RegisterClass(windowClass);
        m_window = Win32::CreateWindow("GreenvaleFramesBench", "Greenvale", 0, 0, 0, Width, Height);
        RwD3D9SetDirect3DCreate(CreateOpenGl);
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

    ~CGreenvaleScene() {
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
    // The camera handler's frame with its defaults (distance 2800, looking
    // down at 45 degrees, turned by -45) around the look-at on the ground.
    static void PlaceCamera(RwCamera* camera) {
        const ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
        const ED::ILandscape* landscape = logic ? logic->landscapeDisplay : nullptr;
        const float ground = landscape ? landscape->GetTerrainHeight(LookAtX, LookAtY) : 0.0f;
        static const RwV3d XAxis{1.0f, 0.0f, 0.0f};
        static const RwV3d ZAxis{0.0f, 0.0f, 1.0f};
        const RwV3d back{0.0f, -2800.0f, 0.0f};
        const RwV3d lookAt{LookAtX, LookAtY, ground};
        RwFrame* frame = RwCameraGetFrame(camera);
        RwFrameSetIdentity(frame);
        RwFrameRotate(frame, &XAxis, 90.0f, RwCombinePostConcat);
        RwFrameRotate(frame, &ZAxis, 180.0f, RwCombinePostConcat);
        RwFrameTranslate(frame, &back, RwCombinePostConcat);
        RwFrameRotate(frame, &XAxis, -45.0f, RwCombinePostConcat);
        RwFrameRotate(frame, &ZAxis, -45.0f, RwCombinePostConcat);
        RwFrameTranslate(frame, &lookAt, RwCombinePostConcat);
    }

    Win32::HWND m_window{};
    QNRw::IEngine* m_engine = nullptr;
    std::unique_ptr<Framework::CGameEnvironment> m_environment;
    EScr::CLuaState* m_script = nullptr;
    GGL::CGLGameLogic* m_logic = nullptr;
    int32_t m_frame = 0;
};

void BM_GreenvaleFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    CGreenvaleScene scene;
    if (!scene.Start()) {
        state.SkipWithError("no OpenGL through EGL, or Greenvale did not load with its display");
        return;
    }
    // The regions in view are built and their textures read in the first frames.
    for (int i = 0; i < 10; ++i)
        scene.Frame();
    scene.TakeDrawCount();
    for (auto _ : state)
        scene.Frame();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws_per_frame"] = double(scene.TakeDrawCount()) / double(state.iterations());
}
BENCHMARK(BM_GreenvaleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
