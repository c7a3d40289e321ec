#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

// The resource arena: one block of memory, built when the engine starts with
// the size given to RwEngineInit, that holds data derived from objects
// (instanced vertex data and the like). Live entries sit in two lists: the
// current frame's, most recently used first, and the older one.
// RwResourcesNewFrame puts the current list in front of the older one and
// starts an empty current list. When the arena is full, entries are evicted
// from the older list's tail first, then from the current list's tail; an
// evicted or freed entry's destroy callback runs and its owner's pointer is
// cleared. No allocation goes to the engine's memory functions once the
// arena exists.
struct RwResEntry;
using RwResEntryDestroyNotify = void (*)(RwResEntry* entry);

struct RwResEntry {
    RwLLLink link;  // null next: not in the arena
    int32_t size;   // payload bytes
    void* owner;
    RwResEntry** ownerRef;  // cleared when the entry dies; may be null
    RwResEntryDestroyNotify destroyNotify;
};

// The payload, right behind the entry.
inline void* RwResEntryPayload(RwResEntry* entry) {
    return entry + 1;
}

// An entry with `size` payload bytes, stored through `ownerRef` when given;
// null and error 12 when the arena has no room even after evicting everything.
RwResEntry* RwResourcesAllocateEntry(void* owner, RwResEntry** ownerRef, int32_t size,
                                     RwResEntryDestroyNotify destroyNotify);
RwBool RwResourcesFreeEntry(RwResEntry* entry);
// Marks the entry used in the current frame.
void RwResourcesUseEntry(RwResEntry* entry);
// Starts a new frame: the raster module calls it on every raster show.
void RwResourcesNewFrame();
// Frees every entry.
RwBool RwResourcesEmptyArena();

// Registers the arena module on the engine (plugin 0x40B); false on failure.
bool RwResourcesPluginAttach();

// The arena's counters, for tests and statistics.
struct RwResourcesUsage {
    uint32_t arenaSize;
    uint32_t bytesInUse;
    uint32_t bytesEvicted;  // from the current frame's list since the frame began
};
RwResourcesUsage RwResourcesGetUsage();
