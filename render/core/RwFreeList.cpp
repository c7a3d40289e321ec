/*
 * Hands out equal-sized entries from blocks and tracks the ones in use with a bitmap in each
 * block. Allocation searches the blocks for a clear bit and adds a block when there is none;
 * freeing finds the block by address and clears the bit. The RwFreeList records themselves come
 * from a pool that is another free list, whose own record is static so that it depends on no pool.
 * RwFreeListModuleOpen sets up that pool, and RwFreeListModuleClose must destroy the other lists
 * before it, since their records go back there.
 */
#include "render/core/RwFreeList.h"

#include "render/core/RwEngine.h"
#include "render/core/RwMemory.h"

#include <cstring>

namespace {

// A block starts with its link in the list's block list; the bitmap follows.
struct Block {
    RwLLLink link;
};

// Linked to itself from the start, so the list reads as empty even before RwFreeListModuleOpen.
RwLinkList g_freeLists = {{&g_freeLists.link, &g_freeLists.link}};
RwFreeList g_recordPoolRecord;
// Null while the module is closed: records are then allocated and freed directly.
RwFreeList* g_recordPool = nullptr;
bool g_pooled = true;

constexpr uint32_t RecordsPerBlock = 16;

// Entries start at least pointer-aligned: the engine's records hold pointers.
uint32_t AreaAlignment(const RwFreeList* list) {
    return list->alignment < alignof(void*) ? alignof(void*) : list->alignment;
}

uint8_t* Bitmap(Block* block) {
    return reinterpret_cast<uint8_t*>(block + 1);
}

// Rounds up by division, so an alignment need not be a power of two. With a bitmap ending at
// address 4114 and an alignment of 16, the entries start at (4114 + 15) / 16 * 16 = 4128.
uintptr_t EntriesStart(const RwFreeList* list, Block* block) {
    uintptr_t bitmapEnd = reinterpret_cast<uintptr_t>(Bitmap(block)) + list->bitmapSize;
    uintptr_t alignment = AreaAlignment(list);
    return (bitmapEnd + alignment - 1) / alignment * alignment;
}

void* Entry(const RwFreeList* list, Block* block, uint32_t index) {
    return reinterpret_cast<void*>(EntriesStart(list, block) + uintptr_t(index) * list->entrySize);
}

// The alignment less one is the most that EntriesStart can skip after the bitmap, so the last
// entry fits wherever the allocation lands.
size_t BlockBytes(const RwFreeList* list) {
    return sizeof(Block) + list->bitmapSize + AreaAlignment(list) - 1 +
           size_t(list->entriesPerBlock) * list->entrySize;
}

Block* BlockOf(RwLLLink* link) {
    return RW_LINK_OWNER(link, Block, link);
}

// Whole bytes can be compared because the spare bits after the last entry are never set.
bool BitmapEmpty(const RwFreeList* list, Block* block) {
    const uint8_t* bitmap = Bitmap(block);
    for (uint32_t i = 0; i < list->bitmapSize; ++i)
        if (bitmap[i] != 0)
            return false;
    return true;
}

// A new empty block at the front of the block list, or null.
Block* AddBlock(RwFreeList* list, uint32_t hint) {
    auto* block = static_cast<Block*>(RwMalloc(BlockBytes(list), hint));
    if (!block)
        return nullptr;
    std::memset(Bitmap(block), 0, list->bitmapSize);
    RwLinkListAddLLLink(&list->blockList, &block->link);
    return block;
}

// The link lies inside the block, so it must be taken out of the list before the memory goes.
void ReleaseBlock(Block* block) {
    RwLLLinkRemove(&block->link);
    RwFree(block);
}

void ReleaseAllBlocks(RwFreeList* list) {
    while (!RwLinkListEmpty(&list->blockList))
        ReleaseBlock(BlockOf(list->blockList.link.next));
}

// The first free entry of `block`, marked in use, or null when it is full.
void* TakeFromBlock(const RwFreeList* list, Block* block) {
    uint8_t* bitmap = Bitmap(block);
    for (uint32_t byte = 0; byte < list->bitmapSize; ++byte) {
        if (bitmap[byte] == 0xFF)
            continue;
        for (uint32_t bit = 0; bit < 8; ++bit) {
            uint32_t index = byte * 8 + bit;
            // The last byte may have spare bits. With 20 entries the bitmap has 3 bytes, and a
            // full third byte is 0xF0, not 0xFF; bit 4 gives index 20, which ends the search.
            if (index >= list->entriesPerBlock)
                return nullptr;
            // With 0xE0 in byte 0, entries 0 to 2 are in use and mask 0x10 finds entry 3.
            uint8_t mask = uint8_t(0x80 >> bit);
            if (!(bitmap[byte] & mask)) {
                bitmap[byte] |= mask;
                return Entry(list, block, index);
            }
        }
    }
    return nullptr;
}

// The pool is tried first, and a null answer means that the record was not its own.
// RwFreeListDirectFree answers the list after freeing, so with that function in place the record
// is not freed twice.
void GiveBackRecord(RwFreeList* record) {
    // A record made before the pool existed lies in none of its blocks.
    if (g_recordPool && g_rwEngineInstance->freeListFree(g_recordPool, record))
        return;
    RwFree(record);
}

// Leaves the link pointing at itself, so unlinking it again disturbs no other list. The record
// pool needs this: it is unlinked when the module opens and again when it is destroyed.
void Unlink(RwLLLink* link) {
    RwLLLinkRemove(link);
    link->next = link;
    link->prev = link;
}

}  // namespace

