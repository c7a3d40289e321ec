#pragma once

#include <cstddef>
#include <cstdint>

// The first-fit heap inside the resource arena's memory. A heap record sits
// at the start of the memory; blocks follow from the first multiple of 32
// after it, each a 32-byte header and a payload whose size is a multiple of
// 32. Allocating takes the first free block with room from the lowest free one
// and splits it when more than 64 bytes would be left over; releasing joins
// the block with free neighbours on both sides.
struct RwArenaHeap;

struct RwArenaBlock {
    RwArenaHeap* heap;
    RwArenaBlock* next;
    RwArenaBlock* prev;
    uint32_t size;   // payload bytes
    uint32_t flags;  // bit 0: in use
};
static_assert(sizeof(RwArenaBlock) == 32, "an arena block header is 32 bytes");

struct RwArenaHeap {
    RwArenaBlock* first;
    RwArenaBlock* lowestFree;  // null when no block is free
};

constexpr uint32_t RwArenaBlockInUse = 1;

// Lays out a heap over `size` bytes at `memory`; null when less than 32
// payload bytes fit.
RwArenaHeap* RwArenaHeapLayout(void* memory, size_t size);
// A payload of at least `wanted` bytes, or null when no free block has room.
void* RwArenaHeapAlloc(RwArenaHeap* heap, size_t wanted);
// Releases a payload that RwArenaHeapAlloc answered.
void RwArenaHeapFree(void* payload);
// The header in front of a payload.
RwArenaBlock* RwArenaHeapBlockOf(void* payload);
