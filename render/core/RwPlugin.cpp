/*
 * Keeps an ordered list of plugin blocks for each registry and runs their callbacks over objects.
 * Adding a plugin rounds the registry's size up to an aligned offset, takes an entry from one free
 * list shared by all registries and links it at the tail, so walking forward gives construction
 * and copy order and walking backward gives destruction order. The module must be opened before
 * the first registration, since opening creates that free list. Closing empties the registries
 * that hold entries, by walking the used pool entries and then the list of registries noted while
 * pooling was off.
 */
#include "render/core/RwPlugin.h"

#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwMemory.h"

namespace {

constexpr uint32_t EntriesPerBlock = 64;

RwFreeList g_entryListRecord;
// Null while the module is closed; registration and closing both test it for that reason.
RwFreeList* g_entryList = nullptr;
// Registries that got entries while free lists are off: their entries are
// plain allocations that the entry pool cannot enumerate at close.
RwPluginRegistry** g_touched = nullptr;
// Number of valid pointers in g_touched; it grows only after the array has grown.
int32_t g_touchedCount = 0;

// Stands in for a missing constructor or destructor. Returning the object matters, because a null
// result from a constructor counts as failure.
void* IdentityObject(void* object, int32_t, int32_t) {
    return object;
}

void* IdentityCopy(void* destination, const void*, int32_t, int32_t) {
    return destination;
}

// Unlinks the entries without freeing them, so the caller must release them itself.
void ResetRegistry(RwPluginRegistry* registry) {
    registry->size = registry->baseSize;
    registry->first = nullptr;
    registry->last = nullptr;
}

// Adds the registry once, however many plugins it gets. Returns false when the array cannot grow,
// leaving the old array and count in place.
bool RememberTouched(RwPluginRegistry* registry) {
    for (int32_t i = 0; i < g_touchedCount; ++i)
        if (g_touched[i] == registry)
            return true;
    const size_t bytes = sizeof(RwPluginRegistry*) * size_t(g_touchedCount + 1);
    void* grown = g_touched ? RwRealloc(g_touched, bytes, RwHintLifetimeEngine | RwHintReallocation)
                            : RwMalloc(bytes, RwHintLifetimeEngine);
    if (!grown)
        return false;
    g_touched = static_cast<RwPluginRegistry**>(grown);
    g_touched[g_touchedCount++] = registry;
    return true;
}

RwPluginRegistryEntry* FindEntry(const RwPluginRegistry* registry, uint32_t pluginID) {
    for (RwPluginRegistryEntry* entry = registry->first; entry; entry = entry->next)
        if (entry->pluginID == pluginID)
            return entry;
    return nullptr;
}

// Runs once per used entry, so a registry with three plugins is reset three times with the same
// result. The parent has to be read before the entry is freed.
void ForgetPooledEntry(void* entry, void*) {
    ResetRegistry(static_cast<RwPluginRegistryEntry*>(entry)->parentRegistry);
    g_rwEngineInstance->freeListFree(g_entryList, entry);
}

void ForgetTouchedRegistries() {
    for (int32_t i = 0; i < g_touchedCount; ++i) {
        RwPluginRegistryEntry* entry = g_touched[i]->first;
        while (entry) {
            // The link lives inside the entry, so it is read before the entry goes back.
            RwPluginRegistryEntry* next = entry->next;
            g_rwEngineInstance->freeListFree(g_entryList, entry);
            entry = next;
        }
        ResetRegistry(g_touched[i]);
    }
    RwFree(g_touched);
    g_touched = nullptr;
    g_touchedCount = 0;
}

}  // namespace

