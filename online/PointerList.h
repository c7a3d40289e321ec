#pragma once

#include "online/ExtAlloc.h"

#include <type_traits>

template <typename T>
class clPointerList;

// An owning list of pointers in insertion order. Removing an entry through
// these operations destroys its object; null entries are allowed and skipped.
// The base's own erase and pop operations only unlink: whoever unlinks an
// entry that way takes its object back.
template <typename T>
class clPointerList<T*> : public ExtAlloc::list<T*>, public virtual ExtAlloc::OverrideAllocOperators {
public:
    using Base = ExtAlloc::list<T*>;
    using iterator = typename Base::iterator;

    clPointerList() = default;
    clPointerList(const clPointerList&) = delete;
    clPointerList& operator=(const clPointerList&) = delete;

    virtual ~clPointerList() { EraseRange(this->begin(), this->end()); }

    virtual void Clear() { EraseRange(this->begin(), this->end()); }

    virtual void PopFront() {
        if (!this->empty())
            Erase(this->begin());
    }

    virtual void PopBack() {
        if (!this->empty())
            Erase(std::prev(this->end()));
    }

    // Destroys the objects from `first` up to `last` (stopping at the end),
    // then removes their entries; answers `last`.
    virtual iterator EraseRange(iterator first, iterator last) {
        for (iterator it = first; it != last && it != this->end(); ++it) {
            Destroy(*it);
            *it = nullptr;
        }
        return Base::erase(first, last);
    }

    // Destroys the object at `position`, a real entry, and answers the next position.
    virtual iterator Erase(iterator position) {
        Destroy(*position);
        return Base::erase(position);
    }

private:
    static void Destroy(T* object) {
        static_assert(std::is_base_of_v<ExtAlloc::OverrideAllocOperators, T>,
                      "objects of the library come from its allocation hooks");
        delete object;
    }
};
