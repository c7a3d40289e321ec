#pragma once

#include <cstdint>

// The first display's full-screen modes as the window system lists them.
namespace Win32 {

struct DEVMODE {
    uint32_t dmBitsPerPel = 0;
    uint32_t dmPelsWidth = 0;
    uint32_t dmPelsHeight = 0;
    // 0 when unknown.
    uint32_t dmDisplayFrequency = 0;
};

// The mode at `index` (from 0, largest first); false past the last one and
// when there is no display (headless lists nothing).
bool EnumDisplaySettings(uint32_t index, DEVMODE& mode);

}  // namespace Win32
