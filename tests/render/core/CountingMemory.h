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
};

MemoryCounts& Counts();
// The counting functions; resets the counts.
const RwMemoryFunctions* CountingMemory();

}  // namespace RenderTest
