#pragma once

#include <cstddef>
#include <cstdint>

// The memory functions the XML reader hands to Expat. Requests of 6 to 12 MB
// (the reading buffer) are served from one 12 MB block kept for the whole run
// while it is free; everything else goes to the ordinary allocator.
namespace QN::XmlMemory {

void* Allocate(size_t size);
// The shared block cannot grow: reallocating it answers null.
void* Reallocate(void* block, size_t size);
void Free(void* block);

// Number of requests served by the ordinary allocator so far (for measurements).
uint64_t OrdinaryAllocationCount();

}  // namespace QN::XmlMemory
