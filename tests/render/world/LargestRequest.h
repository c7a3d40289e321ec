/*
 * Measures how large a block some code asks for, by replacing three entries of the engine's memory
 * table with lambdas that note the size and forward to the saved table. The lambdas capture
 * nothing, so they reach that table and the maximum through static members; hence only one object
 * may live at a time.
 */
#pragma once

#include "render/core/RwEngineAccessors.h"
#include "render/core/RwMemory.h"

#include <cstddef>
#include <cstdint>

namespace WorldTest {

// While it lives, notes the largest block asked of the running engine's
// memory functions (allocations, zeroed ones and reallocations), then puts
// them back.
class LargestRequest {
public:
    LargestRequest() : m_saved(*RwEngineMemoryFunctions()) {
        s_saved = &m_saved;
        s_largest = 0;
        RwEngineMemoryFunctions()->allocate = [](size_t size, uint32_t hint) {
            Note(size);
            return s_saved->allocate(size, hint);
        };
        RwEngineMemoryFunctions()->reallocate = [](void* block, size_t size, uint32_t hint) {
            Note(size);
            return s_saved->reallocate(block, size, hint);
        };
        RwEngineMemoryFunctions()->allocateZeroed = [](size_t count, size_t size) {
            // Ten items of 8 bytes count as one request of 80.
            Note(count * size);
            return s_saved->allocateZeroed(count, size);
        };
    }
    ~LargestRequest() { *RwEngineMemoryFunctions() = m_saved; }
    LargestRequest(const LargestRequest&) = delete;
    LargestRequest& operator=(const LargestRequest&) = delete;

    // Stays readable after the object is gone, until the next one resets it.
    static size_t Largest() { return s_largest; }

private:
    static void Note(size_t size) { s_largest = size > s_largest ? size : s_largest; }

    RwMemoryFunctions m_saved;
    static inline const RwMemoryFunctions* s_saved = nullptr;
    static inline size_t s_largest = 0;
};

}  // namespace WorldTest
