/*
 * Owns the free lists from which materials, atomics, clumps and lights are allocated. Each attach
 * function registers an engine plug-in and keeps the offset of its block inside the engine
 * instance; the start callback makes the lists in that block and the stop callback destroys them.
 * The RpXxxFreeList accessors find the block again through the kept offset. Attaching, and
 * registering extensions of these objects, must come before the engine starts, because the start
 * callbacks read the registry sizes.
 */
#include "render/world/objects/RpObjectModules.h"

#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpClumpStream.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpMaterial.h"

#include <cstring>

namespace {

constexpr uint32_t ListHint = RwHintLifetimeEngine;
constexpr uint32_t MaterialsPerBlock = 256;
constexpr uint32_t AtomicsPerBlock = 128;
constexpr uint32_t ClumpsPerBlock = 128;
constexpr uint32_t LightsPerBlock = 32;
constexpr uint32_t EntryAlignment = 16;

// Atomics and clumps share one module, so their lists start and stop together.
struct AtomicModule {
    RwFreeList* atomics;
    RwFreeList* clumps;
};

// An offset of -1 means that the module is not attached; StartedBlock then answers null without
// looking at the engine.
int32_t g_materialOffset = -1;
int32_t g_atomicOffset = -1;
int32_t g_lightOffset = -1;
int32_t g_materialStarts = 0;
int32_t g_atomicStarts = 0;
int32_t g_lightStarts = 0;

// Start and stop callbacks use this with the instance they are handed, while the accessors go
// through StartedBlock, which also demands a started engine.
template <typename T>
T* Block(void* instance, int32_t offset) {
    return reinterpret_cast<T*>(static_cast<char*>(instance) + offset);
}

// The module block of the started engine, or null.
template <typename T>
T* StartedBlock(int32_t offset) {
    if (offset < 0 || !g_rwEngineInstance || g_rwEngineInstance->state != RwEngineStateStarted)
        return nullptr;
    return static_cast<T*>(RwEnginePluginBlock(offset));
}

RwFreeList* CreateList(const RwPluginRegistry* registry, uint32_t perBlock, uint32_t pluginID) {
    // The entry size is taken from the registry once, here. An extension registered later would
    // lie beyond the end of the entries.
    RwFreeList* list = RwFreeListCreate(uint32_t(registry->size), perBlock, EntryAlignment, ListHint | pluginID);
    if (!list)
        RpWorldErrorSet(RwErrNoMemory);
    return list;
}

// Answering null tells the engine that the start failed; the start is counted only once the list
// exists.
void* MaterialStart(void* instance, int32_t offset, int32_t) {
    RwFreeList*& list = *Block<RwFreeList*>(instance, offset);
    list = CreateList(MaterialGetRegistry(), MaterialsPerBlock, RpPluginIdMaterialModule);
    if (!list)
        return nullptr;
    ++g_materialStarts;
    return instance;
}

void* MaterialStop(void* instance, int32_t offset, int32_t) {
    RwFreeList*& list = *Block<RwFreeList*>(instance, offset);
    if (list)
        RwFreeListDestroy(list);
    list = nullptr;
    --g_materialStarts;
    return instance;
}

void* AtomicStart(void* instance, int32_t offset, int32_t) {
    auto* module = Block<AtomicModule>(instance, offset);
    module->atomics = CreateList(AtomicGetRegistry(), AtomicsPerBlock, RpPluginIdAtomicModule);
    if (!module->atomics)
        return nullptr;
    module->clumps = CreateList(ClumpGetRegistry(), ClumpsPerBlock, RpPluginIdAtomicModule);
    // A failed start must leave nothing behind, so the atomics list made just above is destroyed
    // and its pointer cleared.
    if (!module->clumps) {
        RwFreeListDestroy(module->atomics);
        module->atomics = nullptr;
        return nullptr;
    }
    ++g_atomicStarts;
    return instance;
}

void* AtomicStop(void* instance, int32_t offset, int32_t) {
    auto* module = Block<AtomicModule>(instance, offset);
    // Clumps go first, while the atomics list still exists. The second pass then destroys the
    // atomics that are still in use. Each list is destroyed only after its objects, so that their
    // destructors work on live memory.
    if (module->clumps) {
        RwFreeListForAllUsed(
            module->clumps, [](void* clump, void*) { RpClumpDestroy(static_cast<RpClump*>(clump)); }, nullptr);
        RwFreeListDestroy(module->clumps);
    }
    if (module->atomics) {
        RwFreeListForAllUsed(
            module->atomics, [](void* atomic, void*) { RpAtomicDestroy(static_cast<RpAtomic*>(atomic)); }, nullptr);
        RwFreeListDestroy(module->atomics);
    }
    *module = AtomicModule{};
    --g_atomicStarts;
    return instance;
}

void* LightStart(void* instance, int32_t offset, int32_t) {
    RwFreeList*& list = *Block<RwFreeList*>(instance, offset);
    list = CreateList(LightGetRegistry(), LightsPerBlock, RpPluginIdLightModule);
    if (!list)
        return nullptr;
    ++g_lightStarts;
    return instance;
}

void* LightStop(void* instance, int32_t offset, int32_t) {
    RwFreeList*& list = *Block<RwFreeList*>(instance, offset);
    // Lights still in use are destroyed one by one before their list goes, so that their extension
    // destructors run and they leave their frames.
    if (list) {
        RwFreeListForAllUsed(
            list, [](void* light, void*) { LightDestroy(static_cast<RpLight*>(light)); }, nullptr);
        RwFreeListDestroy(list);
    }
    list = nullptr;
    --g_lightStarts;
    return instance;
}

// All bytes zero means a null clump and an unlinked list link: a new light or camera belongs to no
// clump.
void* MembershipConstruct(void* object, int32_t offset, int32_t size) {
    std::memset(static_cast<char*>(object) + offset, 0, size_t(size));
    return object;
}

}  // namespace

