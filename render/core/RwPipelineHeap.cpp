/*
 * Hands out 32-byte aligned pieces, first fit, and takes them back. The pieces of a block tile it
 * without gaps and are chained in address order, so a merge has to look at the two neighbours and
 * nothing else. Free pieces of all blocks share one unordered table, and a free piece stores its
 * position there, which makes unlisting constant time. An allocation unlists a piece and splits
 * off its tail; a free joins neighbours and lists the result. Code that moves a table entry must
 * keep freeIndex in step.
 */
#include "render/core/RwPipelineHeap.h"

#include "render/core/RwCoreModules.h"
#include "render/core/RwMemory.h"

#include <cstdint>

namespace {

constexpr uint32_t kHeader = 32;
constexpr uint32_t kBlockAlign = 128;
constexpr uint32_t kMinBlock = 128;
constexpr uint32_t kMinFirstBlock = 1024;
constexpr uint32_t kTableStep = 32;
constexpr uint32_t kHint = RwHintLifetimeEngine | RwPluginIdPipelines;

struct Block;

// A piece's 32-byte header; the piece's bytes follow it.
struct alignas(32) Piece {
    Piece* prev;  // neighbour at the lower address in the same block, or null
    Piece* next;
    uint32_t size;      // bytes after the header
    int32_t freeIndex;  // position in the free table, -1 while in use
};
static_assert(sizeof(Piece) == kHeader);

struct Block {
    Block* next;
    // The address RwMalloc returned, kept because base is moved up to the alignment and RwFree
    // needs the original.
    void* raw;
    char* base;
    uint32_t size;
};

uint32_t RoundUp(uint32_t value, uint32_t step) {
    return (value + step - 1) / step * step;
}

}  // namespace

struct RwPipelineHeap {
    Block* blocks;
    // Size of the first block, and the least size of blocks added later.
    uint32_t firstSize;
    Piece** freeTable;
    uint32_t freeCount;
    uint32_t freeCapacity;
    bool used;
};

namespace {

bool AddFree(RwPipelineHeap* heap, Piece* piece) {
    if (heap->freeCount == heap->freeCapacity) {
        const uint32_t capacity = heap->freeCapacity + kTableStep;
        auto* table = static_cast<Piece**>(RwRealloc(heap->freeTable, capacity * sizeof(Piece*), kHint));
        if (!table)
            return false;
        heap->freeTable = table;
        heap->freeCapacity = capacity;
    }
    piece->freeIndex = int32_t(heap->freeCount);
    heap->freeTable[heap->freeCount++] = piece;
    return true;
}

// Fills the gap with the last entry, so table order is not kept. When the piece is itself the last
// entry, the write of -1 has to come last, or the piece would still look free.
void RemoveFree(RwPipelineHeap* heap, Piece* piece) {
    Piece* last = heap->freeTable[--heap->freeCount];
    heap->freeTable[piece->freeIndex] = last;
    last->freeIndex = piece->freeIndex;
    piece->freeIndex = -1;
}

Piece* FirstPiece(Block* block) {
    auto* piece = reinterpret_cast<Piece*>(block->base);
    *piece = Piece{nullptr, nullptr, block->size - kHeader, -1};
    return piece;
}

// A new block of at least `size` bytes, its one piece listed as free.
Block* AddBlock(RwPipelineHeap* heap, uint32_t size) {
    size = RoundUp(size < kMinBlock ? kMinBlock : size, kHeader);
    auto* block = static_cast<Block*>(RwMalloc(sizeof(Block), kHint));
    void* raw = block ? RwMalloc(size + kBlockAlign, kHint) : nullptr;
    if (!raw) {
        RwFree(block);
        return nullptr;
    }
    // The 128 spare bytes make room for this shift: a raw address of 0x1010 gives 0x1080.
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + kBlockAlign - 1) & ~uintptr_t(kBlockAlign - 1);
    *block = Block{heap->blocks, raw, reinterpret_cast<char*>(aligned), size};
    if (!AddFree(heap, FirstPiece(block))) {
        RwFree(raw);
        RwFree(block);
        return nullptr;
    }
    heap->blocks = block;
    return block;
}

bool Owns(const RwPipelineHeap* heap, const void* data) {
    const char* p = static_cast<const char*>(data);
    for (const Block* block = heap->blocks; block; block = block->next) {
        if (p >= block->base + kHeader && p < block->base + block->size)
            return (reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(block->base)) % kHeader == 0;
    }
    return false;
}

