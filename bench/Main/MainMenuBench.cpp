// The main menu's frames on the OpenGL device through EGL at 1024 x 768: the
// game tree's "MainMenu.xml" with its textures, fonts and texts, the menu
// script run, and each frame the GUI's update and drawing between the
// camera's begin and end of update, then the present. Figure: frames per
// second (the target is 60 on two cores, measured under taskset -c 0,1).
#include "core/FileSystemMgr.h"
#include "gui/engine/Engine.h"
#include "gui/engine/Renderer.h"
#include "platform/d3d9/AdapterProfile.h"
#include "platform/d3d9/BackEnd.h"
#include "platform/d3d9/Device.h"
#include "platform/win32/Window.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/ext/EngineFileSystem.h"
#include "render/world/PluginAttach.h"
#include "render/world/fs/RtFSManager.h"
#include "render/world/images/RtPNGImage.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "support/BenchEngineStop.h"
#include "tests/render/CameraTeardown.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int Width = 1024;
constexpr int Height = 768;

D3D9::IDirect3D9* CreateOpenGl(D3D9::UINT) {
    return D3D9::CreateDirect3D(D3D9::BackEnd::OpenGL, D3D9::StartingProfile());
}

// The menu over the OpenGL device, its data read from the game tree's archives.
class CMainMenuScene {
public:
    bool Start() {
        m_files.AddArchive((std::string(QN_BENCH_GAME_DIR) + "/base/lang.qna").c_str(), false);
        m_files.AddArchive((std::string(QN_BENCH_GAME_DIR) + "/base/data.qna").c_str(), false);
        m_files.EnableDataPrefixStripping();

        Win32::WNDCLASS windowClass;
        windowClass.wndProc = Win32::DefWindowProc;
        windowClass.className = "MainMenuBench";
        Win32::RegisterClass(windowClass);
        m_window = Win32::CreateWindow("MainMenuBench", "Main menu bench", 0, 0, 0, Width, Height);
        RwD3D9SetDirect3DCreate(CreateOpenGl);
        RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
        RwEngineOpenParams params{m_window};
        m_started = RwEngineInit(nullptr, 0, 1 << 20) && RpWorldPluginAttach() && RwEngineOpen(&params) &&
                    RwEngineStart();
        if (!m_started)
            return false;
        RtFSManagerOpen(RTFSMAN_UNLIMITED_NUM_FS);
        RtFileSystem* fileSystem = QNRw::CreateEngineFileSystem();
        if (!fileSystem || !RtFSManagerRegister(fileSystem))
            return false;
        RtFSManagerSetDefaultFileSystem(fileSystem);
        RwImageRegisterImageFormat("png", RtPNGImageRead, RtPNGImageWrite);
        RwImageSetPath("graphics\\textures\\");
        m_camera = RwCameraCreate();
        RwCameraSetFrame(m_camera, RwFrameCreate());
        m_camera->frameBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPECAMERA);
        m_camera->zBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPEZBUFFER);
        const RwV2d window{0.5f, 0.375f};
        RwCameraSetViewWindow(m_camera, &window);
        RwCameraSetNearClipPlane(m_camera, 0.5f);

        m_script = EScr::CreateLuaState(nullptr, false);
        EScr::LoadScriptFile(m_script, "Data\\Script\\XMainMenu.lua");
        EGUIX::CEngine::Create(m_camera, m_script, "", "en");
        if (!EGUIX::GetRenderer() ||
            !EGUIX::CEngine::GetInstance()->LoadProject("Data\\Menu\\Projects\\MainMenu.xml", false))
            return false;
        EScr::RunString(m_script, "LuaMainMenu.Init()", "bench");
        return true;
    }

    ~CMainMenuScene() {
        EGUIX::CEngine::Destroy();
        if (m_script)
            EScr::CloseLuaState(m_script);
        QNTest::DestroyCameraAndBuffers(m_camera);
        if (m_started)
            RtFSManagerClose();
        BenchSupport::StopBenchEngine(m_started, m_window);
    }

    // One frame as the framework draws the menu: clear, GUI update and drawing, present.
    void Frame(float time) {
        RwRGBA clear{0, 0, 0, 0};
        RwCameraBeginUpdate(m_camera);
        RwCameraClear(m_camera, &clear, RwCameraClearImage | RwCameraClearZ);
        EGUIX::CEngine::GetInstance()->Update(time);
        EGUIX::CEngine::GetInstance()->Render();
        RwCameraEndUpdate(m_camera);
        RwCameraShowRaster(m_camera, nullptr, 0);
    }

private:
    QN::CFileSystemMgr m_files;
    Win32::HWND m_window = nullptr;
    RwCamera* m_camera = nullptr;
    lua_State* m_script = nullptr;
    bool m_started = false;
};

void BM_MainMenuFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    CMainMenuScene scene;
    if (!scene.Start()) {
        state.SkipWithError("no OpenGL 4.5 through EGL, or the main menu did not load");
        return;
    }
    float time = 0;
    scene.Frame(time);
    for (auto _ : state)
        scene.Frame(time += 0.016f);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
