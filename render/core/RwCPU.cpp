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

}  // namespace

void RwCPUSetCPUIDFunction(RwCPUIDFunction function) {
    g_cpuid = function ? function : ProcessorCPUID;
}

bool RwCPUHasMMX() {
    return (Leaf1Edx() & (1u << 23)) != 0;
}

bool RwCPUHasSSE() {
    return (Leaf1Edx() & ((1u << 25) | (1u << 26))) != 0;
}

bool RwCPUHasSSE2() {
    return (Leaf1Edx() & (1u << 26)) != 0;
}

bool RwCPUHas3DNow() {
    if (!HasCPUID() || g_cpuid(ExtendedLeaves).eax <= ExtendedLeaves)
        return false;
    return (g_cpuid(ExtendedLeaves + 1).edx & (1u << 31)) != 0;
}

RwCPUFeatures RwCPUReadFeatures() {
    return {RwCPUHasMMX(), RwCPUHasSSE(), RwCPUHasSSE2(), RwCPUHas3DNow()};
}
