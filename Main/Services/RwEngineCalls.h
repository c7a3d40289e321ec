#pragma once

#include <vector>

#include "Main/Services/RwEngineService.h"

namespace Framework {

// The display start-up's calls on the rendering engine itself, over the
// Direct3D 9 driver, so that it offers the adapters and modes the engine then
// sets. The modes of the adapter in use when the engine last closed are kept:
// asked while the engine is closed, they answer for it.
class CRwEngineCalls : public IRwEngine {
public:
    bool RwEngineInit(const void* memoryFunctions, uint32_t flags, uint32_t arenaSize) override;
    bool RwEngineOpen(void* window) override;
    bool RwEngineClose() override;
    bool RwEngineTerm() override;
    int32_t RwEngineGetNumSubSystems() override;
    bool RwEngineGetSubSystemInfo(RwSubSystemInfo& info, int32_t index) override;
    int32_t RwEngineGetCurrentSubSystem() override;
    bool RwEngineSetSubSystem(int32_t index) override;
    int32_t RwEngineGetNumVideoModes() override;
    bool RwEngineGetVideoModeInfo(RwVideoMode& mode, int32_t index) override;
    int32_t RwEngineGetCurrentVideoMode() override;

private:
    bool EngineOpen() const;

    std::vector<RwVideoMode> m_keptModes;
};

}  // namespace Framework
