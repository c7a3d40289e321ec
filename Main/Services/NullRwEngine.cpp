/*
 * Answers the rendering engine's start-up questions from a list of video modes that is filled in
 * the constructor and not changed afterwards. The list comes from the display or, if that yields
 * nothing, from three fixed sizes, so it is not empty when the count and the mode queries use it.
 * A mode's index is its place in that list.
 */
#include "Main/Services/NullRwEngine.h"

#include <cstdio>

#include "core/Log.h"
#include "platform/win32/DisplayModes.h"

namespace Framework {
namespace {

std::vector<RwVideoMode> DisplayModes() {
    std::vector<RwVideoMode> modes;
    Win32::DEVMODE devMode;
    // A display lists a few dozen modes; the bound keeps a broken driver's list finite.
    for (uint32_t i = 0; i < 1024 && Win32::EnumDisplaySettings(i, devMode); ++i) {
        RwVideoMode mode;
        mode.width = static_cast<int32_t>(devMode.dmPelsWidth);
        mode.height = static_cast<int32_t>(devMode.dmPelsHeight);
        mode.depth = static_cast<int32_t>(devMode.dmBitsPerPel);
        mode.flags = rwVIDEOMODEEXCLUSIVE;
        mode.refRate = static_cast<int32_t>(devMode.dmDisplayFrequency);
        modes.push_back(mode);
    }
    return modes;
}

std::vector<RwVideoMode> FixedModes() {
    std::vector<RwVideoMode> modes;
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{1280, 1024}, std::pair{1600, 1200}}) {
        RwVideoMode mode;
        mode.width = width;
        mode.height = height;
        mode.depth = 32;
        // refRate is not set in this loop, as no display has reported one.
        mode.flags = rwVIDEOMODEEXCLUSIVE;
        modes.push_back(mode);
    }
    return modes;
}

}  // namespace

CNullRwEngine::CNullRwEngine() : m_modes(DisplayModes()) {
    if (m_modes.empty())
        m_modes = FixedModes();
}

bool CNullRwEngine::RwEngineInit(const void*, uint32_t, uint32_t) {
    if (!m_logged) {
        m_logged = true;
        QN::Log("The rendering engine is not there yet: the display start-up asks a stand-in with %d modes.\n",
                RwEngineGetNumVideoModes());
    }
    return true;
}

bool CNullRwEngine::RwEngineOpen(void*) {
    return true;
}

bool CNullRwEngine::RwEngineGetSubSystemInfo(RwSubSystemInfo& info, int32_t index) {
    // The one adapter has index 0; for another index info stays untouched.
    if (index != 0)
        return false;
    std::snprintf(info.name, sizeof info.name, "%s", "Display adapter");
    return true;
}

bool CNullRwEngine::RwEngineGetVideoModeInfo(RwVideoMode& mode, int32_t index) {
    // With the three fixed modes, 0 to 2 are valid; -1 and 3 answer false and leave mode
    // untouched.
    if (index < 0 || index >= RwEngineGetNumVideoModes())
        return false;
    mode = m_modes[static_cast<size_t>(index)];
    return true;
}

}  // namespace Framework
