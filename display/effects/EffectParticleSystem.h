#pragma once

#include "display/effects/Effect.h"
#include "display/props/DisplayEffectProps.h"

#include <cstdint>

struct RpClump;
struct RwFrame;
struct RwV3d;

namespace ED {

// A copy of a model's clump placed in the display world, where the engine
// animates and draws it; it does nothing per frame and leaves the world when
// destroyed. A model id of 0 or a model that cannot be had gives an effect
// without a clump, which does nothing.
class CEffectParticleSystem final : public IEffect {
public:
    static constexpr uint32_t ClassId = 0x22C757DD;
    uint32_t GetClassIdentifier() const override { return ClassId; }

    // Made by the class factory; Init places it.
    CEffectParticleSystem() = default;
    // Placed at once: the model's clump at `position` (world units), in the
    // context's world (for the display behaviours).
    CEffectParticleSystem(uint32_t modelId, const RwV3d& position,
                          const SEffectContext& context = EffectContextFromGlobals());
    ~CEffectParticleSystem() override;
    CEffectParticleSystem(const CEffectParticleSystem&) = delete;
    CEffectParticleSystem& operator=(const CEffectParticleSystem&) = delete;

    // Keeps the source; props that are no CEffectParticleSystemProps do
    // nothing more, others place the model on the ground at the effect.
    void Init(EGL::IEffectDisplay* logic, const CEffectProps& props) override;
    void Update(int32_t, float) override {}
    void Render(float) override {}

    // The clump's frame, for hanging it on a model's hierarchy; null without a clump.
    RwFrame* GetFrame() const;
    RpClump* GetClump() const { return m_clump; }
    EGL::IEffectDisplay* GetSource() const { return m_source; }

private:
    void Build(uint32_t modelId, const RwV3d& position);

    EGL::IEffectDisplay* m_source = nullptr;
    RpClump* m_clump = nullptr;
};

}  // namespace ED
