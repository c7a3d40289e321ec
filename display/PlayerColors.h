#pragma once

#include "display/DisplayProps.h"
#include "render/ext/PlayerColorTables.h"

#include <cstdint>

namespace QN {
template <class... Args>
class TSignal;
}

namespace ED {

// Four floats (red, green, blue, alpha) from a colour, each byte / 255.
void RGBAToRGBAReal(float out[4], const SColor& colour);

class IPlayerColors {
public:
    virtual ~IPlayerColors() = default;
    virtual void Release() = 0;
    virtual void Initialize() = 0;
    virtual void SetMapping(uint32_t player, uint32_t colorIndex) = 0;
};

// The colour of each player 0 to 8: a palette of 17 colours from the display
// properties' "PlayerColor" entries and a mapping from player to palette
// entry that scripts may change (player 0 keeps entry 0). While it lives it
// publishes the packed and float colours to the model rendering; it
// initialises at construction and whenever the reset signal fires.
class CPlayerColors final : public IPlayerColors {
public:
    static constexpr uint32_t PaletteSize = 17;
    static constexpr uint32_t PlayerCount = CPlayerColorTables::Count;

    // `resetSignal` may be null; the properties must outlive the object.
    CPlayerColors(const CDisplayProps& props, QN::TSignal<bool>* resetSignal);
    ~CPlayerColors() override;
    CPlayerColors(const CPlayerColors&) = delete;
    CPlayerColors& operator=(const CPlayerColors&) = delete;

    void Release() override { delete this; }
    // Copies the palette, makes the mapping the identity and recomputes.
    void Initialize() override;
    // Only for player 1..8 and index 1..16.
    void SetMapping(uint32_t player, uint32_t colorIndex) override;

    uint32_t GetMapping(uint32_t player) const { return m_mapping[player]; }
    uint32_t GetPacked(uint32_t player) const { return m_packed[player]; }
    SColor GetColor(uint32_t player) const { return m_stored[player]; }
    const float* GetReal(uint32_t player) const { return m_real[player]; }
    SColor GetMiniMapColor(uint32_t player) const { return m_miniMap[player]; }

private:
    void OnReset(bool) { Initialize(); }
    void Recompute();

    const CDisplayProps& m_props;
    QN::TSignal<bool>* m_resetSignal;
    CPlayerColorTables m_tables;
    SColor m_palette[PaletteSize];
    uint32_t m_mapping[PlayerCount];
    uint32_t m_packed[PlayerCount];
    SColor m_stored[PlayerCount];
    float m_real[PlayerCount][4];
    SColor m_miniMap[PlayerCount];
};

// The script functions "InitializePlayerColors" and "SetPlayerColorMapping":
// nothing without the display globals or their player colours; the mapping
// also nothing unless both values are at least 1.
void InitializePlayerColors();
void SetPlayerColorMapping(int32_t player, int32_t colorIndex);

}  // namespace ED
