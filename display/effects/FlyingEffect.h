#pragma once

#include "display/effects/Effect.h"
#include "display/props/DisplayEffectProps.h"
#include "logic/interfaces/slots/FlyingEffectSlot.h"

#include <cstdint>

struct RpClump;

namespace ED {

// Where a flight stands t seconds after its start: straight from the start
// towards the target at the flight's speed, at height c + b t - a t^2,
// pitched along the height's slope (radians, nose up positive). A flight
// whose target is its start has no direction and one without speed no
// slope: both stay at the start and fly level.
struct SFlightPose {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float pitch = 0.0f;
};
SFlightPose ComputeFlightPose(const EGL::SSlotArgsFlyingEffect& flight, float t);

// A model flying the ballistic path of a logic flying effect: turned to the
// flight's orientation, pitched along its path, its ground height kept in
// the clump's display data for the shadow walk. Props that are no
// CFlyingEffectProps, no model or a logic effect that does not fly give an
// effect without a clump, which does nothing.
class CFlyingEffect final : public IEffect {
public:
    static constexpr uint32_t ClassId = 0xFCD5C1E7;
    uint32_t GetClassIdentifier() const override { return ClassId; }

    CFlyingEffect() = default;
    ~CFlyingEffect() override;
    CFlyingEffect(const CFlyingEffect&) = delete;
    CFlyingEffect& operator=(const CFlyingEffect&) = delete;

    void Init(EGL::IEffectDisplay* logic, const CEffectProps& props) override;
    // Places the model where the flight is at `time`.
    void Update(int32_t turn, float time) override;
    // The world draws the clump.
    void Render(float) override {}

    RpClump* GetClump() const { return m_clump; }

private:
    EGL::IEffectDisplay* m_logic = nullptr;
    RpClump* m_clump = nullptr;
};

// The flight of a logic effect that flies; false for any other.
bool GetFlight(EGL::IEffectDisplay* logic, EGL::SSlotArgsFlyingEffect& flight);

}  // namespace ED
