#pragma once

#include "online/hooks/SdkAlloc.h"

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <new>
#include <string>
#include <vector>

// The client library's allocation: every block it holds comes from the game's
// hooks (online/hooks/SdkAlloc.h), never from another heap.
namespace ExtAlloc {

// Gives a class operators new and delete over the hooks. The operators do not
// throw: a failed allocation makes the new-expression answer null, which the
// library tests. Library classes derive from this virtually.
class OverrideAllocOperators {
public:
    static void* operator new(std::size_t size) noexcept { return ENetworkVexlink::SdkAlloc(size); }
    static void* operator new[](std::size_t size) noexcept { return ENetworkVexlink::SdkAlloc(size); }
    static void operator delete(void* block) noexcept { ENetworkVexlink::SdkFree(block); }
    static void operator delete[](void* block) noexcept { ENetworkVexlink::SdkFree(block); }
};

// A standard-library allocator over the hooks. The standard containers cannot
// take a null node, so a failed node allocation throws std::bad_alloc, which
// the library does not catch (the heap is exhausted).
template <typename T>
class Allocator {
public:
    using value_type = T;

    Allocator() noexcept = default;
    template <typename U>
    Allocator(const Allocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        void* block = ENetworkVexlink::SdkAlloc(count * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { ENetworkVexlink::SdkFree(block); }

    template <typename U>
    bool operator==(const Allocator<U>&) const noexcept {
        return true;
    }
};

template <typename T>
using list = std::list<T, Allocator<T>>;
template <typename K, typename V, typename Less = std::less<K>>
using map = std::map<K, V, Less, Allocator<std::pair<const K, V>>>;
template <typename T>
using vector = std::vector<T, Allocator<T>>;
using string = std::basic_string<char, std::char_traits<char>, Allocator<char>>;

}  // namespace ExtAlloc

// A base with a virtual destructor and nothing else, for the library's
// polymorphic objects that need no other base.
class clExtalloc_Override_Baseclass : public virtual ExtAlloc::OverrideAllocOperators {
public:
    virtual ~clExtalloc_Override_Baseclass() = default;
};
