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

// Null restores the processor's own CPUID. The features are read again on
// the next question.
void RwCPUSetCPUIDFunction(RwCPUIDFunction function);

// The features as last read (read once on the first question).
bool RwCPUHasMMX();
// Also true when only SSE2 is reported.
bool RwCPUHasSSE();
bool RwCPUHasSSE2();
bool RwCPUHas3DNow();

// Reads the four features from CPUID and keeps them for the questions
// above; the driver does so when it opens.
struct RwCPUFeatures {
    bool mmx;
    bool sse;
    bool sse2;
    bool has3DNow;
};
RwCPUFeatures RwCPUReadFeatures();
