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
// in a fixed array (entry 0 holds key 0 and stops the upward sift). Pop takes
// the smaller child, the left one on equal keys. The tracker hears of every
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
        // The freed slot becomes a right child no key is below, so that the
        // smaller child is chosen without a jump.
        m_entries[m_size--].key = std::numeric_limits<Key>::max();
        const uint32_t size = m_size;
        if (position > size)
            return;
        const Key movingKey = KeyOf(moving);
        uint32_t i = position;
        for (uint32_t child = 2 * i; child <= size; child = 2 * i) {
            const uint32_t smaller = child + (m_entries[child + 1].key < m_entries[child].key ? 1 : 0);
            // Read once for its compare and its move.
            const Word word = Load(smaller);
            if (!(KeyOf(word) < movingKey))
                break;
            Store(i, word);
            i = smaller;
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

    Entry m_entries[Capacity];
    uint32_t m_size = 0;
};

}  // namespace EGL
