#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace EGL {

// Where the handlers of each event id stand in an event handler table whose
// entries are sorted by id: event id to the first entry and the number of
// entries. Built once from the table's ids and never changed after, so the
// tables of entities of one type, whose behaviours register the same ids in
// the same order, share one (see CEventIndexCache). A lookup is one hashed
// probe into a small array that such sharing keeps in the cache.
class CEventIndex {
public:
    struct CRange {
        uint32_t first = 0;
        uint32_t count = 0;
    };

    // `ids` sorted ascending, one per table entry.
    explicit CEventIndex(std::vector<uint32_t> ids);

    // The entries of the id; a count of 0 when it has none.
    CRange Find(uint32_t eventId) const {
        for (uint32_t at = Hash(eventId);; at = (at + 1) & m_mask) {
            const CBucket& bucket = m_buckets[at];
            if (bucket.count == 0 || bucket.id == eventId)
                return {bucket.first, bucket.count};
        }
    }
    // True when the index was built from exactly these ids.
    bool IsOf(const std::vector<uint32_t>& ids) const { return ids == m_ids; }

private:
    struct CBucket {
        uint32_t id = 0;
        uint32_t first = 0;
        uint32_t count = 0;  // 0: an empty bucket
    };

    uint32_t Hash(uint32_t eventId) const { return (eventId * 0x9E3779B1u) >> m_shift; }

    std::vector<uint32_t> m_ids;
    // Open addressing, at most half full, so a probe run ends at an empty bucket.
    std::vector<CBucket> m_buckets;
    uint32_t m_mask = 0;
    uint32_t m_shift = 32;
};

// The event indexes one entity type's tables were seen with: an entity takes
// an equal one from here instead of building its own. A few are kept, since a
// type's entities pass through the same in-between layouts while their
// behaviours register; the oldest goes first.
class CEventIndexCache {
public:
    // The kept index built from these ids; null when none is.
    std::shared_ptr<const CEventIndex> Find(const std::vector<uint32_t>& ids) const;
    void Keep(std::shared_ptr<const CEventIndex> index);

private:
    static constexpr size_t Size = 8;
    std::array<std::shared_ptr<const CEventIndex>, Size> m_indexes;
    size_t m_next = 0;
};

}  // namespace EGL
