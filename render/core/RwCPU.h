#pragma once

#include <cstdint>

// Processor features as the CPUID instruction reports them. Each test first
// checks that the processor has CPUID (the ID bit of the flags register can be
// toggled); without it every feature is absent. Tests may answer CPUID
// themselves through RwCPUSetCPUIDFunction.
struct RwCPUIDResult {
    uint32_t eax;
    uint32_t ebx;
    uint32_t ecx;
    uint32_t edx;
};

using RwCPUIDFunction = RwCPUIDResult (*)(uint32_t leaf);

// Null restores the processor's own CPUID.
void RwCPUSetCPUIDFunction(RwCPUIDFunction function);

bool RwCPUHasMMX();
// Also true when only SSE2 is reported.
bool RwCPUHasSSE();
bool RwCPUHasSSE2();
bool RwCPUHas3DNow();

// The four features read at once.
struct RwCPUFeatures {
    bool mmx;
    bool sse;
    bool sse2;
    bool has3DNow;
};
RwCPUFeatures RwCPUReadFeatures();
