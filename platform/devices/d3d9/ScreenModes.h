#pragma once

#include "platform/devices/d3d9/AdapterProfile.h"

#include <vector>

namespace D3D9 {

// A mode of the screen as the window system reports it.
struct ScreenMode {
    int width = 0;
    int height = 0;
    // 0 when unknown.
    int refreshRate = 0;
    int bitsPerPixel = 0;
};

// Gives the profile the screen's modes: the desktop as the current display
// mode, and every size and rate once in X8R8G8B8 and once in R5G6B5 (the back
// ends draw both), smallest first. Unknown rates read 60 Hz; modes without a
// size are skipped, and the profile keeps its modes when none is left.
void ApplyScreenModes(AdapterProfile& profile, const ScreenMode& desktop, const std::vector<ScreenMode>& modes);

// The first display's desktop mode and full-screen modes from SDL; false when
// video has no display to ask.
bool ReadScreenModes(ScreenMode& desktop, std::vector<ScreenMode>& modes);

}  // namespace D3D9
