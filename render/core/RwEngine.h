#pragma once

#include "render/core/RwDevice.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwMemory.h"
#include "render/core/RwPlugin.h"
#include "render/core/RwString.h"
#include "render/core/RwTypes.h"

#include <cstdint>

// The engine instance and its lifecycle. All engine-wide state hangs off the
// current instance (g_rwEngineInstance): a static instance, current from
// RwEngineInit until RwEngineOpen and again after RwEngineClose, and the
// opened instance, allocated at open with the size of the engine registry and
// current until close. The states are 0 terminated, 1 initialised, 2 opened,
// 3 started; a lifecycle operation called in the wrong state answers 0 and
// changes nothing. Every engine module keeps its data in a block of the opened
// instance at the offset its registration answered. Failures answer 0, null
// or -1 after raising an RwError with plugin id 1.

struct RwCamera;
struct RwMetrics;

struct RwEngineInstance {
    RwCamera* currentCamera;
    void* currentWorld;
    uint16_t renderFrame;
    uint16_t lightFrame;
    RwDevice device;
    RwStandardFunc standardFunctions[RwStandardSlotCount];
    RwLinkList dirtyFrameList;
    RwStringFunctions stringFunctions;
    RwMemoryFunctions memoryFunctions;
    RwFreeListAllocFunction freeListAlloc;
    RwFreeListFreeFunction freeListFree;
    RwMetrics* metrics;
    int32_t state;
    uint32_t resourceArenaSize;
};

enum RwEngineState : int32_t {
    RwEngineStateTerminated = 0,
    RwEngineStateInitialised = 1,
    RwEngineStateOpened = 2,
    RwEngineStateStarted = 3,
};

// The current instance; null before the first RwEngineInit.
extern RwEngineInstance* g_rwEngineInstance;

// RwEngineInit flag bit 0: no free lists (every entry is its own allocation).
constexpr uint32_t RwEngineNoFreeLists = 1;
constexpr int32_t RwEngineVersion = 0x37002;

// The driver below the engine: its system entry and the hook that registers
// its plugins at the end of RwEngineInit (null: nothing to register). Without
// a driver every request fails. Set it before RwEngineInit.
using RwDriverPluginHook = RwBool (*)();
void RwEngineSetDriver(RwSystemFunc system, RwDriverPluginHook registerPlugins);

// `memory` null installs the platform's functions; `arenaSize` in bytes.
RwBool RwEngineInit(const RwMemoryFunctions* memory, uint32_t flags, uint32_t arenaSize);
RwBool RwEngineOpen(const RwEngineOpenParams* params);
RwBool RwEngineStart();
RwBool RwEngineStop();
RwBool RwEngineClose();
// True when the engine was terminated; 0 and no change while an instance is open.
RwBool RwEngineTerm();

// 1 when the driver cannot tell.
int32_t RwEngineGetNumSubSystems();
// When the driver knows no adapter 0, it is named "Only rendering sub system".
RwSubSystemInfo* RwEngineGetSubSystemInfo(RwSubSystemInfo* info, int32_t index);
// 0 when the driver cannot tell.
int32_t RwEngineGetCurrentSubSystem();
RwBool RwEngineSetSubSystem(int32_t index);
int32_t RwEngineGetNumVideoModes();
RwVideoMode* RwEngineGetVideoModeInfo(RwVideoMode* mode, int32_t index);
int32_t RwEngineGetCurrentVideoMode();
RwBool RwEngineSetVideoMode(int32_t index);

// Null: nothing in this system fills the metrics.
RwMetrics* RwEngineGetMetrics();
int32_t RwEngineGetVersion();
uint32_t RwEngineGetOpenCount();

// A block of `size` bytes in every opened instance: its offset, or -1.
int32_t RwEngineRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                               RwPluginObjectDestructor destructCB);
int32_t RwEngineGetPluginOffset(uint32_t pluginID);

// The block at `offset` of the current instance.
inline void* RwEnginePluginBlock(int32_t offset) {
    return reinterpret_cast<char*>(g_rwEngineInstance) + offset;
}
