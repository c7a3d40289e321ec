#pragma once

#include <cstdint>
#include <cstddef>
#include <vector>

namespace GGlue {
struct CEntitiesDisplayTable;
}

namespace ED {

// One byte of display flags per entity type, from the types' display
// properties: RenderInFoW (shown in explored land out of sight), and either
// HighQualityOnly or its absence. Types without properties, and ids past the
// table, answer 0.
class CEntitiesTypeFlags {
public:
    enum Flag : uint8_t { RenderInFoW = 0x1, NotHighQualityOnly = 0x2, HighQualityOnly = 0x4 };

    // A null table gives no types.
    explicit CEntitiesTypeFlags(const GGlue::CEntitiesDisplayTable* types);

    uint8_t Get(uint32_t type) const { return type < m_flags.size() ? m_flags[type] : 0; }
    size_t GetCount() const { return m_flags.size(); }

private:
    std::vector<uint8_t> m_flags;
};

}  // namespace ED
