#pragma once

#include <cstdint>

namespace QNRw {

// What the caller of CreateEngine fills, nine words in this order.
struct SEngineSettings {
    void* window = nullptr;  // the game's top-level window; the engine draws into it
    // Called after the engine's own plug-ins are attached; may be null; its result is not used.
    uint32_t (*extraPlugins)() = nullptr;
    int32_t subSystem = 0;  // the display adapter
    uint32_t fullScreen = 0;  // low byte; 0 windowed
    int32_t width = 0;  // full-screen size in pixels and colour depth in bits
    int32_t height = 0;
    int32_t depth = 0;
    uint32_t gamma = 0;  // low byte; non-zero applies the gamma ramp after start
    int32_t textureResolution = 1;  // 0 high, 1 medium, 2 low; any other value medium
};

}  // namespace QNRw
