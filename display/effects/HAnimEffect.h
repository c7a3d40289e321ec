#pragma once

#include "display/effects/Effect.h"
#include "display/props/DisplayEffectProps.h"

#include <cstdint>

struct RpClump;
struct RpHAnimHierarchy;
struct RtAnimAnimation;

namespace ED {

// A model standing on the surface at the effect's place, turned by a random
// whole number of degrees (the display's own generator, never the logic's),
// playing its animation on its first hierarchy as game time passes. Props
// that are no CHAnimEffectProps or name no model give an effect without a
// clump, which does nothing.
class CHAnimEffect final : public IEffect {
public:
    static constexpr uint32_t ClassId = 0x11E11B07;
    uint32_t GetClassIdentifier() const override { return ClassId; }

    CHAnimEffect() = default;
    ~CHAnimEffect() override;
    CHAnimEffect(const CHAnimEffect&) = delete;
    CHAnimEffect& operator=(const CHAnimEffect&) = delete;

    void Init(EGL::IEffectDisplay* logic, const CEffectProps& props) override;
    // Advances the animation by the time since the last update; the first
    // update and one at the same or an earlier time advance nothing.
    void Update(int32_t turn, float time) override;
    // The world draws the clump.
    void Render(float) override {}

    RpClump* GetClump() const { return m_clump; }
    RpHAnimHierarchy* GetHierarchy() const { return m_hierarchy; }

private:
    EGL::IEffectDisplay* m_logic = nullptr;
    RpClump* m_clump = nullptr;
    RtAnimAnimation* m_animation = nullptr;
    RpHAnimHierarchy* m_hierarchy = nullptr;
    float m_lastTime = 0.0f;
};

}  // namespace ED