RwFreeList* RwFreeListCreateAndPreallocate(uint32_t entrySize, uint32_t entriesPerBlock, uint32_t alignment,
                                           uint32_t blocks, RwFreeList* record, uint32_t hint) {
    if (entrySize == 0 || entriesPerBlock == 0)
        return nullptr;
    if (!g_pooled)
        blocks = 0;
    if (alignment == 0)
        alignment = 4;
    uint32_t flags = RwFreeListFlagReleaseEmptyBlocks;
    if (record) {
        flags |= RwFreeListFlagCallerRecord;
    } else {
        record = static_cast<RwFreeList*>(
            g_recordPool ? g_rwEngineInstance->freeListAlloc(g_recordPool, hint & 0xFFFF0000u)
                         : RwMalloc(sizeof(RwFreeList), hint));
        if (!record)
            return nullptr;
    }
    // Keeps every entry on the alignment given: a size of 30 with alignment 8 becomes 37 / 8 * 8 =
    // 32. The sizes must be set before AddBlock, which computes the block from them.
    record->entrySize = (entrySize + alignment - 1) / alignment * alignment;
    record->entriesPerBlock = entriesPerBlock;
    record->bitmapSize = (entriesPerBlock + 7) / 8;
    record->alignment = alignment;
    RwLinkListInitialize(&record->blockList);
    record->flags = flags;
    for (uint32_t i = 0; i < blocks; ++i) {
        if (!AddBlock(record, hint)) {
            ReleaseAllBlocks(record);
            if (!(flags & RwFreeListFlagCallerRecord))
                GiveBackRecord(record);
            return nullptr;
        }
    }
    // Linked only once nothing can fail any more, so the failure path above has no link to undo.
    RwLinkListAddLLLink(&g_freeLists, &record->link);
    return record;
}

RwFreeList* RwFreeListCreate(uint32_t entrySize, uint32_t entriesPerBlock, uint32_t alignment, uint32_t hint) {
    return RwFreeListCreateAndPreallocate(entrySize, entriesPerBlock, alignment, 1, nullptr, hint);
}

// Entries still in use vanish with their blocks, so pointers to them are dead afterwards, as is
// the record unless the caller owns it.
RwBool RwFreeListDestroy(RwFreeList* list) {
    Unlink(&list->link);
    ReleaseAllBlocks(list);
    if (!(list->flags & RwFreeListFlagCallerRecord))
        GiveBackRecord(list);
    return 1;
}

void* RwFreeListAlloc(RwFreeList* list, uint32_t hint) {
    for (RwLLLink* link = list->blockList.link.next; link != &list->blockList.link; link = link->next) {
        if (void* entry = TakeFromBlock(list, BlockOf(link)))
            return entry;
    }
    Block* block = AddBlock(list, hint);
    if (!block)
        return nullptr;
    // The block is new, so entry 0 is taken without a search.
    Bitmap(block)[0] = 0x80;
    return Entry(list, block, 0);
}

