#pragma once
// What the OpenGL program tests share: the leak checker's settings for the
// driver's own allocations, a game process set to draw on OpenGL, and the
// newest frame a run dumped.
#include "Main/GameProcess.h"
#include "support/Paths.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace QNTest {

// LSAN_OPTIONS for a game process drawing on OpenGL.
inline std::string OpenGlLsanOptions() {
    return "use_tls=0:suppressions=" + (TestDataDir().parent_path() / "lsan-opengl.supp").string();
}

// Makes the game draw on the OpenGL device (Mesa on one thread) and dump every
// frame into `frames`, unless that is empty. The device offers shaders; the
// game is kept on the fixed-function path (ForceFFP) unless `shaders`.
inline void DrawOnOpenGl(CGameProcess& game, const std::filesystem::path& frames, bool shaders = false) {
    game.SetEnv("QN_D3D9_BACKEND", "opengl");
    game.SetForceFFP(!shaders);
    if (!frames.empty())
        game.SetEnv("QN_D3D9_FRAME_DUMP", frames.string());
    game.SetEnv("LSAN_OPTIONS", OpenGlLsanOptions());
    game.SetEnv("LP_NUM_THREADS", "0");
}

// The newest "frame_*.png" of the folder; empty when there is none.
inline std::filesystem::path LastFrame(const std::filesystem::path& folder) {
    std::filesystem::path last;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".png" && entry.path() > last)
            last = entry.path();
    return last;
}

}  // namespace QNTest
