#pragma once
// What the OpenGL program tests share: the leak checker's settings for the
// driver's own allocations, and the newest frame a run dumped.
#include "support/Paths.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace QNTest {

// LSAN_OPTIONS for a game process drawing on OpenGL.
inline std::string OpenGlLsanOptions() {
    return "use_tls=0:suppressions=" + (TestDataDir().parent_path() / "lsan-opengl.supp").string();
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