RwFreeList* RwFreeListFree(RwFreeList* list, void* entry) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(entry);
    for (RwLLLink* link = list->blockList.link.next; link != &list->blockList.link; link = link->next) {
        Block* block = BlockOf(link);
        const uintptr_t start = EntriesStart(list, block);
        if (address < start || address >= start + uintptr_t(list->entriesPerBlock) * list->entrySize)
            continue;
        // With entries of 32 bytes, an address 64 bytes past the start is entry 2, whose mask in
        // byte 0 is 0x20.
        const uint32_t index = uint32_t((address - start) / list->entrySize);
        Bitmap(block)[index / 8] &= uint8_t(~(0x80 >> (index % 8)));
        // The block may be gone after this, so the walk must end here and not follow its link.
        if ((list->flags & RwFreeListFlagReleaseEmptyBlocks) && BitmapEmpty(list, block))
            ReleaseBlock(block);
        return list;
    }
    return nullptr;
}

RwFreeList* RwFreeListForAllUsed(RwFreeList* list, RwFreeListCallback callback, void* data) {
    RwLLLink* link = list->blockList.link.next;
    while (link != &list->blockList.link) {
        Block* block = BlockOf(link);
        // Noted first: the callbacks may release this block.
        link = link->next;
        auto* scratch = static_cast<uint8_t*>(RwMalloc(list->bitmapSize, RwHintLifetimeFunction));
        if (!scratch)
            return nullptr;
        // The copy fixes which entries of this block are visited before its first callback runs.
        // The start address is taken early for the same reason: neither may be read from a block
        // that a callback has released.
        std::memcpy(scratch, Bitmap(block), list->bitmapSize);
        const uintptr_t start = EntriesStart(list, block);
        for (uint32_t index = 0; index < list->entriesPerBlock; ++index) {
            if (scratch[index / 8] & (0x80 >> (index % 8)))
                callback(reinterpret_cast<void*>(start + uintptr_t(index) * list->entrySize), data);
        }
        RwFree(scratch);
    }
    return list;
}

// Lists made here release a block when its last entry comes back, so the empty blocks found are
// preallocated ones from which nothing was taken.
int32_t RwFreeListPurge(RwFreeList* list) {
    int32_t released = 0;
    RwLLLink* link = list->blockList.link.next;
    while (link != &list->blockList.link) {
        Block* block = BlockOf(link);
        link = link->next;
        if (BitmapEmpty(list, block)) {
            ReleaseBlock(block);
            ++released;
        }
    }
    return released;
}

int32_t RwFreeListPurgeAllFreeLists() {
    int32_t released = 0;
    for (RwLLLink* link = g_freeLists.link.next; link != &g_freeLists.link; link = link->next)
        released += RwFreeListPurge(RW_LINK_OWNER(link, RwFreeList, link));
    return released;
}

void RwFreeListModuleOpen() {
    RwLinkListInitialize(&g_freeLists);
    g_recordPool = RwFreeListCreateAndPreallocate(sizeof(RwFreeList), RecordsPerBlock, 4, 0,
                                                  &g_recordPoolRecord, RwHintLifetimeEngine);
    // The pool of records is no list of the engine's: purges and the final
    // sweep leave it alone.
    Unlink(&g_recordPool->link);
}

void RwFreeListModuleClose() {
    // RwFreeListDestroy unlinks the list it is given, so the first one changes each time until
    // none is left. Their records go back through the engine instance, which must still exist.
    while (!RwLinkListEmpty(&g_freeLists))
        RwFreeListDestroy(RW_LINK_OWNER(g_freeLists.link.next, RwFreeList, link));
    if (g_recordPool) {
        RwFreeList* pool = g_recordPool;
        // Cleared before the pool goes, so that no later record is sought in it. Its record is
        // static and marked as the caller's, so it is not given back.
        g_recordPool = nullptr;
        RwFreeListDestroy(pool);
    }
}

// Only lists created afterwards are affected; blocks that are already there stay.
void RwFreeListSetPooling(bool pooled) {
    g_pooled = pooled;
}

bool RwFreeListIsPooled() {
    return g_pooled;
}

// The list serves only for its entry size here; no block or bitmap is touched.
void* RwFreeListDirectAlloc(RwFreeList* list, uint32_t hint) {
    return RwMalloc(list->entrySize, hint);
}

RwFreeList* RwFreeListDirectFree(RwFreeList* list, void* entry) {
    RwFree(entry);
    return list;
}
