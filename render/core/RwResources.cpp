/*
 * Hands out entries from a single block of memory and makes room by discarding those used longest
 * ago. Open carves the block into a heap and prepares two lists; a new entry is linked into the
 * current list, and RwResourcesUseEntry brings an older one back there. RwResourcesNewFrame turns
 * the current list into the older one, so list position stands for age. Eviction, emptying and
 * explicit frees all end in RwResourcesFreeEntry, which keeps the lists, the byte counter and the
 * owner's pointer in step. The state lives in the engine instance at g_offset, so attaching has to
 * come before the engine opens.
 */
#include "render/core/RwResources.h"

#include "render/core/RwArenaHeap.h"
#include "render/core/RwCoreModules.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"

namespace {

// The arena module's block in the opened instance.
struct ResourcesGlobals {
    uint32_t arenaSize;
    // Payload bytes of live arena entries; the RwResEntry headers are not counted, so the heap is
    // fuller than this figure says.
    uint32_t bytesInUse;
    uint32_t bytesEvicted;
    void* memory;  // null when the size is 0
    // older and current point at these two heads inside the same block, so the block must not be
    // moved or copied while the module is open.
    RwLinkList lists[2];
    RwLinkList* older;    // null while the module is closed
    RwLinkList* current;
    RwArenaHeap* heap;
};

constexpr uint32_t ArenaHint = RwHintLifetimeEngine | RwPluginIdResources;

// Negative until RwResourcesPluginAttach succeeds; Arena tests this before it forms an address
// from it.
int32_t g_offset = -1;

ResourcesGlobals* ResourcesState(void* instance) {
    return reinterpret_cast<ResourcesGlobals*>(static_cast<char*>(instance) + g_offset);
}

// The arena while it exists, else null.
ResourcesGlobals* Arena() {
    if (g_offset < 0 || !g_rwEngineInstance || g_rwEngineInstance->state < RwEngineStateOpened)
        return nullptr;
    ResourcesGlobals* globals = ResourcesState(g_rwEngineInstance);
    return globals->older ? globals : nullptr;
}

RwResEntry* EntryOf(RwLLLink* link) {
    return RW_LINK_OWNER(link, RwResEntry, link);
}

// The heads are circular, so the head's prev is the last entry, the one used longest ago in that
// list.
RwResEntry* Tail(RwLinkList* list) {
    return RwLinkListEmpty(list) ? nullptr : EntryOf(list->link.prev);
}

// Frees the least recently used entry; false when both lists are empty.
bool EvictOne(ResourcesGlobals* arena) {
    if (RwResEntry* entry = Tail(arena->older)) {
        RwResourcesFreeEntry(entry);
        return true;
    }
    if (RwResEntry* entry = Tail(arena->current)) {
        // Counted before the free, because the entry's memory goes back to the heap there.
        // Evictions from the older list leave this counter alone.
        arena->bytesEvicted += uint32_t(entry->size);
        RwResourcesFreeEntry(entry);
        return true;
    }
    return false;
}

// The head is read anew on each pass because RwResourcesFreeEntry unlinks the entry; a saved next
// pointer could go stale if a destroy callback frees further entries.
void EmptyList(RwLinkList* list) {
    while (!RwLinkListEmpty(list))
        RwResourcesFreeEntry(EntryOf(list->link.next));
}

void* Open(void* instance, int32_t offset, int32_t) {
    auto* globals = reinterpret_cast<ResourcesGlobals*>(static_cast<char*>(instance) + offset);
    *globals = ResourcesGlobals{};
    globals->arenaSize = static_cast<RwEngineInstance*>(instance)->resourceArenaSize;
    if (globals->arenaSize > 0) {
        globals->memory = RwMalloc(globals->arenaSize, ArenaHint);
        if (!globals->memory) {
            RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "%u bytes for the resource arena",
                         globals->arenaSize);
            // older is still null on both failure returns, so a later Close finds nothing to undo.
            return nullptr;
        }
        globals->heap = RwArenaHeapLayout(globals->memory, globals->arenaSize);
        if (!globals->heap) {
            RwFree(globals->memory);
            globals->memory = nullptr;
            RwErrorRaise(RwPluginIdEngineCore, RwErrResourceArena, "a resource arena of %u bytes is too small",
                         globals->arenaSize);
            return nullptr;
        }
    }
    // The lists are set up even for a size of 0. Arena then answers non-null with a null heap, and
    // allocation requests end in the error path.
    RwLinkListInitialize(&globals->lists[0]);
    RwLinkListInitialize(&globals->lists[1]);
    globals->older = &globals->lists[0];
    globals->current = &globals->lists[1];
    return instance;
}

