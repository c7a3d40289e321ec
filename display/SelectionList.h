#pragma once

#include <cstdint>
#include <vector>

namespace ED {

// The entity ids the game GUI marks as selected, in the order added; the
// GUI empties it and adds every selected id whenever its selection changes.
// The logic globals own it.
class CSelectionList {
public:
    CSelectionList() { m_ids.reserve(64); }

    void Clear() { m_ids.clear(); }
    // Adding an id already present does nothing.
    void Add(uint32_t entityId);
    const std::vector<uint32_t>& GetIds() const { return m_ids; }

private:
    std::vector<uint32_t> m_ids;
};

}  // namespace ED
