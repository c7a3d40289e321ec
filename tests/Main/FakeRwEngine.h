/*
 * Stands in for the rendering engine so that start-up code can be tested without a device. A test
 * fills the adapters and sets the results of init and open, then reads the counters afterwards.
 * The mode queries answer for the adapter chosen last, and the calls do not check whether the
 * engine was opened.
 */
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Main/Services/RwEngineService.h"

namespace QNTest {

// A rendering engine's start-up calls with settable adapters, modes and
// failures; it counts the calls that open and close it.
class CFakeRwEngine : public Framework::IRwEngine {
public:
    // One adapter with its offered modes. currentMode is an index into modes that the test sets;
    // choosing another adapter does not reset it.
    struct CAdapter {
        std::string name;
        std::vector<Framework::RwVideoMode> modes;
        int currentMode = 0;
    };

    std::vector<CAdapter> adapters;
    // Index into adapters, used unchecked by the mode queries; a test that sets it directly or
    // shortens the list has to keep it in range.
    int current = 0;
    bool initWorks = true;
    bool openWorks = true;
    int opens = 0;
    int closes = 0;
    int terms = 0;

    static Framework::RwVideoMode Mode(int width, int height, int depth, bool exclusive = true) {
        Framework::RwVideoMode mode;
        mode.width = width;
        mode.height = height;
        mode.depth = depth;
        mode.flags = exclusive ? Framework::rwVIDEOMODEEXCLUSIVE : 0;
        return mode;
    }

    bool RwEngineInit(const void*, uint32_t, uint32_t) override { return initWorks; }
    // Counted before the result is known, so a failed open counts as well.
    bool RwEngineOpen(void*) override {
        ++opens;
        return openWorks;
    }
    bool RwEngineClose() override {
        ++closes;
        return true;
    }
    bool RwEngineTerm() override {
        ++terms;
        return true;
    }
    int32_t RwEngineGetNumSubSystems() override { return static_cast<int32_t>(adapters.size()); }
    bool RwEngineGetSubSystemInfo(Framework::RwSubSystemInfo& info, int32_t index) override {
        if (index < 0 || index >= RwEngineGetNumSubSystems())
            return false;
        std::snprintf(info.name, sizeof info.name, "%s", adapters[static_cast<size_t>(index)].name.c_str());
        return true;
    }
    int32_t RwEngineGetCurrentSubSystem() override { return current; }
    bool RwEngineSetSubSystem(int32_t index) override {
        if (index < 0 || index >= RwEngineGetNumSubSystems())
            return false;
        current = index;
        return true;
    }
    int32_t RwEngineGetNumVideoModes() override {
        return adapters.empty() ? -1 : static_cast<int32_t>(adapters[static_cast<size_t>(current)].modes.size());
    }
    bool RwEngineGetVideoModeInfo(Framework::RwVideoMode& mode, int32_t index) override {
        // With no adapter the number of modes is -1, so every index is refused here before the
        // empty list is touched.
        if (index < 0 || index >= RwEngineGetNumVideoModes())
            return false;
        mode = adapters[static_cast<size_t>(current)].modes[static_cast<size_t>(index)];
        return true;
    }
    int32_t RwEngineGetCurrentVideoMode() override {
        return adapters.empty() ? -1 : adapters[static_cast<size_t>(current)].currentMode;
    }
};

}  // namespace QNTest
