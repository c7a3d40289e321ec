#pragma once

#include "core/Signal.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace GD {

// The three status values of a weather effect for one gfx set.
struct SGfxSetEffectStatus {
    float values[3] = {0.0f, 0.0f, 0.0f};
    bool operator==(const SGfxSetEffectStatus&) const = default;
};

// A weather effect that covers the whole view ("FXRain", "FXSnow") with its
// status per gfx set. Reading a gfx set beyond the table answers entry 0 (all
// 0 while the table is empty); writing one grows the table. Gfx sets above
// MaxGfxSet are refused (logged) so a script cannot grow it without bound.
// The drawing itself comes with the weather effects; until then Update and
// Render do nothing.
class CGlobalEffect {
public:
    static constexpr int32_t MaxGfxSet = 255;

    explicit CGlobalEffect(const char* name) : m_name(name) {}

    const std::string& GetName() const { return m_name; }
    void Update(int32_t turn, float gameTime, double realTime);
    void Render(float time);

    // Negative sets change nothing.
    void SetStatus(int32_t gfxSet, const SGfxSetEffectStatus& status);
    // Copies the entry of `from` (entry 0 beyond the table) to `to`; nothing when either is negative.
    void CloneStatus(int32_t to, int32_t from);
    SGfxSetEffectStatus GetStatus(int32_t gfxSet) const;
    size_t GetStatusCount() const { return m_status.size(); }

private:
    bool Accepts(int32_t gfxSet) const;

    std::string m_name;
    std::vector<SGfxSetEffectStatus> m_status;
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
