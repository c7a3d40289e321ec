#pragma once

#include "render/core/RwTypes.h"

#include <cstddef>
#include <cstdint>

// Free lists: pools of equal entries carved from blocks. A block is one
// allocation holding a link, a bitmap of the entries in use (the most
// significant bit of byte 0 is entry 0) and, from the first aligned address
// after the bitmap, the entries. Taking an entry answers the first free one
// from the first block with room, or adds a block in front; a block whose
// last entry is given back is released at once. Every list is on the
// engine's list of free lists from its creation to its destruction, or until
// RwEngineTerm destroys what is left. Out of memory answers null and raises
// nothing: callers raise it.
struct RwFreeList {
    uint32_t entrySize;        // requested size raised to a multiple of the alignment
    uint32_t entriesPerBlock;
    uint32_t bitmapSize;       // (entries per block + 7) / 8
    uint32_t alignment;        // 4 when 0 was given
    RwLinkList blockList;
    uint32_t flags;
    RwLLLink link;             // in the engine's list of free lists
};

// Flag bits of RwFreeList.
constexpr uint32_t RwFreeListFlagCallerRecord = 1;
constexpr uint32_t RwFreeListFlagReleaseEmptyBlocks = 2;

// The engine instance's pair of free-list functions: modules take and give back
// entries through them, so RwEngineInit flag bit 0 can switch pooling off.
using RwFreeListAllocFunction = void* (*)(RwFreeList* list, uint32_t hint);
using RwFreeListFreeFunction = RwFreeList* (*)(RwFreeList* list, void* entry);

// Creates a list with `blocks` blocks preallocated (none while pooling is off).
// `record` is the caller's own record or null for one from the pool of records.
RwFreeList* RwFreeListCreateAndPreallocate(uint32_t entrySize, uint32_t entriesPerBlock, uint32_t alignment,
                                           uint32_t blocks, RwFreeList* record, uint32_t hint);
// As above with one block preallocated and a pooled record.
RwFreeList* RwFreeListCreate(uint32_t entrySize, uint32_t entriesPerBlock, uint32_t alignment, uint32_t hint);
// Frees every block and, unless it is the caller's, the record.
RwBool RwFreeListDestroy(RwFreeList* list);
// An entry, or null when a new block cannot be allocated.
void* RwFreeListAlloc(RwFreeList* list, uint32_t hint);
// Gives `entry` back; null (nothing changed) when it lies in none of the list's blocks.
RwFreeList* RwFreeListFree(RwFreeList* list, void* entry);
// Calls `callback` for every entry in use, block by block in index order. The
// callback may give entries back. Null when the scratch copy cannot be made.
using RwFreeListCallback = void (*)(void* entry, void* data);
RwFreeList* RwFreeListForAllUsed(RwFreeList* list, RwFreeListCallback callback, void* data);
// Releases the list's empty blocks; answers the number released.
int32_t RwFreeListPurge(RwFreeList* list);
// Purges every list on the engine's list; answers the number of blocks released.
int32_t RwFreeListPurgeAllFreeLists();

// The free-list module, opened by RwEngineSetMemoryFunctions and closed by
// RwEngineTerm (which destroys every list still alive).
void RwFreeListModuleOpen();
void RwFreeListModuleClose();
// Switches pooling on or off (RwEngineInit flag bit 0): off, lists preallocate
// nothing and the instance's functions allocate and free each entry.
void RwFreeListSetPooling(bool pooled);
bool RwFreeListIsPooled();
// The instance functions of either mode.
void* RwFreeListDirectAlloc(RwFreeList* list, uint32_t hint);
RwFreeList* RwFreeListDirectFree(RwFreeList* list, void* entry);
