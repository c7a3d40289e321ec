#pragma once

#include "render/core/RwMemory.h"

#include <cstdint>
#include <vector>

namespace RenderTest {

// Memory functions over the platform's that count the calls and keep the hints.
struct MemoryCounts {
    int64_t allocations = 0;
    int64_t frees = 0;
    std::vector<uint32_t> hints;
    size_t failSize = 0;  // allocations of this many bytes fail (0: none)
    int64_t attempts = 0;  // allocations asked for, failed ones included
    int64_t failAt = 0;    // the attempt with this count fails (0: none)
};

MemoryCounts& Counts();
// The counting functions; resets the counts.
const RwMemoryFunctions* CountingMemory();

}  // namespace RenderTest
