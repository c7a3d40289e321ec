#pragma once

#include "core/Signal.h"
#include "display/effects/Effect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ED {
class CEffectDisplay;
class CRenderSettings;
struct CGfxSetTransitionStatus;
}  // namespace ED

namespace GGlue {
struct CEffectsDisplayTable;
}

namespace GD {

// A weather effect's entry for one gfx set: blend begin, blend end, status.
struct SGfxSetEffectStatus {
    float values[3] = {0.0f, 0.0f, 0.0f};
    bool operator==(const SGfxSetEffectStatus&) const = default;
};

// What a global effect reads: the display-side effect-type table (type ids
// by name, display props by type id), the render settings whose gfx-set
// transitions it follows, and the context its display effect is made with.
// Null members leave the effect without that part.
struct SGlobalEffectSources {
    const GGlue::CEffectsDisplayTable* types = nullptr;
    ED::CRenderSettings* settings = nullptr;
    ED::SEffectContext context;
};

// The sources of the display globals (all null without them).
SGlobalEffectSources GlobalEffectSourcesFromGlobals();

// A weather effect that covers the whole view ("FXRain", "FXSnow") with its
// status per gfx set {blend begin, blend end, status}. Reading a gfx set
// beyond the table answers entry 0 (all 0 while the table is empty);
// writing one grows the table. Gfx sets above MaxGfxSet are refused
// (logged) so a script cannot grow it without bound.
//
// Every gfx-set transition of the render settings sets the start turn and
// duration of the effect's source from the two sets' entries (N new, O old,
// D the transition's duration in turns, S its start turn):
//   N > 0, O <= 0: start max(1, trunc(D x N.begin + S)), no end (-1);
//   N > 0, O > 0:  start 1, no end;
//   N <= 0, O <= 0: start 0, duration 0 (off);
//   N <= 0, O > 0: start 1, duration max(1, trunc(D x N.end + S)) - 1.
// The display effect is made, by the class its type's display props name,
// on the first update that finds a start turn of 1 or more, and kept; when
// it cannot be made the next update tries again.
class CGlobalEffect {
public:
    static constexpr int32_t MaxGfxSet = 255;

    explicit CGlobalEffect(const char* name);
    CGlobalEffect(const char* name, const SGlobalEffectSources& sources);
    ~CGlobalEffect();
    CGlobalEffect(const CGlobalEffect&) = delete;
    CGlobalEffect& operator=(const CGlobalEffect&) = delete;

    const std::string& GetName() const { return m_name; }
    void Update(int32_t turn, float gameTime, double realTime);
    void Render(float time);

    // Negative sets change nothing.
    void SetStatus(int32_t gfxSet, const SGfxSetEffectStatus& status);
    // Copies the entry of `from` (entry 0 beyond the table) to `to`; nothing when either is negative.
    void CloneStatus(int32_t to, int32_t from);
    SGfxSetEffectStatus GetStatus(int32_t gfxSet) const;
    size_t GetStatusCount() const { return m_status.size(); }

    // The transition handler (connected to the render settings' signal).
    void OnTransition(const ED::CGfxSetTransitionStatus& transition);

    uint32_t GetTypeId() const;
    const ED::CEffectDisplay& GetSource() const { return *m_source; }
    ED::IEffect* GetDisplayEffect() const { return m_effect.get(); }

private:
    bool Accepts(int32_t gfxSet) const;
    void MakeEffect();

    std::string m_name;
    std::vector<SGfxSetEffectStatus> m_status;
    SGlobalEffectSources m_sources;
    std::unique_ptr<ED::CEffectDisplay> m_source;
    std::unique_ptr<ED::IEffect> m_effect;
};

// The rain and the snow of the game display. Both are made anew on every
// reset signal of the display globals (their status tables empty again).
class CGlobalEffects {
public:
    // Connects Recreate to `resetSignal` (may be null) until destruction.
    explicit CGlobalEffects(QN::TSignal<bool>* resetSignal);
    ~CGlobalEffects();
    CGlobalEffects(const CGlobalEffects&) = delete;
    CGlobalEffects& operator=(const CGlobalEffects&) = delete;

    void Update(int32_t turn, float gameTime, double realTime);
    void Render(float time);
    // Releases both effects and makes them anew; the flag is not used.
    void Recreate(bool flag);

    CGlobalEffect* GetRain() const { return m_rain.get(); }
    CGlobalEffect* GetSnow() const { return m_snow.get(); }

private:
    std::unique_ptr<CGlobalEffect> m_rain;
    std::unique_ptr<CGlobalEffect> m_snow;
    QN::TSignal<bool>* m_resetSignal;
};

}  // namespace GD
