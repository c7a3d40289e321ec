#pragma once

#include "display/effects/Effect.h"
#include "logic/interfaces/BitGridView.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

namespace EGL {
class IGLEEffectsDisplay;
}

namespace GGlue {
struct CEffectsDisplayTable;
}

namespace ED {

class CVisibleRegionGrid;

// The effect types whose look covers the whole view and follows the gfx sets:
// the game display's global effects show them (the rain, then the snow).
inline constexpr std::array<const char*, 2> GlobalEffectTypeNames = {"FXRain", "FXSnow"};

// The visible effects as the display keeps them.
class IDEVisibleEffectManager {
public:
    virtual ~IDEVisibleEffectManager() = default;
    virtual void Update(int32_t turn, float time) = 0;
    virtual void Render(float time) = 0;
};

// What one update reads; any member may be missing.
struct SVisibleEffectSources {
    EGL::IGLEEffectsDisplay* effects = nullptr;         // none: no effects
    const GGlue::CEffectsDisplayTable* types = nullptr;  // none: no display effects are made
    // The regions drawn this frame; none: no region test.
    const CVisibleRegionGrid* regions = nullptr;
    int32_t regionsAcross = 0;                           // the landscape's regions
    int32_t regionsDown = 0;
    // The cells the viewing player sees now; none: every cell is seen.
    std::optional<EGL::CBitGridView> seenNow;
    uint32_t switches = 0;                               // the render switches
    // The types of GlobalEffectTypeNames (0: no such type); their logic
    // effects get no entry, as the global effects draw them already.
    std::array<uint32_t, GlobalEffectTypeNames.size()> globalTypes{};
    SEffectContext context;                              // handed to each display effect
};

// One display effect per logic effect worth showing: in the landscape's
// regions, in a region drawn this frame (effects at (0, 0) have no place
// and skip that test) and, with the fog of war on, on a cell the viewing
// player sees now; the global weather types (globalTypes) are left to the
// game display's global effects. An effect is made by the class of its
// type's display props ("Class" 0: kept without a display effect) and
// updated each frame unless effects are switched off (0x20); it is
// destroyed in the first update that no longer finds its logic effect so,
// and made anew when the effect comes back. Effects outside the landscape's regions are skipped.
// One instance at a time is reached through GetVisibleEffectManager.
class CDEVisibleEffectManager final : public IDEVisibleEffectManager {
public:
    static constexpr float RegionSize = 3200.0f;  // world units: 32 cells of 100
    static constexpr float CellSize = 100.0f;

    CDEVisibleEffectManager();
    ~CDEVisibleEffectManager() override;
    CDEVisibleEffectManager(const CDEVisibleEffectManager&) = delete;
    CDEVisibleEffectManager& operator=(const CDEVisibleEffectManager&) = delete;

    // Reads its sources from the display and logic globals.
    void Update(int32_t turn, float time) override;
    void Update(int32_t turn, float time, const SVisibleEffectSources& sources);
    void Render(float time) override;

    size_t GetEntryCount() const { return m_entries.size(); }
    // True when the logic effect has an entry.
    bool HasEntry(uint32_t effectId) const { return m_entries.count(effectId) != 0; }
    // The entry's display effect; null without one or without the entry.
    IEffect* GetEffect(uint32_t effectId) const;

private:
    struct SEntry {
        bool generation = false;
        uint32_t effectId = 0;
        std::unique_ptr<IEffect> effect;
    };

    bool IsShown(float x, float y, const SVisibleEffectSources& sources) const;
    void Collect(const SVisibleEffectSources& sources);
    std::unique_ptr<IEffect> Create(uint32_t effectId, const SVisibleEffectSources& sources) const;

    bool m_generation = false;
    std::unordered_map<uint32_t, SEntry> m_entries;
};

// The manager, or null while none exists.
CDEVisibleEffectManager* GetVisibleEffectManager();

// The update's sources from the display and logic globals.
SVisibleEffectSources VisibleEffectSourcesFromGlobals();

}  // namespace ED
