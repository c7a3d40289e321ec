/*
 * Holds the registry of atomic extensions and passes registration and offset queries to it.
 * Creation, cloning and destruction in RpAtomic.cpp reach the same object through
 * AtomicGetRegistry, so they work on the blocks registered here.
 */
#include "render/world/objects/RpAtomicPlugins.h"

#include "render/world/objects/RpAtomic.h"

namespace {

RwPluginRegistry g_atomicRegistry = RwPluginRegistryOf(sizeof(RpAtomic));

}  // namespace

int32_t RpAtomicRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                               RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB) {
    return RwPluginRegistryAddPlugin(&g_atomicRegistry, size, pluginID, constructCB, destructCB, copyCB);
}

int32_t RpAtomicGetPluginOffset(uint32_t pluginID) {
    return RwPluginRegistryGetPluginOffset(&g_atomicRegistry, pluginID);
}

const RwPluginRegistry* AtomicGetRegistry() {
    return &g_atomicRegistry;
}
