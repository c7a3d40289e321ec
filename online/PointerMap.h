#pragma once

#include "online/ExtAlloc.h"

#include <cstddef>
#include <type_traits>

template <typename K, typename V>
class clPointerMap;

// An owning map from keys (in the order of their less-than) to pointers.
// Removing an entry through these operations destroys its value; null values
// are allowed and skipped. The base's own erase only unlinks: whoever unlinks
// an entry that way takes its value back.
template <typename K, typename V>
class clPointerMap<K, V*> : public ExtAlloc::map<K, V*>, public virtual ExtAlloc::OverrideAllocOperators {
public:
    using Base = ExtAlloc::map<K, V*>;
    using iterator = typename Base::iterator;

    clPointerMap() = default;
    clPointerMap(const clPointerMap&) = delete;
    clPointerMap& operator=(const clPointerMap&) = delete;

    virtual ~clPointerMap() { EraseRange(this->begin(), this->end()); }

    virtual void Clear() { EraseRange(this->begin(), this->end()); }

    // Erases the entry with exactly this key; a missing key changes nothing
    // and answers the end.
    virtual iterator EraseKey(const K& key) { return Erase(this->find(key)); }

    // Destroys the values from `first` up to `last` (stopping at the end) and
    // removes their entries; answers how many entries were visited.
    virtual std::size_t EraseRange(iterator first, iterator last) {
        std::size_t count = 0;
        for (iterator it = first; it != last && it != this->end(); ++it) {
            Destroy(it->second);
            it->second = nullptr;
            ++count;
        }
        if (first == this->begin() && last == this->end())
            Base::clear();
        else
            Base::erase(first, last);
        return count;
    }

    // Destroys the value at `position` and removes its entry; the end changes
    // nothing. Answers the next position.
    virtual iterator Erase(iterator position) {
        if (position == this->end())
            return position;
        Destroy(position->second);
        position->second = nullptr;
        return Base::erase(position);
    }

private:
    static void Destroy(V* value) {
        static_assert(std::is_base_of_v<ExtAlloc::OverrideAllocOperators, V>,
                      "objects of the library come from its allocation hooks");
        delete value;
    }
};
