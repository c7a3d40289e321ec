#pragma once

#include <cstddef>

// The three heap functions the online session hands to its client library
// (online/). The library obtains, grows and returns every block through them
// and never allocates by itself. They run over the runtime library's heap,
// keep no state and are called from the game's one thread only.
namespace ENetworkVexlink {

// A block of at least `size` bytes, or null when the heap is exhausted. Size 0
// answers what malloc answers for it.
void* SdkAlloc(std::size_t size);
// `block` resized (it may move), or null when it cannot grow (the old block
// stays valid then).
void* SdkRealloc(void* block, std::size_t size);
// Returns a block of SdkAlloc or SdkRealloc; null does nothing.
void SdkFree(void* block);

}  // namespace ENetworkVexlink
