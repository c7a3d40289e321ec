#pragma once

#include "render/core/RwMemory.h"

#include <cstdint>

namespace RenderBench {

// Engine memory functions over malloc that count each allocation and reallocation.
const RwMemoryFunctions* CountingMemory();
uint64_t EngineAllocations();

}  // namespace RenderBench
