/*
 * Runs the engine through its lifecycle of init, open, start, stop, close and term, and forwards
 * queries about adapters and video modes to the display driver. A static instance serves until
 * open, which allocates a larger one with room for the plugin blocks, copies the fixed part across
 * and makes it current; close copies that part back. Plugins must be registered before open, since
 * the registry's size then fixes the allocation. The driver is reached through numbered requests,
 * and the state field guards open, start, stop and close.
 */
#include "render/core/RwEngine.h"

#include "core/Log.h"
#include "render/core/RwCoreModules.h"
#include "render/core/RwError.h"
#include "render/core/RwImage.h"

#include <cstring>

RwEngineInstance* g_rwEngineInstance = nullptr;

namespace {

RwEngineInstance g_staticInstance;
uint32_t g_openCount = 0;
// The size starts at the fixed part, so plugin blocks lie behind it.
RwPluginRegistry g_engineRegistry = RwPluginRegistryOf(sizeof(RwEngineInstance));
RwSystemFunc g_driverSystem = nullptr;
RwDriverPluginHook g_driverPlugins = nullptr;

constexpr uint32_t OpenedInstanceHint = RwHintLifetimeEngine;

// Fills the standard-function slots until the driver supplies its own, so a call through the table
// fails instead of jumping through null.
RwBool NotSupported(void*, void*, int32_t) {
    return 0;
}

// Issues a request through the device block's system entry, else the driver's.
RwBool Request(int32_t request, void* out, void* inOut, int32_t number) {
    // The block's entry is null until the driver has written the device block, so the first
    // requests use the entry given to RwEngineSetDriver.
    RwSystemFunc system = g_rwEngineInstance && g_rwEngineInstance->device.system ? g_rwEngineInstance->device.system
                                                                                : g_driverSystem;
    if (system)
        return system(request, out, inOut, number);
    static bool logged = false;
    if (!logged) {
        QN::Log("Render engine: no display driver is installed\n");
        logged = true;
    }
    return 0;
}

void RaiseRequestFailed(int32_t request) {
    RwErrorRaise(RwPluginIdEngineCore, RwErrDriverRequest, "driver request %d failed", request);
}

// Refuses an operation out of the lifecycle's order.
bool InState(int32_t state, const char* operation) {
    if (g_rwEngineInstance && g_rwEngineInstance->state == state)
        return true;
    RwErrorRaise(RwPluginIdEngineCore, RwErrBadState, "%s in engine state %d", operation,
                 g_rwEngineInstance ? g_rwEngineInstance->state : 0);
    return false;
}

// The fields a fresh engine starts with; the driver fills the device block
// and the standard functions at open.
void ResetDriverFields(RwEngineInstance* instance) {
    // Init repeats this because close copies the driver's device block and functions back into the
    // static instance, where they would outlive the term.
    instance->currentCamera = nullptr;
    instance->currentWorld = nullptr;
    instance->renderFrame = 0;
    instance->lightFrame = 0;
    instance->device = RwDevice{};
    instance->device.gammaCorrection = 1.0f;
    instance->device.zBufferFar = 1.0f;
    for (RwStandardFunc& function : instance->standardFunctions)
        function = NotSupported;
    RwLinkListInitialize(&instance->dirtyFrameList);
    instance->metrics = nullptr;
}

// The pooling switch and both function pointers change together, so that a block is freed by the
// counterpart of the function that allocated it.
void InstallFreeListFunctions(RwEngineInstance* instance, bool pooled) {
    RwFreeListSetPooling(pooled);
    instance->freeListAlloc = pooled ? RwFreeListAlloc : RwFreeListDirectAlloc;
    instance->freeListFree = pooled ? RwFreeListFree : RwFreeListDirectFree;
}

// Copies the fixed part back and makes the static instance current again.
void ReturnToStaticInstance(RwEngineInstance* opened) {
    std::memcpy(static_cast<void*>(&g_staticInstance), opened, sizeof(RwEngineInstance));
    g_rwEngineInstance = &g_staticInstance;
    // An empty list links to its own head, so the copied link still points into the opened
    // instance. It must be reset before that memory is freed.
    if (g_rwEngineInstance->dirtyFrameList.link.next == &opened->dirtyFrameList.link)
        RwLinkListInitialize(&g_rwEngineInstance->dirtyFrameList);
    RwFree(opened);
}

}  // namespace

void RwEngineSetDriver(RwSystemFunc system, RwDriverPluginHook registerPlugins) {
    g_driverSystem = system;
    g_driverPlugins = registerPlugins;
}

