/*
 * Backs the engine's memory functions with the C heap and adds one to a shared count for each
 * allocating call. Frees are not counted and nothing resets the count, so callers compare two
 * readings.
 */
#include "CountingEngineMemory.h"

#include <cstdlib>

namespace RenderBench {

namespace {

uint64_t g_allocations = 0;

void* Allocate(size_t size, uint32_t) {
    ++g_allocations;
    return std::malloc(size);
}

void* Reallocate(void* block, size_t size, uint32_t) {
    ++g_allocations;
    return std::realloc(block, size);
}

void* AllocateZeroed(size_t count, size_t size) {
    ++g_allocations;
    return std::calloc(count, size);
}

const RwMemoryFunctions g_memory = {Allocate, std::free, Reallocate, AllocateZeroed};

}  // namespace

const RwMemoryFunctions* CountingMemory() {
    return &g_memory;
}

uint64_t EngineAllocations() {
    return g_allocations;
}

}  // namespace RenderBench
