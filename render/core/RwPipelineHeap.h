#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

// The scratch heap that pipeline runs hand to their node bodies. Its storage
// is a list of blocks, each a multiple of 32 bytes (at least 128) aligned to
// 128 bytes, carved into pieces behind 32-byte headers. A request that fits
// no free piece adds a block. Freeing a piece merges it with its free
// neighbours; a reset makes every block one free piece again. Memory comes
// from the engine's memory functions; a failed allocation answers null.
// Rendering thread only.
struct RwPipelineHeap;

// A heap whose first block holds `size` bytes (never less than 1024); null without memory.
RwPipelineHeap* RwPipelineHeapCreate(uint32_t size);
void RwPipelineHeapDestroy(RwPipelineHeap* heap);
// `size` bytes aligned to 32, or null.
void* RwPipelineHeapAlloc(RwPipelineHeap* heap, uint32_t size);
// Gives a piece back; null and other heaps' pointers are ignored.
void RwPipelineHeapFree(RwPipelineHeap* heap, void* data);
// Every block becomes one free piece; the heap counts as unused.
void RwPipelineHeapReset(RwPipelineHeap* heap);
// True from the first allocation until the next reset.
bool RwPipelineHeapUsed(const RwPipelineHeap* heap);

// Inspection: free pieces and blocks.
uint32_t RwPipelineHeapFreePieceCount(const RwPipelineHeap* heap);
uint32_t RwPipelineHeapBlockCount(const RwPipelineHeap* heap);
