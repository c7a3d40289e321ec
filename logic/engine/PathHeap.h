#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace EGL {

// Tells nobody where heap entries go.
struct CNoHeapTracker {
    template <class Entry>
    static void Placed(const Entry&, uint32_t) {}
};

// The open list of the path searches: a 1-based min-heap on an unsigned key
// in a fixed array (entry 0 holds key 0 and stops the upward sift; the slots
// past the last entry that a sift may read are free, holding the highest key,
// and stop the downward sift). Pop takes the smaller child, the left one on
// equal keys. The tracker hears of every
// entry's new position, so that a search can find an entry without a scan.
// Meant for static storage.
template <class Key, uint32_t Capacity, class Tracker = CNoHeapTracker>
class TPathHeap {
public:
    struct Entry {
        Key key;
        uint32_t value;
    };

    void Clear() {
        m_entries[0] = Entry{0, 0};
        // The slots in use become free slots again; the others are already.
        for (uint32_t i = 1; i <= m_size; ++i)
            m_entries[i].key = FreeKey;
        m_size = 0;
    }
    bool IsEmpty() const { return m_size == 0; }
    uint32_t GetSize() const { return m_size; }
    const Entry& At(uint32_t position) const { return m_entries[position]; }

    // False, writing nothing, when the heap is full.
    bool Push(Key key, uint32_t value) {
        if (m_size + 1 >= Capacity)
            return false;
        uint32_t i = ++m_size;
        // The grandchildren of the new slot's parent are read by a later sift.
        if (4 * i + 3 > m_freeUpTo) [[unlikely]]
            MarkFree(4 * i + 3);
        while (m_entries[i / 2].key > key) {
            Place(i, m_entries[i / 2]);
            i /= 2;
        }
        Place(i, Entry{key, value});
        return true;
    }

    Entry Pop() {
        const Entry top = m_entries[1];
        RemoveAt(1);
        return top;
    }

    // Moves the last entry to the position and sifts it down.
    void RemoveAt(uint32_t position) {
        const Word moving = Load(m_size);
        // The freed slot becomes a free slot: no key is below its key, so
        // a sift stops there without a test of the size, and the smaller
        // child is chosen without a jump.
        m_entries[m_size--].key = FreeKey;
        if (position > m_size)
            return;
        const Key movingKey = KeyOf(moving);
        uint32_t i = position;
        // Two levels a step: the four grandchildren's keys are read with the
        // children's, so that the way down waits for one read per two
        // levels. Every slot past the last entry that a sift reads is free,
        // and a free child ends the sift as the end of the heap would.
        for (;;) {
            const uint32_t child = 2 * i;
            const bool leftBelow = KeyAt(2 * child + 1) < KeyAt(2 * child);
            const bool rightBelow = KeyAt(2 * child + 3) < KeyAt(2 * child + 2);
            const uint32_t smaller = child + (KeyAt(child + 1) < KeyAt(child) ? 1 : 0);
            const Word word = Load(smaller);
            if (!(KeyOf(word) < movingKey))
                break;
            Store(i, word);
            i = smaller;
            const uint32_t next = 2 * smaller + ((smaller & 1) != 0 ? rightBelow : leftBelow);
            const Word nextWord = Load(next);
            if (!(KeyOf(nextWord) < movingKey))
                break;
            Store(i, nextWord);
            i = next;
        }
        Store(i, moving);
    }

private:
    // An entry of a 32-bit key moves as one 64-bit word, the key its low half,
    // so that it stays in a general register on its way.
    static constexpr bool OneWord = sizeof(Entry) == sizeof(uint64_t);
    static_assert(!OneWord || std::endian::native == std::endian::little);
    using Word = std::conditional_t<OneWord, uint64_t, Entry>;

    Word Load(uint32_t position) const {
        Word word;
        std::memcpy(&word, &m_entries[position], sizeof(Word));
        return word;
    }
    static Key KeyOf(const Word& word) {
        if constexpr (OneWord)
            return static_cast<Key>(word);
        else
            return word.key;
    }
    // Placed as an entry made of the word's halves, which the compiler writes
    // as one store at the entry's index (a copy of the word kept an address).
    void Store(uint32_t position, const Word& word) {
        if constexpr (OneWord)
            Place(position, Entry{static_cast<Key>(word), static_cast<uint32_t>(word >> 32)});
        else
            Place(position, word);
    }

    void Place(uint32_t position, const Entry& entry) {
        m_entries[position] = entry;
        Tracker::Placed(entry, position);
    }

    Key KeyAt(uint32_t position) const { return m_entries[position].key; }

    // Frees the slots up to `last` that were never used.
    void MarkFree(uint32_t last) {
        for (uint32_t i = m_freeUpTo + 1; i <= last; ++i)
            m_entries[i].key = FreeKey;
        m_freeUpTo = last;
    }

    // A free slot's key: above every key pushed.
    static constexpr Key FreeKey = std::numeric_limits<Key>::max();
    // Room for the grandchildren of the last slot in use.
    static constexpr uint32_t Slots = 4 * Capacity + 4;

    Entry m_entries[Slots];
    uint32_t m_size = 0;
    // The slots 1 up to this one are in use or free; the rest were never used.
    uint32_t m_freeUpTo = 0;
};

}  // namespace EGL
