/*
 * Registers the world-side engine modules and keeps the list of worlds belonging to the running
 * engine. The list module opens the world driver at engine start and creates a free list of
 * records; at engine stop it destroys the worlds still listed and closes the driver. Adding,
 * removing and walking worlds all go through the same list, which can be reached only while the
 * engine is started. Three counters record starts minus stops of the sector, world and last
 * modules.
 */
#include "render/world/sectors/RpWorldModules.h"

#include "render/core/RpGeometry.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwMemory.h"
#include "render/core/d3d9/RwD3D9WorldDriver.h"
#include "render/world/objects/RpObjectModules.h"
#include "render/world/sectors/RpWorld.h"

namespace {

constexpr uint32_t RecordsPerBlock = 8;
constexpr uint32_t ListHint = RwHintLifetimeEngine | RpPluginIdWorldModule;

struct WorldRecord {
    RpWorld* world;
    int32_t size;
    RwLLLink link;
};

struct WorldList {
    RwFreeList* records;
    RwLinkList worlds;
};

int32_t g_sectorStarts = 0;
int32_t g_worldStarts = 0;
int32_t g_lastStarts = 0;

// Null outside the started state or without a registered offset. The add then answers false, and
// the remove and the walk do nothing.
WorldList* List() {
    if (!g_rwEngineInstance || g_rwEngineInstance->state != RwEngineStateStarted)
        return nullptr;
    const int32_t offset = RwEngineGetPluginOffset(RpPluginIdWorldModule);
    return offset < 0 ? nullptr : static_cast<WorldList*>(RwEnginePluginBlock(offset));
}

// This module and the last one register with size 0, so they own no engine memory and only count.
void* SectorStart(void* instance, int32_t, int32_t) {
    ++g_sectorStarts;
    return instance;
}

void* SectorStop(void* instance, int32_t, int32_t) {
    --g_sectorStarts;
    return instance;
}

void* LastStart(void* instance, int32_t, int32_t) {
    ++g_lastStarts;
    return instance;
}

void* LastStop(void* instance, int32_t, int32_t) {
    --g_lastStarts;
    return instance;
}

void* WorldStart(void* instance, int32_t offset, int32_t) {
    if (!WorldDriverOpen())
        return nullptr;
    auto* list = reinterpret_cast<WorldList*>(static_cast<char*>(instance) + offset);
    list->records = RwFreeListCreate(sizeof(WorldRecord), RecordsPerBlock, 8, ListHint);
    if (!list->records) {
        // The driver was opened first, so it has to be closed again when the record list cannot be
        // created. The start counter has not been raised yet at this point.
        WorldDriverClose();
        RpWorldErrorSet(RwErrNoMemory);
        return nullptr;
    }
    RwLinkListInitialize(&list->worlds);
    ++g_worldStarts;
    return instance;
}

void* WorldStop(void* instance, int32_t offset, int32_t) {
    auto* list = reinterpret_cast<WorldList*>(static_cast<char*>(instance) + offset);
    // The list head is initialised only after the records exist, so it is not read when there are
    // none.
    if (list->records) {
        while (!RwLinkListEmpty(&list->worlds)) {
            WorldRecord* record = RW_LINK_OWNER(list->worlds.link.next, WorldRecord, link);
            // The world is read out and its record unlinked and freed before WorldDestroy runs.
            // Each pass thus shortens the list by one, and the world being destroyed can no longer
            // be found on it.
            RpWorld* world = record->world;
            RwLLLinkRemove(&record->link);
            g_rwEngineInstance->freeListFree(list->records, record);
            WorldDestroy(world);
        }
        RwFreeListDestroy(list->records);
    }
    list->records = nullptr;
    WorldDriverClose();
    --g_worldStarts;
    return instance;
}

}  // namespace

RwBool RpMeshModuleAttach() {
    // Rounded to 8 so that the pointer-holding records behind stay aligned.
    return RwEngineRegisterPlugin(int32_t((sizeof(RpMeshModule) + 7) / 8 * 8), RpPluginIdMeshModule, MeshModuleOpen,
                                  MeshModuleClose) >= 0;
}

RwBool RpGeometryModuleAttach() {
    return RwEngineRegisterPlugin(int32_t(sizeof(void*)), RpPluginIdGeometryModule, RpGeometryModuleOpen,
                                  RpGeometryModuleClose) >= 0;
}

RwBool RpWorldSectorModuleAttach() {
    return RwEngineRegisterPlugin(0, RpPluginIdWorldSectorModule, SectorStart, SectorStop) >= 0;
}

RwBool RpWorldListModuleAttach() {
    return RwEngineRegisterPlugin(int32_t(sizeof(WorldList)), RpPluginIdWorldModule, WorldStart, WorldStop) >= 0;
}

RwBool RpWorldLastModuleAttach() {
    return RwEngineRegisterPlugin(0, RpPluginIdWorldLastModule, LastStart, LastStop) >= 0;
}

int32_t RpWorldModuleStartCount(uint32_t pluginID) {
    switch (pluginID) {
    case RpPluginIdWorldSectorModule:
        return g_sectorStarts;
    case RpPluginIdWorldModule:
        return g_worldStarts;
    case RpPluginIdWorldLastModule:
        return g_lastStarts;
    // Other ids answer 0, including the mesh and geometry modules registered above, whose starts
    // are not counted here.
    default:
        return 0;
    }
}

// False when the engine is not started or no record can be had; no error is recorded here, so that
// is up to the caller. The list does not check whether the world is already on it, and `size` is
// only kept for the walk.
bool RpWorldListAdd(RpWorld* world, int32_t size) {
    WorldList* list = List();
    auto* record = list ? static_cast<WorldRecord*>(g_rwEngineInstance->freeListAlloc(list->records, ListHint))
                        : nullptr;
    if (!record)
        return false;
    record->world = world;
    record->size = size;
    RwLinkListAddLLLink(&list->worlds, &record->link);
    return true;
}

void RpWorldListRemove(RpWorld* world) {
    WorldList* list = List();
    if (!list)
        return;
    for (RwLLLink* link = list->worlds.link.next; link != &list->worlds.link; link = link->next) {
        WorldRecord* record = RW_LINK_OWNER(link, WorldRecord, link);
        if (record->world == world) {
            RwLLLinkRemove(link);
            g_rwEngineInstance->freeListFree(list->records, record);
            // Stops at the first match, which also keeps the loop from reading the link of a freed
            // record. A world not on the list changes nothing.
            return;
        }
    }
}

void RpWorldListForAll(RpWorldListCallBack callback, void* data) {
    WorldList* list = List();
    if (!list)
        return;
    for (RwLLLink* link = list->worlds.link.next; link != &list->worlds.link;) {
        WorldRecord* record = RW_LINK_OWNER(link, WorldRecord, link);
        // Moved on before the call, so the callback may take its own world off the list. It must
        // not remove the following one, whose link is already held here.
        link = link->next;
        if (!callback(record->world, record->size, data))
            return;
    }
}
