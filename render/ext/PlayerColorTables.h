#pragma once

#include <cstdint>

namespace ED {

// The players' colours as the display publishes them to the model rendering
// (the display's player colours own one). While one object lives it
// publishes two process-wide tables indexed by player (0 to 8): a packed
// device colour (alpha, red, green, blue from the high byte down) and four
// floats (red, green, blue, alpha, each byte / 255). Both tables are null while no object lives. Only
// one object lives at a time; a second one replaces the first's tables until
// either goes.
class CPlayerColorTables {
public:
    static constexpr uint32_t Count = 9;

    CPlayerColorTables();
    ~CPlayerColorTables();
    CPlayerColorTables(const CPlayerColorTables&) = delete;
    CPlayerColorTables& operator=(const CPlayerColorTables&) = delete;

    // Replaces one player's colour (packed as above); an index from Count up is
    // ignored.
    void SetColor(uint32_t player, uint32_t argb);

    // The published tables; null without a living object.
    static const uint32_t* GetPackedTable();
    static const float (*GetRealTable())[4];

private:
    uint32_t m_packed[Count];
    float m_real[Count][4];
};

}  // namespace ED