// Returns the block's offset or -1. The checks that can refuse come before the entry is linked, so
// a refused registration leaves the registry's size and list unchanged.
int32_t RwPluginRegistryAddPlugin(RwPluginRegistry* registry, int32_t size, uint32_t pluginID,
                                  RwPluginObjectConstructor constructCB, RwPluginObjectDestructor destructCB,
                                  RwPluginObjectCopy copyCB) {
    if (!g_entryList)
        return -1;
    // Sizes must be final by the time objects exist: the raster module, for one, sizes its record
    // pool from the registry when it opens, and a later block would lie past the end of those
    // records.
    if (RwEngineGetOpenCount() != 0) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrPluginRegistration,
                     "plugin 0x%x registered while the engine is open", pluginID);
        return -1;
    }
    if (!RwFreeListIsPooled() && !RememberTouched(registry)) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "registry list of plugin 0x%x", pluginID);
        return -1;
    }
    // A repeated id keeps the first registration: the new size and callbacks are dropped, and the
    // caller gets a usable offset although an error was raised.
    if (const RwPluginRegistryEntry* known = FindEntry(registry, pluginID)) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrPluginRegistration, "plugin 0x%x is already registered",
                     pluginID);
        return known->offset;
    }
    // Pointer alignment, not 4: extensions hold pointers and 64-bit loads need them aligned.
    constexpr int32_t Alignment = alignof(void*);
    // With 8-byte pointers, a registry size of 52 gives offset 56; a request for 12 bytes rounds
    // to 16, so the registry then ends at 72.
    const int32_t offset = (registry->size + Alignment - 1) & ~(Alignment - 1);
    const int32_t rounded = (size + Alignment - 1) & ~(Alignment - 1);
    // The limit applies to the aligned end of the block. This refusal raises no error; the caller
    // only sees -1.
    if (registry->maximumSize != 0 && offset + rounded > registry->maximumSize)
        return -1;
    auto* entry = static_cast<RwPluginRegistryEntry*>(
        g_rwEngineInstance->freeListAlloc(g_entryList, RwHintLifetimeEngine));
    if (!entry) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "%u bytes for plugin 0x%x",
                     unsigned(sizeof(RwPluginRegistryEntry)), pluginID);
        return -1;
    }
    *entry = RwPluginRegistryEntry{};
    entry->offset = offset;
    registry->size = offset + rounded;
    // Callbacks receive the size as requested, not the rounded one.
    entry->size = size;
    entry->pluginID = pluginID;
    entry->constructCB = constructCB ? constructCB : IdentityObject;
    entry->destructCB = destructCB ? destructCB : IdentityObject;
    entry->copyCB = copyCB ? copyCB : IdentityCopy;
    entry->parentRegistry = registry;
    // Appending at the tail keeps list order equal to both registration order and ascending
    // offsets.
    entry->prev = registry->last;
    if (registry->last)
        registry->last->next = entry;
    else
        registry->first = entry;
    registry->last = entry;
    return entry->offset;
}

int32_t RwPluginRegistryGetPluginOffset(const RwPluginRegistry* registry, uint32_t pluginID) {
    const RwPluginRegistryEntry* entry = FindEntry(registry, pluginID);
    return entry ? entry->offset : -1;
}

const RwPluginRegistry* RwPluginRegistryInitObject(const RwPluginRegistry* registry, void* object) {
    for (RwPluginRegistryEntry* entry = registry->first; entry; entry = entry->next) {
        if (entry->constructCB(object, entry->offset, entry->size))
            continue;
        // Starts at the entry before the failing one, whose own destructor is not called. If the
        // third of three constructors fails, the second block is destroyed, then the first.
        for (RwPluginRegistryEntry* built = entry->prev; built; built = built->prev)
            built->destructCB(object, built->offset, built->size);
        return nullptr;
    }
    return registry;
}

// Goes from the tail so that a block is torn down before the ones registered ahead of it.
// Destructor results are ignored.
const RwPluginRegistry* RwPluginRegistryDeinitObject(const RwPluginRegistry* registry, void* object) {
    for (RwPluginRegistryEntry* entry = registry->last; entry; entry = entry->prev)
        entry->destructCB(object, entry->offset, entry->size);
    return registry;
}

const RwPluginRegistry* RwPluginRegistryCopyObject(const RwPluginRegistry* registry, void* destination,
                                                   const void* source) {
    for (RwPluginRegistryEntry* entry = registry->first; entry; entry = entry->next)
        entry->copyCB(destination, source, entry->offset, entry->size);
    return registry;
}

RwBool RwPluginModuleOpen() {
    g_entryList = RwFreeListCreateAndPreallocate(sizeof(RwPluginRegistryEntry), EntriesPerBlock, 4, 1,
                                                 &g_entryListRecord, RwHintLifetimeEngine);
    g_touched = nullptr;
    g_touchedCount = 0;
    return g_entryList != nullptr;
}

RwBool RwPluginModuleClose() {
    if (!g_entryList)
        return 1;
    // Entries are handed back and their registries reset before the free list itself is destroyed.
    RwFreeListForAllUsed(g_entryList, ForgetPooledEntry, nullptr);
    if (g_touched)
        ForgetTouchedRegistries();
    RwFreeListDestroy(g_entryList);
    // Makes later registrations answer -1 and a second close succeed without doing anything.
    g_entryList = nullptr;
    return 1;
}