RwBool RwEngineInit(const RwMemoryFunctions* memory, uint32_t flags, uint32_t arenaSize) {
    // Refused before anything changes: the free-list functions and the arena
    // size belong to the running engine.
    if (g_staticInstance.state != RwEngineStateTerminated) {
        QN::Log("Render engine: RwEngineInit refused, the engine is already initialised\n");
        return 0;
    }
    g_rwEngineInstance = &g_staticInstance;
    InstallFreeListFunctions(&g_staticInstance, !(flags & RwEngineNoFreeLists));
    g_staticInstance.resourceArenaSize = arenaSize;
    ResetDriverFields(&g_staticInstance);
    RwEngineSetStringFunctions();
    RwEngineSetMemoryFunctions(memory);
    if (!RwPluginModuleOpen()) {
        // The state is still terminated on the failure paths, so RwEngineInit may be called again.
        RwFreeListModuleClose();
        return 0;
    }
    // Core modules register before the driver's plugins, so their offsets do not depend on the
    // driver.
    if (!RwEngineRegisterCoreModules() || (g_driverPlugins && !g_driverPlugins())) {
        RwPluginModuleClose();
        RwFreeListModuleClose();
        return 0;
    }
    g_staticInstance.state = RwEngineStateInitialised;
    return 1;
}

RwBool RwEngineOpen(const RwEngineOpenParams* params) {
    // Gives InState an instance to report on when init has never run.
    if (!g_rwEngineInstance)
        g_rwEngineInstance = &g_staticInstance;
    if (!InState(RwEngineStateInitialised, "RwEngineOpen"))
        return 0;
    if (!params) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNullArgument, "RwEngineOpen without parameters");
        return 0;
    }
    const size_t size = size_t(g_engineRegistry.size);
    auto* opened = static_cast<RwEngineInstance*>(RwMalloc(size, OpenedInstanceHint));
    if (!opened) {
        g_rwEngineInstance = &g_staticInstance;
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "%zu bytes for the engine instance", size);
        return 0;
    }
    // Carries over what init set up, including the memory functions passed to the driver below.
    std::memcpy(static_cast<void*>(opened), &g_staticInstance, sizeof(RwEngineInstance));
    // Plugin blocks start zeroed; their constructors run at start.
    std::memset(reinterpret_cast<char*>(opened) + sizeof(RwEngineInstance), 0, size - sizeof(RwEngineInstance));
    // The copied links of an empty list still point at the static head, so the new head is linked
    // to itself.
    if (RwLinkListEmpty(&g_staticInstance.dirtyFrameList))
        RwLinkListInitialize(&opened->dirtyFrameList);
    g_rwEngineInstance = opened;
    // Comes first because the block it fills holds the system entry that later requests use. A
    // failure here raises an error but does not end the open.
    if (!Request(RwRequestDeviceBlock, &opened->device, &opened->memoryFunctions, 0))
        RaiseRequestFailed(RwRequestDeviceBlock);
    if (!Request(RwRequestOpen, nullptr, const_cast<RwEngineOpenParams*>(params), 0)) {
        RaiseRequestFailed(RwRequestOpen);
        // The state has not changed yet, so the copy back leaves the engine initialised and open
        // can be tried again.
        ReturnToStaticInstance(opened);
        return 0;
    }
    if (!Request(RwRequestStandardFunctions, opened->standardFunctions, nullptr, RwStandardSlotCount))
        RaiseRequestFailed(RwRequestStandardFunctions);
    ++g_openCount;
    // Only the allocated instance advances; the static one stays initialised, which makes
    // RwEngineInit refuse while the engine is open.
    opened->state = RwEngineStateOpened;
    return 1;
}

RwBool RwEngineStart() {
    if (!InState(RwEngineStateOpened, "RwEngineStart"))
        return 0;
    if (!Request(RwRequestStart, nullptr, nullptr, 0)) {
        RaiseRequestFailed(RwRequestStart);
        return 0;
    }
    // Constructors run with the driver already started. If they fail, the driver is stopped again
    // and the state stays opened.
    if (!RwPluginRegistryInitObject(&g_engineRegistry, g_rwEngineInstance)) {
        if (!Request(RwRequestStop, nullptr, nullptr, 0))
            RaiseRequestFailed(RwRequestStop);
        return 0;
    }
    // The gamma is 1.0 unless the driver wrote another value into the device block.
    RwImageBuildGammaTable(g_rwEngineInstance->device.gammaCorrection);
    // The answer is ignored, so a driver that does not handle this request still starts.
    Request(RwRequestFinishStart, nullptr, nullptr, 0);
    g_rwEngineInstance->state = RwEngineStateStarted;
    return 1;
}

