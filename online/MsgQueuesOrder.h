#pragma once

#include "online/ExtAlloc.h"

#include <cstddef>
#include <cstdint>

// The positions of a message queue's elements in a balanced tree (a treap)
// that keeps each subtree's lowest and highest placement rank, so the
// placement rule's two walks ("the first element the new one follows", then
// "the first after it that it does not follow") take logarithmic time instead
// of a walk over the queue. Items are the caller's; the index only keeps
// their order and ranks. Nodes come from the library's allocation hooks.
class clPlacementIndex {
public:
    struct Node;
    static constexpr size_t npos = static_cast<size_t>(-1);

    clPlacementIndex() = default;
    clPlacementIndex(const clPlacementIndex&) = delete;
    clPlacementIndex& operator=(const clPlacementIndex&) = delete;
    ~clPlacementIndex();

    // (priority, supersede bit, key as signed 16 bits) as one number of the same order.
    static uint32_t Rank(uint8_t flags, uint16_t key);

    size_t Size() const;
    // Where the rule puts an element of `rank`: an index, or npos for the end.
    // `equalFollows`: an element follows an equal one (the send queue's rule).
    size_t PlaceOf(uint32_t rank, bool equalFollows) const;
    // Inserts `item` at `index` (Size() appends); null when out of memory.
    Node* Insert(size_t index, void* item, uint32_t rank);
    void Erase(Node* node);
    void Clear();
    void* ItemAt(size_t index) const;

private:
    Node* m_root = nullptr;
    uint32_t m_seed = 0x9E3779B9u;  // heap priorities of the nodes; any sequence keeps the order
};
