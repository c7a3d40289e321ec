/*
 * Gives tests an engine over a stub driver and an allocator that can be told to fail. The
 * constructor shuts down any engine still running before it resets the counters and sets the
 * driver. Start then initialises, attaches, opens and starts, giving up at the first step that
 * fails.
 */
#include "TestEngine.h"

#include "render/core/RwError.h"
#include "tests/render/EngineShutDown.h"

#include <cstdlib>

namespace WorldTest {

namespace {

MemoryFaults g_faults;

// Failed attempts count too, and the test is for equality, so one attempt fails and later ones
// succeed until the counter is reset.
bool Fails() {
    ++g_faults.attempts;
    return g_faults.failAt != 0 && g_faults.attempts == g_faults.failAt;
}

void* Allocate(size_t size, uint32_t) {
    return Fails() ? nullptr : std::malloc(size);
}

void Free(void* block) {
    std::free(block);
}

void* Reallocate(void* block, size_t size, uint32_t) {
    return Fails() ? nullptr : std::realloc(block, size);
}

void* AllocateZeroed(size_t count, size_t size) {
    return Fails() ? nullptr : std::calloc(count, size);
}

const RwMemoryFunctions g_memory = {Allocate, Free, Reallocate, AllocateZeroed};

RwBool System(int32_t request, void* out, void*, int32_t) {
    switch (request) {
    case RwRequestDeviceBlock: {
        auto* device = static_cast<RwDevice*>(out);
        *device = RwDevice{};
        device->gammaCorrection = 1.0f;
        device->system = System;
        device->zBufferFar = 1.0f;
        return 1;
    }
    case RwRequestStandardFunctions:
    case RwRequestOpen:
    case RwRequestClose:
    case RwRequestStart:
    case RwRequestStop:
    case RwRequestFinishStart:
        return 1;
    default:
        return 0;
    }
}

}  // namespace

MemoryFaults& Faults() {
    return g_faults;
}

TestEngine::TestEngine() {
    QNTest::ShutDownEngine();
    g_faults = MemoryFaults{};
    RwEngineSetDriver(System, nullptr);
}

TestEngine::~TestEngine() {
    // Faults go off first, so an allocation made during shutdown cannot fail.
    g_faults.failAt = 0;
    QNTest::ShutDownEngine();
}

bool TestEngine::Start(RwBool (*attach)()) {
    static int window = 0;
    const RwEngineOpenParams params = {&window};
    if (!RwEngineInit(&g_memory, 0, arenaSize))
        return false;
    // Plugins have to register between init and open, before the engine fixes its object sizes.
    if (attach && !attach())
        return false;
    return RwEngineOpen(&params) && RwEngineStart();
}

PendingError TakeError() {
    RwError error;
    RwErrorGet(&error);
    return {error.pluginID, error.errorCode};
}

}  // namespace WorldTest
