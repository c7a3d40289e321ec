/*
 * Wraps malloc, free, realloc and calloc in functions that count calls and can make a chosen
 * allocation fail. The counts are shared by the whole program, and CountingMemory() resets them,
 * so set a failure after calling it.
 */
#include "CountingMemory.h"

#include <cstdlib>

namespace RenderTest {

namespace {

MemoryCounts g_counts;

void* Allocate(size_t size, uint32_t hint) {
    ++g_counts.attempts;
    g_counts.hints.push_back(hint);
    // Attempts are counted first, so failAt = 1 fails the first one. A failed attempt leaves its
    // hint but no allocation.
    if (size == g_counts.failSize || g_counts.attempts == g_counts.failAt)
        return nullptr;
    ++g_counts.allocations;
    return std::malloc(size);
}

void Free(void* block) {
    // Freeing null is not counted, which keeps frees comparable with allocations.
    if (block)
        ++g_counts.frees;
    std::free(block);
}

void* Reallocate(void* block, size_t size, uint32_t hint) {
    if (!block)
        return Allocate(size, hint);
    g_counts.hints.push_back(hint);
    return std::realloc(block, size);
}

void* AllocateZeroed(size_t count, size_t size) {
    ++g_counts.allocations;
    return std::calloc(count, size);
}

constexpr RwMemoryFunctions Functions = {Allocate, Free, Reallocate, AllocateZeroed};

}  // namespace

MemoryCounts& Counts() {
    return g_counts;
}

const RwMemoryFunctions* CountingMemory() {
    g_counts = MemoryCounts{};
    return &Functions;
}

}  // namespace RenderTest
