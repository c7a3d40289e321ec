#pragma once

#include "logic/engine/Handlers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace EGL {

// Where the handlers of each event id stand in an event handler table whose
// entries are sorted by id: event id to the first entry and the number of
// entries. Built once from the table's ids and never changed after, so the
// tables of entities of one type, whose behaviours register the same ids in
// the same order, share one (see TCallLayout). A lookup is one hashed
// probe into a small array that such sharing keeps in the cache.
class CEventIndex {
public:
    struct CRange {
        uint32_t first = 0;
        uint32_t count = 0;
    };

    // `ids` sorted ascending, one per table entry.
    explicit CEventIndex(const std::vector<uint32_t>& ids);

    // The entries of the id; a count of 0 when it has none.
    CRange Find(uint32_t eventId) const {
        for (uint32_t at = Hash(eventId);; at = (at + 1) & m_mask) {
            const CBucket& bucket = m_buckets[at];
            if (bucket.count == 0 || bucket.id == eventId)
                return {bucket.first, bucket.count};
        }
    }

private:
    struct CBucket {
        uint32_t id = 0;
        uint32_t first = 0;
        uint32_t count = 0;  // 0: an empty bucket
    };

    uint32_t Hash(uint32_t eventId) const { return (eventId * 0x9E3779B1u) >> m_shift; }

    // Open addressing, at most half full, so a probe run ends at an empty bucket.
    std::vector<CBucket> m_buckets;
    uint32_t m_mask = 0;
    uint32_t m_shift = 32;
};

// The calls of a handler table with their keys, sorted by key, each key's
// calls in registration order, and the index of the keys. A call names its
// owner by slot in the table's list of owners, so the tables of one entity
// type, whose entities register the same members of their own owners in the
// same order, share one layout: a call then reads the shared layout, kept in
// the cache by every entity of the type, and the table's owner only.
// Never changed once built.
template <class Call>
class alignas(64) TCallLayout {
public:
    struct CEntry {
        typename Call::Thunk thunk = nullptr;
        alignas(void*) unsigned char method[Call::MethodSize] = {};
        uint32_t key = 0;
        uint32_t owner = 0;  // the slot in the table's owners

        bool operator==(const CEntry&) const = default;
    };

    explicit TCallLayout(std::vector<CEntry> entries) : m_index(Keys(entries)), m_entries(std::move(entries)) {}

    CEventIndex::CRange Find(uint32_t key) const { return m_index.Find(key); }
    const CEntry& operator[](size_t at) const { return m_entries[at]; }
    const std::vector<CEntry>& Entries() const { return m_entries; }

private:
    static std::vector<uint32_t> Keys(const std::vector<CEntry>& entries) {
        std::vector<uint32_t> keys;
        keys.reserve(entries.size());
        for (const CEntry& entry : entries)
            keys.push_back(entry.key);
        return keys;
    }

    // A lookup reads one line of the layout itself: it starts a line.
    CEventIndex m_index;
    std::vector<CEntry> m_entries;
};

// The layouts one entity type's tables were seen with: a table takes an equal
// one from here instead of keeping its own. A few are kept, since a type's
// entities pass through the same in-between layouts while their behaviours
// register; the oldest goes first.
template <class Call>
class TCallLayoutCache {
public:
    using CLayout = TCallLayout<Call>;

    // The kept layout of exactly these entries; null when none is.
    std::shared_ptr<const CLayout> Find(const std::vector<typename CLayout::CEntry>& entries) const {
        for (const auto& layout : m_layouts) {
            if (layout && layout->Entries() == entries)
                return layout;
        }
        return nullptr;
    }
    void Keep(std::shared_ptr<const CLayout> layout) {
        m_layouts[m_next] = std::move(layout);
        m_next = (m_next + 1) % Size;
    }

private:
    static constexpr size_t Size = 8;
    std::array<std::shared_ptr<const CLayout>, Size> m_layouts;
    size_t m_next = 0;
};

// The layouts of the three handler tables of one entity type's entities.
struct CHandlerLayouts {
    TCallLayoutCache<TDirectCall<void, QN::CEvent*>> events;
    TCallLayoutCache<TDirectCall<int, CGLETaskArgs*>> tasks;
    TCallLayoutCache<TDirectCall<int, int>> states;
};

}  // namespace EGL
