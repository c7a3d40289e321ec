#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace GGL {

class CTorchBehaviorProperties : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x2EDC3C97;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    float duration = 0.0f;
};

// A placed torch: it burns "Duration" seconds (at least one turn), its
// exploration shrinking each turn in step with the turns left, and then
// puts itself out.
class CTorchBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0xA27E4FF7;
    static constexpr int BurnState = 0;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // At creation: the turns from the duration, and the burning state.
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // After loading the saved turns stay.
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;

    // "RemainingTurns", "TotalTurns", "InitialExplorationRange".
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t remainingTurns = 0;
    uint32_t totalTurns = 0;
    float initialExplorationRange = 0.0f;

private:
    int OnBurn(int thousandths);
};

}  // namespace GGL
