/*
 * Runs the engine without a graphics device, on a driver stub that answers yes to every request,
 * and counts its use of memory. The engine is given thin wrappers over the C heap that add to one
 * shared counter. That counter is never reset, so a caller measures a stretch of work by the
 * difference of two readings.
 */
#include "BenchEngine.h"

#include <cstdlib>

namespace RenderBench {

namespace {

int64_t g_allocations = 0;

void* Allocate(size_t size, uint32_t) {
    ++g_allocations;
    return std::malloc(size);
}

void Free(void* block) {
    std::free(block);
}

void* Reallocate(void* block, size_t size, uint32_t) {
    ++g_allocations;
    return std::realloc(block, size);
}

void* AllocateZeroed(size_t count, size_t size) {
    ++g_allocations;
    return std::calloc(count, size);
}

constexpr RwMemoryFunctions Counting = {Allocate, Free, Reallocate, AllocateZeroed};

RwBool AcceptAll(int32_t, void*, void*, int32_t) {
    return 1;
}

}  // namespace

int64_t EngineAllocations() {
    return g_allocations;
}

StartedEngine::StartedEngine(uint32_t arenaSize) {
    // Only the address is used: it serves as a window handle that is not null.
    static int window = 0;
    const RwEngineOpenParams params = {&window};
    RwEngineSetDriver(AcceptAll, nullptr);
    m_started = RwEngineInit(&Counting, 0, arenaSize) && RwEngineOpen(&params) && RwEngineStart();
}

// The state is read again after the stop, so a started engine is stopped and then closed, while
// one that was only opened is just closed.
StartedEngine::~StartedEngine() {
    if (g_rwEngineInstance && g_rwEngineInstance->state == RwEngineStateStarted)
        RwEngineStop();
    if (g_rwEngineInstance && g_rwEngineInstance->state == RwEngineStateOpened)
        RwEngineClose();
    RwEngineTerm();
}

}  // namespace RenderBench
