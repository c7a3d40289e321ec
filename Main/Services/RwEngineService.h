#pragma once

#include <cstdint>

namespace Framework {

// A video mode as the rendering engine reports it. Flags bit 0 marks an
// exclusive (full-screen) mode.
struct RwVideoMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    int32_t flags = 0;
    int32_t refRate = 0;
    int32_t format = 0;
};
enum : int32_t { rwVIDEOMODEEXCLUSIVE = 0x1 };

// An adapter's name record: the zero-terminated name.
struct RwSubSystemInfo {
    char name[80] = {};
};

// The calls of the rendering engine that the display start-up makes before
// the engine itself is created: initialise, open on a window, ask for the
// adapters ("sub-systems") and their video modes, close and end. Indices
// start at 0. Non-zero (true) answers mean success. Never throws.
class IRwEngine {
public:
    virtual ~IRwEngine() = default;
    // Memory functions, flags and arena size are not used: the start-up passes null, 0, 0.
    virtual bool RwEngineInit(const void* memoryFunctions, uint32_t flags, uint32_t arenaSize) = 0;
    // Opens the engine on the window (the one member of the open parameters).
    virtual bool RwEngineOpen(void* window) = 0;
    virtual bool RwEngineClose() = 0;
    virtual bool RwEngineTerm() = 0;
    // The number of adapters; 1 when the driver cannot tell.
    virtual int32_t RwEngineGetNumSubSystems() = 0;
    virtual bool RwEngineGetSubSystemInfo(RwSubSystemInfo& info, int32_t index) = 0;
    virtual int32_t RwEngineGetCurrentSubSystem() = 0;
    virtual bool RwEngineSetSubSystem(int32_t index) = 0;
    // Of the selected adapter; -1 on failure.
    virtual int32_t RwEngineGetNumVideoModes() = 0;
    virtual bool RwEngineGetVideoModeInfo(RwVideoMode& mode, int32_t index) = 0;
    // -1 on failure.
    virtual int32_t RwEngineGetCurrentVideoMode() = 0;
};

}  // namespace Framework
