#pragma once

#include <vector>

#include "Main/Services/RwEngineService.h"

namespace Framework {

// Stands in for the rendering engine's start-up calls until the engine
// exists: one adapter, always opens. Its modes are the display's full-screen
// modes from the window layer where there is a display, else (headless, or a
// display that lists none) 1024 x 768, 1280 x 1024 and 1600 x 1200 at 32 bits.
// Every mode is exclusive; the current mode is the first.
class CNullRwEngine : public IRwEngine {
public:
    CNullRwEngine();

    bool RwEngineInit(const void* memoryFunctions, uint32_t flags, uint32_t arenaSize) override;
    bool RwEngineOpen(void* window) override;
    bool RwEngineClose() override { return true; }
    bool RwEngineTerm() override { return true; }
    int32_t RwEngineGetNumSubSystems() override { return 1; }
    bool RwEngineGetSubSystemInfo(RwSubSystemInfo& info, int32_t index) override;
    int32_t RwEngineGetCurrentSubSystem() override { return 0; }
    bool RwEngineSetSubSystem(int32_t index) override { return index == 0; }
    int32_t RwEngineGetNumVideoModes() override { return static_cast<int32_t>(m_modes.size()); }
    bool RwEngineGetVideoModeInfo(RwVideoMode& mode, int32_t index) override;
    int32_t RwEngineGetCurrentVideoMode() override { return m_modes.empty() ? -1 : 0; }

private:
    std::vector<RwVideoMode> m_modes;
    bool m_logged = false;
};

}  // namespace Framework
