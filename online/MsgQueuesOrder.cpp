#include "online/MsgQueuesOrder.h"

#include <algorithm>
#include <utility>

struct clPlacementIndex::Node : public virtual ExtAlloc::OverrideAllocOperators {
    Node* left = nullptr;
    Node* right = nullptr;
    Node* parent = nullptr;
    void* item = nullptr;
    uint32_t heap = 0;
    uint32_t size = 1;
    uint32_t rank = 0;
    uint32_t low = 0;   // lowest rank of the subtree
    uint32_t high = 0;  // highest rank of the subtree
};

namespace {

using Node = clPlacementIndex::Node;

uint32_t SizeOf(const Node* node) {
    return node ? node->size : 0;
}

void Update(Node* node) {
    node->size = 1 + SizeOf(node->left) + SizeOf(node->right);
    node->low = node->high = node->rank;
    for (const Node* child : {node->left, node->right}) {
        if (child) {
            node->low = std::min(node->low, child->low);
            node->high = std::max(node->high, child->high);
            const_cast<Node*>(child)->parent = node;
        }
    }
}

// Recursion depth is the tree's height, logarithmic for random heap priorities.
Node* Merge(Node* a, Node* b) {
    if (!a || !b)
        return a ? a : b;
    if (a->heap > b->heap) {
        a->right = Merge(a->right, b);
        Update(a);
        return a;
    }
    b->left = Merge(a, b->left);
    Update(b);
    return b;
}

// The first `count` nodes of the tree, and the rest.
std::pair<Node*, Node*> Split(Node* node, size_t count) {
    if (!node)
        return {nullptr, nullptr};
    node->parent = nullptr;
    if (SizeOf(node->left) >= count) {
        auto [first, rest] = Split(node->left, count);
        node->left = rest;
        Update(node);
        if (first)
            first->parent = nullptr;
        return {first, node};
    }
    auto [first, rest] = Split(node->right, count - SizeOf(node->left) - 1);
    node->right = first;
    Update(node);
    if (rest)
        rest->parent = nullptr;
    return {node, rest};
}

// The first index whose rank is below `bound`.
size_t FirstBelow(const Node* node, uint32_t bound) {
    if (!node || node->low >= bound)
        return clPlacementIndex::npos;
    size_t offset = 0;
    while (node) {
        if (node->left && node->left->low < bound) {
            node = node->left;
        } else if (node->rank < bound) {
            return offset + SizeOf(node->left);
        } else {
            offset += SizeOf(node->left) + 1;
            node = node->right;
        }
    }
    return clPlacementIndex::npos;
}

// The first index at or after `from` whose rank reaches `bound`. Only the
// subtrees along `from`'s path are partly in range; a whole subtree in range
// is entered only when its highest rank promises a hit.
size_t FirstAtLeast(const Node* node, size_t offset, size_t from, uint32_t bound) {
    while (node && node->high >= bound) {
        const size_t here = offset + SizeOf(node->left);
        if (from < here) {
            const size_t found = FirstAtLeast(node->left, offset, from, bound);
            if (found != clPlacementIndex::npos)
                return found;
        }
        if (here >= from && node->rank >= bound)
            return here;
        offset = here + 1;
        node = node->right;
    }
    return clPlacementIndex::npos;
}

void Destroy(Node* node) {
    // Iterative: unlinks the left child into the right spine as it goes.
    while (node) {
        if (node->left) {
            Node* left = node->left;
            node->left = left->right;
            left->right = node;
            node = left;
        } else {
            Node* next = node->right;
            delete node;
            node = next;
        }
    }
}

}  // namespace

clPlacementIndex::~clPlacementIndex() {
    Clear();
}

uint32_t clPlacementIndex::Rank(uint8_t flags, uint16_t key) {
    const uint32_t priority = flags & 31u;
    const uint32_t supersede = (flags & 0x20u) ? 1u : 0u;
    // The key compares as signed: shifting by 0x8000 keeps that order unsigned.
    const uint32_t signedKey = static_cast<uint16_t>(key ^ 0x8000u);
    return priority << 17 | supersede << 16 | signedKey;
}

size_t clPlacementIndex::Size() const {
    return SizeOf(m_root);
}

size_t clPlacementIndex::PlaceOf(uint32_t rank, bool equalFollows) const {
    // The new element follows E exactly when E's rank is below this bound.
    const uint32_t bound = rank + (equalFollows ? 1u : 0u);
    const size_t first = FirstBelow(m_root, bound);
    if (first == npos)
        return npos;
    return FirstAtLeast(m_root, 0, first + 1, bound);
}

clPlacementIndex::Node* clPlacementIndex::Insert(size_t index, void* item, uint32_t rank) {
    Node* node = new Node;
    if (!node)
        return nullptr;
    m_seed ^= m_seed << 13;
    m_seed ^= m_seed >> 17;
    m_seed ^= m_seed << 5;
    node->heap = m_seed;
    node->item = item;
    node->rank = node->low = node->high = rank;
    auto [first, rest] = Split(m_root, std::min(index, Size()));
    m_root = Merge(Merge(first, node), rest);
    m_root->parent = nullptr;
    return node;
}

void clPlacementIndex::Erase(Node* node) {
    if (!node)
        return;
    Node* parent = node->parent;
    Node* joined = Merge(node->left, node->right);
    if (joined)
        joined->parent = parent;
    if (!parent)
        m_root = joined;
    else if (parent->left == node)
        parent->left = joined;
    else
        parent->right = joined;
    for (Node* up = parent; up; up = up->parent)
        Update(up);
    delete node;
}

void clPlacementIndex::Clear() {
    Destroy(m_root);
    m_root = nullptr;
}

void* clPlacementIndex::ItemAt(size_t index) const {
    const Node* node = m_root;
    while (node) {
        const size_t left = SizeOf(node->left);
        if (index < left) {
            node = node->left;
        } else if (index == left) {
            return node->item;
        } else {
            index -= left + 1;
            node = node->right;
        }
    }
    return nullptr;
}
