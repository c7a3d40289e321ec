/*
 * Hands out memory, reusing one large block for requests in a fixed size range and sending others
 * to malloc. The state is unlocked, so calls must not overlap between threads.
 */
#include "core/XmlMemory.h"

#include <cstdlib>

namespace QN::XmlMemory {

namespace {

constexpr size_t SharedMin = 0x600000;
constexpr size_t SharedSize = 0xC00000;

struct SharedBlock {
    void* block = nullptr;
    bool inUse = false;
    uint64_t ordinaryCount = 0;

    ~SharedBlock() { std::free(block); }
};

SharedBlock& Shared() {
    static SharedBlock shared;
    return shared;
}

}  // namespace

void* Allocate(size_t size) {
    SharedBlock& s = Shared();
    if (size >= SharedMin && size <= SharedSize && !s.inUse) {
        // The block is made on first need and at full size, so it fits any later request in the
        // range.
        if (!s.block)
            s.block = std::malloc(SharedSize);
        if (s.block) {
            s.inUse = true;
            return s.block;
        }
    }
    ++s.ordinaryCount;
    return std::malloc(size);
}

void* Reallocate(void* block, size_t size) {
    SharedBlock& s = Shared();
    // Null here leaves the block valid and still in use, just as a failed realloc does.
    if (block && block == s.block)
        return nullptr;
    ++s.ordinaryCount;
    return std::realloc(block, size);
}

void Free(void* block) {
    SharedBlock& s = Shared();
    if (block && block == s.block) {
        // The block is only marked free, ready for the next large request.
        s.inUse = false;
        return;
    }
    std::free(block);
}

uint64_t OrdinaryAllocationCount() {
    return Shared().ordinaryCount;
}

}  // namespace QN::XmlMemory