// Cuts the tail beyond `size` bytes off into a free piece when it can hold one.
void Split(RwPipelineHeap* heap, Piece* piece, uint32_t size) {
    // The tail has to hold its own header and at least 32 bytes. A request of 100 rounds to 128;
    // cut from a 992-byte piece, it leaves a free one of 992 - 128 - 32 = 832 bytes.
    if (piece->size < size + 2 * kHeader)
        return;
    auto* rest = reinterpret_cast<Piece*>(reinterpret_cast<char*>(piece) + kHeader + size);
    *rest = Piece{piece, piece->next, piece->size - size - kHeader, -1};
    if (piece->next)
        piece->next->prev = rest;
    piece->next = rest;
    piece->size = size;
    if (!AddFree(heap, rest)) {
        // No room in the table: keep the tail inside the piece.
        piece->next = rest->next;
        if (rest->next)
            rest->next->prev = piece;
        piece->size += kHeader + rest->size;
    }
}

// Joins `piece` with the free piece after it.
void Absorb(RwPipelineHeap* heap, Piece* piece) {
    // The next piece must be free. Its header becomes plain bytes of the joined piece, which keeps
    // its address and so stays listed if it was.
    Piece* next = piece->next;
    RemoveFree(heap, next);
    piece->size += kHeader + next->size;
    piece->next = next->next;
    if (next->next)
        next->next->prev = piece;
}

}  // namespace

RwPipelineHeap* RwPipelineHeapCreate(uint32_t size) {
    auto* heap = static_cast<RwPipelineHeap*>(RwMalloc(sizeof(RwPipelineHeap), kHint));
    if (!heap)
        return nullptr;
    *heap = RwPipelineHeap{nullptr, size < kMinFirstBlock ? kMinFirstBlock : size, nullptr, 0, 0, false};
    if (!AddBlock(heap, heap->firstSize)) {
        RwPipelineHeapDestroy(heap);
        return nullptr;
    }
    return heap;
}

void RwPipelineHeapDestroy(RwPipelineHeap* heap) {
    if (!heap)
        return;
    while (Block* block = heap->blocks) {
        heap->blocks = block->next;
        RwFree(block->raw);
        RwFree(block);
    }
    RwFree(heap->freeTable);
    RwFree(heap);
}

void* RwPipelineHeapAlloc(RwPipelineHeap* heap, uint32_t size) {
    // The margin of 512 bytes keeps the rounding, header and alignment additions further on from
    // wrapping past 32 bits.
    if (!heap || size > UINT32_MAX - 4 * kBlockAlign)
        return nullptr;
    size = RoundUp(size == 0 ? 1 : size, kHeader);
    Piece* found = nullptr;
    for (uint32_t i = 0; i < heap->freeCount && !found; ++i) {
        if (heap->freeTable[i]->size >= size)
            found = heap->freeTable[i];
    }
    if (!found) {
        // The header counts towards the block size, so the request grows by it before the
        // comparison.
        const uint32_t blockSize = size + kHeader > heap->firstSize ? size + kHeader : heap->firstSize;
        if (!AddBlock(heap, blockSize))
            return nullptr;
        // AddBlock appends its piece, so it is the last entry, and its size covers the request.
        found = heap->freeTable[heap->freeCount - 1];
    }
    RemoveFree(heap, found);
    Split(heap, found, size);
    heap->used = true;
    return reinterpret_cast<char*>(found) + kHeader;
}

void RwPipelineHeapFree(RwPipelineHeap* heap, void* data) {
    if (!heap || !data || !Owns(heap, data))
        return;
    auto* piece = reinterpret_cast<Piece*>(static_cast<char*>(data) - kHeader);
    // A piece whose header already says free is left alone, so it cannot be listed twice.
    if (piece->freeIndex >= 0)
        return;
    // The following piece is joined first: the result still counts as in use and can then go to
    // the piece before it in one step.
    if (piece->next && piece->next->freeIndex >= 0)
        Absorb(heap, piece);
    if (piece->prev && piece->prev->freeIndex >= 0) {
        Piece* prev = piece->prev;
        // The absorbed piece is in use: list it first so Absorb can unlist it.
        if (AddFree(heap, piece))
            Absorb(heap, prev);
        return;
    }
    AddFree(heap, piece);
}

void RwPipelineHeapReset(RwPipelineHeap* heap) {
    if (!heap)
        return;
    // The table is emptied first because the old piece headers are simply abandoned; pointers
    // handed out before the reset are dead from here on.
    heap->freeCount = 0;
    for (Block* block = heap->blocks; block; block = block->next)
        AddFree(heap, FirstPiece(block));
    heap->used = false;
}

bool RwPipelineHeapUsed(const RwPipelineHeap* heap) {
    return heap && heap->used;
}

uint32_t RwPipelineHeapFreePieceCount(const RwPipelineHeap* heap) {
    return heap ? heap->freeCount : 0;
}

uint32_t RwPipelineHeapBlockCount(const RwPipelineHeap* heap) {
    uint32_t count = 0;
    for (const Block* block = heap ? heap->blocks : nullptr; block; block = block->next)
        ++count;
    return count;
}
