#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>
#include <vector>

namespace GGL {

class CBombBehaviorProperties : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x483AEA17;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    float radius = 0.0f;
    float delay = 0.0f;
    int32_t damage = 100;
    uint32_t explodeEffectID = 0;
    std::vector<uint32_t> affectedEntityType;
};

// A bomb: it counts "Delay" seconds down from its creation and explodes:
// "Damage" to everything hostile within "Radius", the same once more to the
// three nearest of each listed type that belong to another player, an
// effect, and it is gone.
class CBombBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x76AE8807;
    static constexpr int CountdownState = 0;
    static constexpr int NearestPerType = 3;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // At creation: the countdown from "Delay", and the counting state.
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // After loading the saved countdown stays.
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;

    // The base's fields, then "RemainingTurns".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t remainingTurns = 0;

private:
    void Explode();
    int OnCountdown(int thousandths);

    const CBombBehaviorProperties* m_props = nullptr;
};

}  // namespace GGL
