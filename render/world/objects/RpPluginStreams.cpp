/*
 * Sets the stream callbacks of extensions that are already registered. The functions for atomics,
 * clumps, lights and materials pick their registry and pass it on to the three general setters,
 * which find the entry by plug-in id and store the pointers in it. The extension chunk code later
 * reads those pointers from the same entries. An extension must therefore be registered first,
 * since nothing here creates an entry.
 */
#include "render/world/objects/RpPluginStreams.h"

#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpMaterial.h"

namespace {

// Walks the list from the front and answers the first entry with the id, or null. The entry is
// mutable because the setters write to it.
RwPluginRegistryEntry* Find(RwPluginRegistry* registry, uint32_t pluginID) {
    for (RwPluginRegistryEntry* entry = registry->first; entry; entry = entry->next)
        if (entry->pluginID == pluginID)
            return entry;
    return nullptr;
}

// The registry getters answer const pointers, but the callbacks are stored in the entries. The
// cast is valid only as long as the registries themselves are not defined const, as with the plain
// variable that holds the materials' registry.
RwPluginRegistry* Mutable(const RwPluginRegistry* registry) {
    return const_cast<RwPluginRegistry*>(registry);
}

}  // namespace

int32_t RpRegistrySetStreamCallbacks(RwPluginRegistry* registry, uint32_t pluginID,
                                     RwPluginDataChunkReadCallBack readCB, RwPluginDataChunkWriteCallBack writeCB,
                                     RwPluginDataChunkGetSizeCallBack getSizeCB) {
    RwPluginRegistryEntry* entry = Find(registry, pluginID);
    if (!entry)
        return -1;
    // All three are replaced together, so a null clears what was set before. Without a read
    // callback the sub-chunk is skipped on reading; without a size callback it is not written.
    entry->readCB = readCB;
    entry->writeCB = writeCB;
    entry->getSizeCB = getSizeCB;
    return entry->offset;
}

int32_t RpRegistrySetStreamAlwaysCallBack(RwPluginRegistry* registry, uint32_t pluginID,
                                          RwPluginDataChunkAlwaysCallBack callback) {
    RwPluginRegistryEntry* entry = Find(registry, pluginID);
    if (!entry)
        return -1;
    // Only this field changes, so the always callback can be set before or after the read, write
    // and size callbacks.
    entry->alwaysCB = callback;
    return entry->offset;
}

int32_t RpRegistrySetStreamRightsCallBack(RwPluginRegistry* registry, uint32_t pluginID,
                                          RwPluginDataChunkRightsCallBack callback) {
    RwPluginRegistryEntry* entry = Find(registry, pluginID);
    if (!entry)
        return -1;
    // This callback plays no part in reading or writing the chunk; it is called when
    // RwPluginRegistryInvokeRights is asked about this plug-in.
    entry->rightsCB = callback;
    return entry->offset;
}

int32_t AtomicSetStreamCallbacks(uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                                 RwPluginDataChunkWriteCallBack writeCB, RwPluginDataChunkGetSizeCallBack getSizeCB) {
    return RpRegistrySetStreamCallbacks(Mutable(AtomicGetRegistry()), pluginID, readCB, writeCB, getSizeCB);
}

int32_t AtomicSetStreamAlwaysCallBack(uint32_t pluginID, RwPluginDataChunkAlwaysCallBack callback) {
    return RpRegistrySetStreamAlwaysCallBack(Mutable(AtomicGetRegistry()), pluginID, callback);
}

int32_t AtomicSetStreamRightsCallBack(uint32_t pluginID, RwPluginDataChunkRightsCallBack callback) {
    return RpRegistrySetStreamRightsCallBack(Mutable(AtomicGetRegistry()), pluginID, callback);
}

int32_t ClumpSetStreamCallbacks(uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                                RwPluginDataChunkWriteCallBack writeCB, RwPluginDataChunkGetSizeCallBack getSizeCB) {
    return RpRegistrySetStreamCallbacks(Mutable(ClumpGetRegistry()), pluginID, readCB, writeCB, getSizeCB);
}

int32_t ClumpSetStreamAlwaysCallBack(uint32_t pluginID, RwPluginDataChunkAlwaysCallBack callback) {
    return RpRegistrySetStreamAlwaysCallBack(Mutable(ClumpGetRegistry()), pluginID, callback);
}

int32_t LightSetStreamCallbacks(uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                                RwPluginDataChunkWriteCallBack writeCB, RwPluginDataChunkGetSizeCallBack getSizeCB) {
    return RpRegistrySetStreamCallbacks(Mutable(LightGetRegistry()), pluginID, readCB, writeCB, getSizeCB);
}

int32_t MaterialSetStreamCallbacks(uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                                   RwPluginDataChunkWriteCallBack writeCB,
                                   RwPluginDataChunkGetSizeCallBack getSizeCB) {
    return RpRegistrySetStreamCallbacks(Mutable(MaterialGetRegistry()), pluginID, readCB, writeCB, getSizeCB);
}

int32_t MaterialSetStreamAlwaysCallBack(uint32_t pluginID, RwPluginDataChunkAlwaysCallBack callback) {
    return RpRegistrySetStreamAlwaysCallBack(Mutable(MaterialGetRegistry()), pluginID, callback);
}
