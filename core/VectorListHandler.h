/*
 * Provides one constant table of functions per element type, through which untyped code can append
 * to a vector, walk it and count its elements. A walk creates an iterator, advances it before each
 * access and finally deletes it through the table.
 */
#pragma once

#include "core/FieldTable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QN {

// The list handler of a std::vector<T> member: elements are appended default
// made, and walked in order.
template <class T>
const CFieldListHandler* GetVectorListHandler() {
    using Vector = std::vector<T>;
    // The position is an index, so it survives the vector moving its elements when it grows.
    struct Iterator {
        Vector* container;
        size_t position;
        bool started;
    };
    // The address the append function answers is valid only until the vector next reallocates.
    static constexpr CFieldListHandler handler = {
        [](void* container) -> void* { return &static_cast<Vector*>(container)->emplace_back(); },
        nullptr,
        [](void* container) -> void* { return new Iterator{static_cast<Vector*>(container), 0, false}; },
        [](void* iterator) {
            auto& it = *static_cast<Iterator*>(iterator);
            // The first advance only marks the start, so element 0 is not skipped.
            if (!it.started)
                it.started = true;
            else if (it.position < it.container->size())
                ++it.position;
            return it.position < it.container->size();
        },
        [](void* iterator) -> void* {
            auto& it = *static_cast<Iterator*>(iterator);
            // Before the first advance and past the end the answer is null.
            return it.started && it.position < it.container->size() ? &(*it.container)[it.position] : nullptr;
        },
        [](void* iterator) { delete static_cast<Iterator*>(iterator); },
        nullptr,
        [](const void* container) { return static_cast<uint32_t>(static_cast<const Vector*>(container)->size()); },
    };
    return &handler;
}

}  // namespace QN
