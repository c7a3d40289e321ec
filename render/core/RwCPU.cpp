#include "render/core/RwCPU.h"

#include <cpuid.h>
#include <x86intrin.h>

namespace {

constexpr uint64_t IdFlag = 0x200000;
constexpr uint32_t ExtendedLeaves = 0x80000000u;

RwCPUIDResult ProcessorCPUID(uint32_t leaf) {
    RwCPUIDResult result{};
    __cpuid(leaf, result.eax, result.ebx, result.ecx, result.edx);
    return result;
}

RwCPUIDFunction g_cpuid = ProcessorCPUID;

// The features the driver read when it opened; asked for per skinned atomic
// each frame, so CPUID is not issued again.
struct SCachedFeatures {
    RwCPUFeatures features{};
    bool read = false;
};
SCachedFeatures g_cached;

// Toggles the ID bit of the flags register and reads it back; the previous
// flags are restored either way.
bool HasCPUID() {
    const uint64_t before = __readeflags();
    __writeeflags(before ^ IdFlag);
    const uint64_t after = __readeflags();
    __writeeflags(before);
    return ((before ^ after) & IdFlag) != 0;
}

uint32_t Leaf1Edx() {
    return HasCPUID() ? g_cpuid(1).edx : 0;
}

bool Has3DNow() {
    if (!HasCPUID() || g_cpuid(ExtendedLeaves).eax <= ExtendedLeaves)
        return false;
    return (g_cpuid(ExtendedLeaves + 1).edx & (1u << 31)) != 0;
}

const RwCPUFeatures& CachedFeatures() {
    if (!g_cached.read)
        RwCPUReadFeatures();
    return g_cached.features;
}

}  // namespace

void RwCPUSetCPUIDFunction(RwCPUIDFunction function) {
    g_cpuid = function ? function : ProcessorCPUID;
    g_cached.read = false;
}

bool RwCPUHasMMX() {
    return CachedFeatures().mmx;
}

bool RwCPUHasSSE() {
    return CachedFeatures().sse;
}

bool RwCPUHasSSE2() {
    return CachedFeatures().sse2;
}

bool RwCPUHas3DNow() {
    return CachedFeatures().has3DNow;
}

RwCPUFeatures RwCPUReadFeatures() {
    const uint32_t edx = Leaf1Edx();
    g_cached.features = {(edx & (1u << 23)) != 0, (edx & ((1u << 25) | (1u << 26))) != 0, (edx & (1u << 26)) != 0,
                         Has3DNow()};
    g_cached.read = true;
    return g_cached.features;
}
