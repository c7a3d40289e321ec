#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// Every C++ allocation of the benchmark binary is counted, so a benchmark can
// report allocations per megabyte of input.
namespace {
uint64_t g_count = 0;
}

uint64_t AllocationCount() {
    return g_count;
}

void* operator new(std::size_t size) {
    ++g_count;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