void* Close(void* instance, int32_t offset, int32_t) {
    auto* globals = reinterpret_cast<ResourcesGlobals*>(static_cast<char*>(instance) + offset);
    if (!globals->older)
        return instance;
    // Entries live inside memory, so their destroy callbacks must run before the block is freed.
    // older must still be set here, or Arena would answer null and nothing would be emptied.
    RwResourcesEmptyArena();
    RwFree(globals->memory);
    *globals = ResourcesGlobals{};
    return instance;
}

}  // namespace

RwResEntry* RwResourcesAllocateEntry(void* owner, RwResEntry** ownerRef, int32_t size,
                                     RwResEntryDestroyNotify destroyNotify) {
    ResourcesGlobals* arena = Arena();
    if (arena && arena->heap && size >= 0) {
        // The header shares the block with its payload. The test for a negative size comes first,
        // since -1 converted to size_t would be a huge number.
        const size_t bytes = size_t(size) + sizeof(RwResEntry);
        // Each failed attempt evicts one entry and tries again, so the loop ends with a block or
        // with both lists empty. One eviction may not be enough, as the freed space can be too
        // small or lie apart from other free space.
        do {
            if (void* block = RwArenaHeapAlloc(arena->heap, bytes)) {
                auto* entry = static_cast<RwResEntry*>(block);
                RwLinkListAddLLLink(arena->current, &entry->link);
                entry->size = size;
                entry->owner = owner;
                entry->ownerRef = ownerRef;
                entry->destroyNotify = destroyNotify;
                arena->bytesInUse += uint32_t(size);
                if (ownerRef)
                    *ownerRef = entry;
                return entry;
            }
        } while (EvictOne(arena));
    }
    RwErrorRaise(RwPluginIdEngineCore, RwErrResourceArena, "no room for %d bytes in the resource arena", size);
    if (ownerRef)
        *ownerRef = nullptr;
    return nullptr;
}

// The callback runs first, while the entry is still linked and its payload intact; then the
// owner's pointer is cleared, and only then is the memory released.
RwBool RwResourcesFreeEntry(RwResEntry* entry) {
    if (entry->destroyNotify)
        entry->destroyNotify(entry);
    if (entry->ownerRef)
        *entry->ownerRef = nullptr;
    // An entry outside the arena has no list neighbours and came from the engine's allocator, so
    // it skips the unlinking and the byte counter.
    if (!entry->link.next) {
        RwFree(entry);
        return 1;
    }
    RwLLLinkRemove(&entry->link);
    if (ResourcesGlobals* arena = Arena())
        arena->bytesInUse -= uint32_t(entry->size);
    RwArenaHeapFree(entry);
    return 1;
}

// Moves the entry to the front of the current list, whichever list held it, which puts it last in
// line for eviction. Entries outside the arena are left as they are.
void RwResourcesUseEntry(RwResEntry* entry) {
    ResourcesGlobals* arena = Arena();
    if (!arena || !entry->link.next)
        return;
    RwLLLinkRemove(&entry->link);
    RwLinkListAddLLLink(arena->current, &entry->link);
}

void RwResourcesNewFrame() {
    ResourcesGlobals* arena = Arena();
    if (!arena)
        return;
    RwLinkList* older = arena->older;
    RwLinkList* current = arena->current;
    // With an empty older list, first and last would be the head itself, and splicing would tie
    // the two heads together.
    if (!RwLinkListEmpty(older)) {
        // older's entries go behind current's tail.
        RwLLLink* first = older->link.next;
        RwLLLink* last = older->link.prev;
        // When current is empty this is its own head, and the same four assignments still give a
        // proper ring. For example, current C B and older A become C B A.
        RwLLLink* tail = current->link.prev;
        tail->next = first;
        first->prev = tail;
        last->next = &current->link;
        current->link.prev = last;
        RwLinkListInitialize(older);
    }
    // Only the two pointers trade places: the joined list becomes the older one and the emptied
    // head collects the new frame's entries.
    arena->older = current;
    arena->current = older;
    arena->bytesEvicted = 0;
}

RwBool RwResourcesEmptyArena() {
    ResourcesGlobals* arena = Arena();
    if (!arena)
        return 1;
    EmptyList(arena->older);
    EmptyList(arena->current);
    arena->bytesEvicted = 0;
    return 1;
}

bool RwResourcesPluginAttach() {
    g_offset = RwEngineRegisterPlugin(sizeof(ResourcesGlobals), RwPluginIdResources, Open, Close);
    return g_offset >= 0;
}

RwResourcesUsage RwResourcesGetUsage() {
    const ResourcesGlobals* arena = Arena();
    if (!arena)
        return RwResourcesUsage{0, 0, 0};
    return RwResourcesUsage{arena->arenaSize, arena->bytesInUse, arena->bytesEvicted};
}
