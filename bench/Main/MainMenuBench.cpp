// The main menu's frames on the OpenGL device through EGL at 1024 x 768: the
// game tree's "MainMenu.xml" with its textures, fonts and texts, the menu
// script run, and each frame the GUI's update and drawing between the
// camera's begin and end of update, then the present. Figure: frames per
// second (the target is 60 on two cores, measured under taskset -c 0,1).
#include "core/FileSystemMgr.h"
#include "gui/engine/Engine.h"
#include "gui/engine/Renderer.h"
#include "render/core/RwCamera.h"
#include "render/core/RwImage.h"
#include "render/world/images/RtPNGImage.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "support/OpenGlScreen.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int Width = 1024;
constexpr int Height = 768;

// The menu over the OpenGL device, its data read from the game tree's archives.
class CMainMenuScene {
public:
    bool Start() {
        m_files.AddArchive((std::string(QN_BENCH_GAME_DIR) + "/base/lang.qna").c_str(), false);
        m_files.AddArchive((std::string(QN_BENCH_GAME_DIR) + "/base/data.qna").c_str(), false);
        m_files.EnableDataPrefixStripping();

        if (!m_screen.Start("MainMenuBench", Width, Height))
            return false;
        RwImageRegisterImageFormat("png", RtPNGImageRead, RtPNGImageWrite);
        m_camera = m_screen.Camera();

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
    BenchSupport::COpenGlScreen m_screen;
    RwCamera* m_camera = nullptr;
    lua_State* m_script = nullptr;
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
