#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace GGUI {

// The player's current selection: entity ids in the order they were added,
// each marked whether it is a real selection or only a visual marker (shown
// as marked, never commanded). The same id may appear more than once. Ids
// are not checked against the world; the list only keeps them.
class CEntitySelection {
public:
    struct SEntry {
        uint32_t EntityID = 0xFFFFFFFF;
        bool IsVisualMarker = false;
    };

    // Walks the entries of a selection, optionally skipping the markers:
    // Init, then Next until it answers false. The selection must not change
    // while it is walked.
    class Iterator {
    public:
        void Init(const CEntitySelection* selection, bool skipMarkers);
        // Moves to the next entry (the first one on the first call); false past the end.
        bool Next();
        // The current entry; only after Next answered true.
        const SEntry& Get() const { return m_selection->m_entries[m_current]; }
        uint32_t GetEntityID() const { return Get().EntityID; }

    private:
        // The index of the first entry from `index` on that the walk shows; the count when none.
        size_t Seek(size_t index) const;

        const CEntitySelection* m_selection = nullptr;
        size_t m_current = 0;
        bool m_skipMarkers = false;
        bool m_first = true;  // until the first Next that found an entry
    };

    bool IsEmpty() const { return m_entries.empty(); }
    uint32_t GetCount() const { return static_cast<uint32_t>(m_entries.size()); }

    // Appends a real selection.
    void Add(uint32_t id) { m_entries.push_back({id, false}); }
    // Appends a visual marker.
    void AddFlagged(uint32_t id) { m_entries.push_back({id, true}); }
    // Removes the first entry with the id; false when there is none.
    bool Remove(uint32_t id);
    bool Contains(uint32_t id) const;
    // The id of the last entry that is not a marker; 0 when there is none.
    uint32_t GetLastUnflaggedId() const;

    // The entries themselves, for the saved game's reader and writer.
    std::vector<SEntry>& GetEntries() { return m_entries; }
    const std::vector<SEntry>& GetEntries() const { return m_entries; }

private:
    std::vector<SEntry> m_entries;
};

}  // namespace GGUI
