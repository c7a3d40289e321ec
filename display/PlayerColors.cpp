/*
 * Derives the colours of the players from a palette and a player-to-entry mapping. Initialize
 * copies the palette from the properties and resets the mapping, SetMapping changes one player,
 * and both end in Recompute, which rewrites the derived forms and the rendering tables together.
 * The free functions reach the current object through the display globals.
 */
#include "display/PlayerColors.h"

#include "core/Signal.h"
#include "display/GlobalsBase.h"

namespace ED {

namespace {

constexpr SColor Black{0, 0, 0, 255};

// Alpha goes in the top byte, then red, green and blue: opaque red becomes 0xFFFF0000.
uint32_t Pack(const SColor& c) {
    return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

CPlayerColors* Current() {
    CGlobalsBaseEx* globals = GetDisplayGlobals();
    return globals ? globals->playerColors : nullptr;
}

}  // namespace

void RGBAToRGBAReal(float out[4], const SColor& colour) {
    const float scale = 1.0f / 255.0f;
    out[0] = float(colour.r) * scale;
    out[1] = float(colour.g) * scale;
    out[2] = float(colour.b) * scale;
    out[3] = float(colour.a) * scale;
}

CPlayerColors::CPlayerColors(const CDisplayProps& props, QN::TSignal<bool>* resetSignal)
    : m_props(props), m_resetSignal(resetSignal) {
    for (uint32_t p = 0; p < PlayerCount; ++p) {
        m_mapping[p] = p;
        m_packed[p] = 0xFFFFFFFF;
        m_stored[p] = Black;
        m_miniMap[p] = Black;
        RGBAToRGBAReal(m_real[p], Black);
    }
    Initialize();
    if (m_resetSignal)
        m_resetSignal->Connect(this, &CPlayerColors::OnReset);
}

// The signal may outlive this object and must not call into it afterwards.
CPlayerColors::~CPlayerColors() {
    if (m_resetSignal)
        m_resetSignal->DisconnectTarget(this);
}

void CPlayerColors::Initialize() {
    for (uint32_t i = 0; i < PaletteSize; ++i) {
        // Indices past the configured list take entry 0: with 9 colours, 9 to 16 repeat it. Alpha
        // is then forced to 255, whatever the file says.
        const uint32_t entry = i < m_props.playerColors.size() ? i : 0;
        m_palette[i] = m_props.GetPlayerColor(entry);
        m_palette[i].a = 255;
    }
    for (uint32_t p = 0; p < PlayerCount; ++p)
        m_mapping[p] = p;
    Recompute();
}

void CPlayerColors::SetMapping(uint32_t player, uint32_t colorIndex) {
    if (player < 1 || player >= PlayerCount || colorIndex < 1 || colorIndex >= PaletteSize)
        return;
    // Two players may share an entry; nothing here keeps the mapping unique.
    m_mapping[player] = colorIndex;
    Recompute();
}

void CPlayerColors::Recompute() {
    for (uint32_t p = 0; p < PlayerCount; ++p) {
        const uint32_t c = m_mapping[p];
        const SColor& colour = m_palette[c];
        m_packed[p] = Pack(colour);
        m_stored[p] = colour;
        RGBAToRGBAReal(m_real[p], colour);
        // The minimap list has its own length, so the same index is checked against it separately.
        const uint32_t miniMapEntry = c < m_props.miniMapColors.size() ? c : 0;
        m_miniMap[p] = m_props.GetMiniMapColor(miniMapEntry);
        m_tables.SetColor(p, m_packed[p]);
    }
}

void InitializePlayerColors() {
    if (CPlayerColors* colors = Current())
        colors->Initialize();
}

void SetPlayerColorMapping(int32_t player, int32_t colorIndex) {
    CPlayerColors* colors = Current();
    // Tested while still signed, before the casts; the upper limits are left to SetMapping.
    if (!colors || player < 1 || colorIndex < 1)
        return;
    colors->SetMapping(static_cast<uint32_t>(player), static_cast<uint32_t>(colorIndex));
}

}  // namespace ED
