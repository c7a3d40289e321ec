/*
 * Manages one fixed stretch of memory as a doubly linked list of blocks in address order.
 * Allocation marks a free block as used and may split it; release clears the mark and merges free
 * neighbours, so two free blocks never stay side by side. lowestFree is where each search starts,
 * and no free block may lie before it.
 */
#include "render/core/RwArenaHeap.h"

namespace {

constexpr uintptr_t Granule = 32;
// More than this many spare bytes are split off into a block of their own.
constexpr uint32_t SplitSlack = 64;

uintptr_t RoundUp(uintptr_t value) {
    return (value + Granule - 1) / Granule * Granule;
}

bool IsFree(const RwArenaBlock* block) {
    return block && !(block->flags & RwArenaBlockInUse);
}

char* Payload(RwArenaBlock* block) {
    return reinterpret_cast<char*>(block + 1);
}

RwArenaBlock* NextFree(RwArenaBlock* block) {
    while (block && !IsFree(block))
        block = block->next;
    return block;
}

// Puts a header right after the first `wanted` payload bytes of `block`.
void Split(RwArenaBlock* block, uint32_t wanted) {
    auto* rest = reinterpret_cast<RwArenaBlock*>(Payload(block) + wanted);
    RwArenaBlock* after = block->next;
    rest->heap = block->heap;
    rest->flags = 0;
    rest->prev = block;
    if (IsFree(after)) {
        // The remainder takes the free block after it in.
        rest->size = block->size - wanted + after->size;
        rest->next = after->next;
    } else {
        // The new header is paid for out of the leftover: 256 bytes split at 64 leave 256 - 64 -
        // 32 = 160.
        rest->size = block->size - wanted - uint32_t(sizeof(RwArenaBlock));
        rest->next = after;
    }
    if (rest->next)
        rest->next->prev = rest;
    block->next = rest;
    block->size = wanted;
}

// Joins `block` with the block after it.
void JoinNext(RwArenaBlock* block) {
    RwArenaBlock* next = block->next;
    block->size += next->size + uint32_t(sizeof(RwArenaBlock));
    block->next = next->next;
    if (block->next)
        block->next->prev = block;
}

}  // namespace

RwArenaHeap* RwArenaHeapLayout(void* memory, size_t size) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t header = RoundUp(start + sizeof(RwArenaHeap));
    const uintptr_t end = (start + size) / Granule * Granule;
    // There has to be room for one block header and one granule. For example, 1024 bytes at a
    // multiple of 32 lose 32 to the heap record and 32 to the header, leaving 960.
    if (end < header + sizeof(RwArenaBlock) + Granule)
        return nullptr;
    auto* heap = static_cast<RwArenaHeap*>(memory);
    auto* block = reinterpret_cast<RwArenaBlock*>(header);
    block->heap = heap;
    block->next = nullptr;
    block->prev = nullptr;
    block->size = uint32_t(end - header - sizeof(RwArenaBlock));
    block->flags = 0;
    heap->first = block;
    heap->lowestFree = block;
    return heap;
}

void* RwArenaHeapAlloc(RwArenaHeap* heap, size_t wanted) {
    // Keeps the rounded size within 32 bits; 100 rounds up to 128.
    if (wanted > UINT32_MAX - Granule)
        return nullptr;
    const uint32_t rounded = uint32_t(RoundUp(wanted));
    RwArenaBlock* block = heap->lowestFree;
    while (block && !(IsFree(block) && block->size >= rounded))
        block = block->next;
    if (!block)
        return nullptr;
    // With 96 wanted, a block of 160 is handed out whole, while one of 192 is split and leaves a
    // free block of 64.
    if (block->size > rounded + SplitSlack)
        Split(block, rounded);
    block->flags |= RwArenaBlockInUse;
    // After a split the next block is the free remainder, so the search start moves there.
    if (heap->lowestFree == block)
        heap->lowestFree = NextFree(block->next);
    return Payload(block);
}

void RwArenaHeapFree(void* payload) {
    RwArenaBlock* block = RwArenaHeapBlockOf(payload);
    RwArenaHeap* heap = block->heap;
    block->flags &= ~RwArenaBlockInUse;
    if (!heap->lowestFree || block < heap->lowestFree)
        heap->lowestFree = block;
    if (IsFree(block->prev)) {
        RwArenaBlock* prev = block->prev;
        if (heap->lowestFree == block)
            heap->lowestFree = prev;
        JoinNext(prev);
        block = prev;
    }
    // `block` is the merged block if the one before was free. Releasing 96 bytes between free
    // blocks of 64 and 128 gives 64 + 32 + 96 + 32 + 128 = 352.
    if (IsFree(block->next))
        JoinNext(block);
}

RwArenaBlock* RwArenaHeapBlockOf(void* payload) {
    return static_cast<RwArenaBlock*>(payload) - 1;
}
