/*
 * Routes the engine's allocations through the four function pointers stored in the current engine
 * instance, with the C runtime's heap as the default set.
 */
#include "render/core/RwMemory.h"

#include "render/core/RwEngine.h"
#include "render/core/RwFreeList.h"

#include <cstdlib>

namespace {

// The platform's functions; they ignore the hint.
void* PlatformAllocate(size_t size, uint32_t) {
    return std::malloc(size);
}

void PlatformFree(void* block) {
    std::free(block);
}

void* PlatformReallocate(void* block, size_t size, uint32_t) {
    return std::realloc(block, size);
}

void* PlatformAllocateZeroed(size_t count, size_t size) {
    return std::calloc(count, size);
}

constexpr RwMemoryFunctions PlatformFunctions = {PlatformAllocate, PlatformFree, PlatformReallocate,
                                                 PlatformAllocateZeroed};

}  // namespace

RwBool RwEngineSetMemoryFunctions(const RwMemoryFunctions* functions) {
    RwFreeListModuleOpen();
    // The set is copied, so the caller's structure need not outlive the call. Blocks must be
    // released by the set that allocated them, so swapping sets while blocks are alive is not
    // possible in general.
    g_rwEngineInstance->memoryFunctions = functions ? *functions : PlatformFunctions;
    return 1;
}

// Needs an engine instance whose functions are already installed, as do the three below.
void* RwMalloc(size_t size, uint32_t hint) {
    return g_rwEngineInstance->memoryFunctions.allocate(size, hint);
}

void RwFree(void* block) {
    g_rwEngineInstance->memoryFunctions.free(block);
}

void* RwRealloc(void* block, size_t size, uint32_t hint) {
    return g_rwEngineInstance->memoryFunctions.reallocate(block, size, hint);
}

void* RwCalloc(size_t count, size_t size) {
    return g_rwEngineInstance->memoryFunctions.allocateZeroed(count, size);
}
