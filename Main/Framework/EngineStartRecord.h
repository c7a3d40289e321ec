#pragma once

#include <cstdint>

namespace Framework {

// What the display start-up chose and the rendering engine is created from.
// All zero when made.
struct CEngineStartRecord {
    void* window = nullptr;
    void* frameCallback = nullptr;  // the display's frame callback
    int32_t adapter = 0;
    uint8_t fullScreen = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    uint8_t gameStartUp = 0;  // set by the game start-up
    int32_t textureResolution = 0;
};

}  // namespace Framework