RwBool RpMaterialModuleAttach() {
    g_materialOffset = RwEngineRegisterPlugin(sizeof(RwFreeList*), RpPluginIdMaterialModule, MaterialStart,
                                              MaterialStop);
    return g_materialOffset >= 0;
}

RwBool RpAtomicModuleAttach() {
    g_atomicOffset = RwEngineRegisterPlugin(sizeof(AtomicModule), RpPluginIdAtomicModule, AtomicStart, AtomicStop);
    return g_atomicOffset >= 0;
}

RwBool RpLightModuleAttach() {
    g_lightOffset = RwEngineRegisterPlugin(sizeof(RwFreeList*), RpPluginIdLightModule, LightStart, LightStop);
    return g_lightOffset >= 0;
}

RwBool RpClumpMembershipAttach() {
    // Both registrations are made even if the first fails, and only then are the results combined.
    // The offsets are not kept here.
    const int32_t cameraMembership = RwCameraRegisterPlugin(sizeof(RpClumpMembership), RpPluginIdClumpMembership,
                                                            MembershipConstruct, nullptr, nullptr);
    const int32_t lightMembership = LightRegisterPlugin(sizeof(RpClumpMembership), RpPluginIdClumpMembership,
                                                        MembershipConstruct, nullptr, nullptr);
    return cameraMembership >= 0 && lightMembership >= 0;
}

RwBool RpObjectModulesAttach() {
    const bool material = RpMaterialModuleAttach();
    const bool atomic = RpAtomicModuleAttach();
    const bool light = RpLightModuleAttach();
    // The three modules are attached before this line, whatever their results. The membership
    // comes next and always runs, but the model streams are attached only if everything before
    // them succeeded.
    return RpClumpMembershipAttach() && material && atomic && light && RpModelStreamsAttach();
}

// The block holds the list pointer itself, so it is read afresh on each call and follows the list
// through a stop and a new start.
RwFreeList* RpMaterialFreeList() {
    RwFreeList** list = StartedBlock<RwFreeList*>(g_materialOffset);
    return list ? *list : nullptr;
}

RwFreeList* RpAtomicFreeList() {
    AtomicModule* module = StartedBlock<AtomicModule>(g_atomicOffset);
    return module ? module->atomics : nullptr;
}

RwFreeList* RpClumpFreeList() {
    AtomicModule* module = StartedBlock<AtomicModule>(g_atomicOffset);
    return module ? module->clumps : nullptr;
}

RwFreeList* RpLightFreeList() {
    RwFreeList** list = StartedBlock<RwFreeList*>(g_lightOffset);
    return list ? *list : nullptr;
}

// After two starts and one stop the answer is 1. An id that is none of the three modules gives 0.
int32_t RpObjectModuleStartCount(uint32_t pluginID) {
    switch (pluginID) {
    case RpPluginIdMaterialModule:
        return g_materialStarts;
    case RpPluginIdAtomicModule:
        return g_atomicStarts;
    case RpPluginIdLightModule:
        return g_lightStarts;
    default:
        return 0;
    }
}

void RpWorldErrorSet(uint32_t code) {
    const RwError error = {RpWorldErrorModule, code};
    RwErrorSet(&error);
}
