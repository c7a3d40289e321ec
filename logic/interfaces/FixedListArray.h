/*
 * Presents a fixed C array to the field-table reader and writer as a list, through the function
 * table that ListHandler returns. Reading goes through AddElement and AfterAdd, which share
 * readCount; walking uses a heap-made Iterator that DestroyIterator must free. The count starts at
 * 0 and only rises, so an object to be read into has to be a fresh one.
 */
#pragma once

#include "core/FieldTable.h"

#include <cstddef>
#include <cstdint>

namespace EGL {

// A fixed array of N elements saved as a list. A read fills the elements in
// order, counting them in `readCount`; an element past the N-th fails the read.
template <class T, uint32_t N>
struct TFixedListArray {
    T items[N] = {};
    uint32_t readCount = 0;

    T& operator[](size_t index) { return items[index]; }
    const T& operator[](size_t index) const { return items[index]; }
    T* begin() { return items; }
    T* end() { return items + N; }
    const T* begin() const { return items; }
    const T* end() const { return items + N; }

    static const QN::CFieldListHandler* ListHandler() { return &Handler::Table; }

private:
    struct Handler {
        struct Iterator {
            TFixedListArray* array;
            int64_t index;
        };
        static TFixedListArray& Array(void* container) { return *static_cast<TFixedListArray*>(container); }
        // Hands out the slot at readCount, reset to its default, but leaves the count alone;
        // AfterAdd moves it on. A second call without AfterAdd in between returns the same slot
        // again.
        static void* AddElement(void* container) {
            TFixedListArray& array = Array(container);
            if (array.readCount >= N)
                return nullptr;
            T& element = array.items[array.readCount];
            element = T{};
            return &element;
        }
        static void AfterAdd(void* container) { ++Array(container).readCount; }
        static void* CreateIterator(void* container) { return new Iterator{&Array(container), -1}; }
        // The index starts at -1, so Next comes before the first Current. With N = 3 it answers
        // true at 0, 1 and 2, then stays at 3 and answers false.
        static bool Next(void* iterator) {
            auto& it = *static_cast<Iterator*>(iterator);
            if (it.index < static_cast<int64_t>(N))
                ++it.index;
            return it.index < static_cast<int64_t>(N);
        }
        static void* Current(void* iterator) {
            auto& it = *static_cast<Iterator*>(iterator);
            return it.index >= 0 && it.index < static_cast<int64_t>(N) ? &it.array->items[it.index] : nullptr;
        }
        static void DestroyIterator(void* iterator) { delete static_cast<Iterator*>(iterator); }
        static uint32_t Size(const void*) { return N; }

        static constexpr QN::CFieldListHandler Table = {
            &AddElement, nullptr, &CreateIterator, &Next, &Current, &DestroyIterator, &AfterAdd, &Size,
        };
    };
};

}  // namespace EGL
