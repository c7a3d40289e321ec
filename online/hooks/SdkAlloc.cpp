/*
 * Forwards to the C heap, so blocks obtained here must go back through SdkFree or SdkRealloc.
 */
#include "online/hooks/SdkAlloc.h"

#include <cstdlib>

namespace ENetworkVexlink {

void* SdkAlloc(std::size_t size) {
    return std::malloc(size);
}

void* SdkRealloc(void* block, std::size_t size) {
    return std::realloc(block, size);
}

void SdkFree(void* block) {
    std::free(block);
}

}  // namespace ENetworkVexlink
