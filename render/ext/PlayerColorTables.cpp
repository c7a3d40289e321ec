/*
 * Keeps each player's colour in a packed and a float form and publishes both through process-wide
 * pointers into the living object's own arrays, so a later SetColor shows there at once.
 */
#include "render/ext/PlayerColorTables.h"

namespace ED {

namespace {

// Neutral grey for player 0, then eight well-told-apart colours.
constexpr uint32_t DefaultColors[CPlayerColorTables::Count] = {
    0xFFA0A0A0, 0xFFD02020, 0xFF2050D0, 0xFF20A030, 0xFFE0C020, 0xFF9030C0, 0xFFE07020, 0xFF20C0C0, 0xFFE060A0,
};

const uint32_t* g_packed = nullptr;
const float (*g_real)[4] = nullptr;

}  // namespace

CPlayerColorTables::CPlayerColorTables() {
    for (uint32_t i = 0; i < Count; ++i)
        SetColor(i, DefaultColors[i]);
    g_packed = m_packed;
    g_real = m_real;
}

// Clears the pointers only while they are this object's, so a newer object's tables stay
// published.
CPlayerColorTables::~CPlayerColorTables() {
    if (g_packed == m_packed) {
        g_packed = nullptr;
        g_real = nullptr;
    }
}

void CPlayerColorTables::SetColor(uint32_t player, uint32_t argb) {
    if (player >= Count)
        return;
    m_packed[player] = argb;
    // Maps bytes to 0 to 1: 0xFF2050D0 has red 0x20, 32 / 255 = about 0.125.
    const float scale = 1.0f / 255.0f;
    m_real[player][0] = float((argb >> 16) & 0xFF) * scale;
    m_real[player][1] = float((argb >> 8) & 0xFF) * scale;
    m_real[player][2] = float(argb & 0xFF) * scale;
    m_real[player][3] = float(argb >> 24) * scale;
}

const uint32_t* CPlayerColorTables::GetPackedTable() {
    return g_packed;
}

const float (*CPlayerColorTables::GetRealTable())[4] {
    return g_real;
}

}  // namespace ED
