#include "logic/engine/PathHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

namespace {

// The searches' results hang on the order equal keys leave the heap, so the
// heap must keep every entry where a plain binary heap with its tie rules
// (the left child on equal keys, sifting stops at an equal key) puts it.
template <class Key>
class TPlainHeap {
public:
    struct Entry {
        Key key;
        uint32_t value;
    };

    void Push(Key key, uint32_t value) {
        m_entries.push_back({key, value});
        size_t i = m_entries.size() - 1;
        while (i > 1 && m_entries[i / 2].key > key) {
            m_entries[i] = m_entries[i / 2];
            i /= 2;
        }
        m_entries[i] = {key, value};
    }
    void RemoveAt(size_t position) {
        const Entry moving = m_entries.back();
        m_entries.pop_back();
        const size_t size = m_entries.size() - 1;
        if (position > size)
            return;
        size_t i = position;
        for (;;) {
            size_t child = 2 * i;
            if (child > size)
                break;
            if (child + 1 <= size && m_entries[child + 1].key < m_entries[child].key)
                ++child;
            if (!(m_entries[child].key < moving.key))
                break;
            m_entries[i] = m_entries[child];
            i = child;
        }
        m_entries[i] = moving;
    }
    size_t Size() const { return m_entries.size() - 1; }
    const Entry& At(size_t position) const { return m_entries[position]; }

private:
    std::vector<Entry> m_entries{{0, 0}};
};

constexpr uint32_t Capacity = 300;

// Where the heap says each value went.
uint32_t s_positions[1u << 16];

struct CTracker {
    template <class Entry>
    static void Placed(const Entry& entry, uint32_t position) {
        s_positions[entry.value] = position;
    }
};

template <class Key>
using THeap = EGL::TPathHeap<Key, Capacity, CTracker>;

// Same entries in the same places, and the tracker knows every place.
template <class Key>
void ExpectSame(const THeap<Key>& heap, const TPlainHeap<Key>& plain, int step) {
    ASSERT_EQ(heap.GetSize(), plain.Size()) << "step " << step;
    for (uint32_t p = 1; p <= heap.GetSize(); ++p) {
        ASSERT_EQ(heap.At(p).key, plain.At(p).key) << "step " << step << " position " << p;
        ASSERT_EQ(heap.At(p).value, plain.At(p).value) << "step " << step << " position " << p;
        ASSERT_EQ(s_positions[heap.At(p).value], p) << "step " << step;
    }
}

// Pushes (share in tenths), pops and removals at random positions on both
// heaps; a key is `keyOf` of a number below `keys`.
template <class Key, class KeyOf>
void CompareWithPlainHeap(uint32_t keys, uint32_t pushTenths, KeyOf keyOf, int steps, uint32_t seed) {
    static THeap<Key> heap;
    heap.Clear();
    TPlainHeap<Key> plain;
    std::mt19937 random(seed);
    uint32_t nextValue = 0;
    for (int step = 0; step < steps; ++step) {
        const uint32_t roll = random() % 10;
        if (heap.GetSize() + 2 < Capacity && (roll < pushTenths || heap.IsEmpty())) {
            const Key key = keyOf(random() % keys);
            const uint32_t value = nextValue++ & 0xFFFF;
            ASSERT_TRUE(heap.Push(key, value));
            plain.Push(key, value);
        } else if (roll < pushTenths + (10 - pushTenths) * 3 / 5) {
            const auto top = heap.Pop();
            ASSERT_EQ(top.key, plain.At(1).key);
            ASSERT_EQ(top.value, plain.At(1).value);
            plain.RemoveAt(1);
        } else {
            const uint32_t position = 1 + random() % heap.GetSize();
            heap.RemoveAt(position);
            plain.RemoveAt(position);
        }
        ExpectSame(heap, plain, step);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(PathHeapTest, KeepsEveryEntryWhereAPlainHeapPutsIt) {
    // Few distinct keys, so that most comparisons meet equal keys.
    for (const uint32_t keys : {3u, 17u, 1000u}) {
        CompareWithPlainHeap<uint32_t>(keys, 5, [](uint32_t n) { return n; }, 20000, keys);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// Heaps that stay small or full, all keys equal or few, and the wide keys of
// the coarse search, which differ in either half.
TEST(PathHeapTest, KeepsEveryEntryWhereAPlainHeapPutsItSmallOrFull) {
    const auto narrow = [](uint32_t n) { return n; };
    const auto wide = [](uint32_t n) { return static_cast<uint64_t>(n % 3) << 32 | (n / 3); };
    for (const uint32_t pushTenths : {3u, 8u}) {
        for (const uint32_t keys : {1u, 4u, 100000u}) {
            SCOPED_TRACE(testing::Message() << pushTenths << " tenths pushes, " << keys << " keys");
            CompareWithPlainHeap<uint32_t>(keys, pushTenths, narrow, 3000, keys * 10 + pushTenths);
            CompareWithPlainHeap<uint64_t>(keys, pushTenths, wide, 3000, keys * 10 + pushTenths);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

// RemoveAt sifts down only, so a key can end up below a greater one: the
// last pop meets 7 and then 5 on its way down with a 7 moving, and stops at
// the first.
TEST(PathHeapTest, StopsAtTheFirstChildNotBelowTheMovingKeyOnAnUnsortedWay) {
    static THeap<uint32_t> heap;
    heap.Clear();
    const uint32_t keys[] = {7, 5, 9, 9, 7, 1, 4};
    for (uint32_t value = 0; value < std::size(keys); ++value)
        ASSERT_TRUE(heap.Push(keys[value], value));
    heap.RemoveAt(4);  // the last entry, key 5, lands below a 7
    EXPECT_EQ(heap.Pop().value, 5u);
    EXPECT_EQ(heap.Pop().value, 6u);
    const uint32_t expected[][2] = {{7, 4}, {7, 0}, {9, 2}, {5, 1}};
    ASSERT_EQ(heap.GetSize(), std::size(expected));
    for (uint32_t p = 1; p <= heap.GetSize(); ++p) {
        EXPECT_EQ(heap.At(p).key, expected[p - 1][0]) << "position " << p;
        EXPECT_EQ(heap.At(p).value, expected[p - 1][1]) << "position " << p;
        EXPECT_EQ(s_positions[heap.At(p).value], p);
    }
}

TEST(PathHeapTest, RefusesThePushPastItsCapacity) {
    static EGL::TPathHeap<uint32_t, 4> heap;
    heap.Clear();
    EXPECT_TRUE(heap.Push(5, 1));
    EXPECT_TRUE(heap.Push(5, 2));
    EXPECT_TRUE(heap.Push(1, 3));
    EXPECT_FALSE(heap.Push(0, 4));
    EXPECT_EQ(heap.GetSize(), 3u);
    EXPECT_EQ(heap.Pop().value, 3u);
    EXPECT_EQ(heap.Pop().value, 1u);  // the entry moved up stays above an equal key
    EXPECT_EQ(heap.Pop().value, 2u);
    EXPECT_TRUE(heap.IsEmpty());
}

}  // namespace