RwBool RwEngineStop() {
    if (!InState(RwEngineStateStarted, "RwEngineStop"))
        return 0;
    Request(RwRequestBeforeStop, nullptr, nullptr, 0);
    // Mirrors the start: the plugin blocks are torn down while the driver is still running, and
    // only then is it stopped.
    RwPluginRegistryDeinitObject(&g_engineRegistry, g_rwEngineInstance);
    if (!Request(RwRequestStop, nullptr, nullptr, 0)) {
        RaiseRequestFailed(RwRequestStop);
        return 0;
    }
    g_rwEngineInstance->state = RwEngineStateOpened;
    return 1;
}

RwBool RwEngineClose() {
    if (!InState(RwEngineStateOpened, "RwEngineClose"))
        return 0;
    if (!Request(RwRequestClose, nullptr, nullptr, 0)) {
        RaiseRequestFailed(RwRequestClose);
        return 0;
    }
    // Frees the current instance, so nothing may use a pointer to it afterwards.
    ReturnToStaticInstance(g_rwEngineInstance);
    --g_openCount;
    // The copy back brought the opened state along; it has to be overwritten after the copy, not
    // before.
    g_staticInstance.state = RwEngineStateInitialised;
    return 1;
}

RwBool RwEngineTerm() {
    // Refuses without raising an error while an opened instance exists.
    if (g_openCount != 0)
        return 0;
    RwPluginModuleClose();
    RwFreeListModuleClose();
    g_staticInstance.state = RwEngineStateTerminated;
    return 1;
}

int32_t RwEngineGetNumSubSystems() {
    int32_t count = 0;
    // A driver that does not answer counts as having one adapter, number 0; the three functions
    // below keep to the same fallback.
    return Request(RwRequestSubSystemCount, &count, nullptr, 0) ? count : 1;
}

RwSubSystemInfo* RwEngineGetSubSystemInfo(RwSubSystemInfo* info, int32_t index) {
    if (Request(RwRequestSubSystemInfo, info, nullptr, index))
        return info;
    if (index == 0) {
        static constexpr char OnlySubSystem[] = "Only rendering sub system";
        // The copy includes the terminator: 26 bytes, within the 80 of the name.
        std::memcpy(info->name, OnlySubSystem, sizeof(OnlySubSystem));
        return info;
    }
    RaiseRequestFailed(RwRequestSubSystemInfo);
    return nullptr;
}

int32_t RwEngineGetCurrentSubSystem() {
    int32_t index = 0;
    return Request(RwRequestCurrentSubSystem, &index, nullptr, 0) ? index : 0;
}

RwBool RwEngineSetSubSystem(int32_t index) {
    // The request is issued for index 0 too; only its failure is forgiven there, while a refused
    // index 1 raises an error.
    if (Request(RwRequestSetSubSystem, nullptr, nullptr, index) || index == 0)
        return 1;
    RaiseRequestFailed(RwRequestSetSubSystem);
    return 0;
}

int32_t RwEngineGetNumVideoModes() {
    int32_t count = 0;
    if (Request(RwRequestVideoModeCount, &count, nullptr, 0))
        return count;
    RaiseRequestFailed(RwRequestVideoModeCount);
    // There is no fallback for video modes: -1 marks the failure, as 0 could be a real count or
    // index.
    return -1;
}

RwVideoMode* RwEngineGetVideoModeInfo(RwVideoMode* mode, int32_t index) {
    if (Request(RwRequestVideoModeInfo, mode, nullptr, index))
        return mode;
    RaiseRequestFailed(RwRequestVideoModeInfo);
    return nullptr;
}

int32_t RwEngineGetCurrentVideoMode() {
    int32_t index = 0;
    if (Request(RwRequestCurrentVideoMode, &index, nullptr, 0))
        return index;
    RaiseRequestFailed(RwRequestCurrentVideoMode);
    return -1;
}

RwBool RwEngineSetVideoMode(int32_t index) {
    if (Request(RwRequestSetVideoMode, nullptr, nullptr, index))
        return 1;
    RaiseRequestFailed(RwRequestSetVideoMode);
    return 0;
}

RwMetrics* RwEngineGetMetrics() {
    return g_rwEngineInstance ? g_rwEngineInstance->metrics : nullptr;
}

int32_t RwEngineGetVersion() {
    return RwEngineVersion;
}

uint32_t RwEngineGetOpenCount() {
    return g_openCount;
}

int32_t RwEngineRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                               RwPluginObjectDestructor destructCB) {
    // The null stands in the place of the copy callback: open and close copy only the fixed part
    // of the instance, not the plugin blocks.
    return RwPluginRegistryAddPlugin(&g_engineRegistry, size, pluginID, constructCB, destructCB, nullptr);
}

int32_t RwEngineGetPluginOffset(uint32_t pluginID) {
    return RwPluginRegistryGetPluginOffset(&g_engineRegistry, pluginID);
}
