#pragma once

#include "logic/behaviours/heroes/HeroAbilityProps.h"
#include "logic/behaviours/heroes/PlacementAbility.h"

#include <cstdint>

namespace EGL {
class CGLETaskArgs;
}

namespace GGL {

class CTorchPlacerBehaviorProperties : public CHeroAbilityProps {
public:
    static constexpr uint32_t ClassId = 0x4D4BE597;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t torchEntity = 0;
    uint32_t taskList = 0;
};

// Ability 12: the order (0x11103 with a position) spends the charge, makes
// the position reachable (the nearest free cell within 1000 in the hero's
// sector when no path leads there) and starts "TaskList": the hero walks
// there and sets up a "TorchEntity". A walk cut short gives the charge back;
// once the torch stands it is spent for good.
class CTorchPlacerBehavior : public CPlacementAbility {
public:
    static constexpr uint32_t ClassId = 0xA5AB3F17;
    static constexpr uint32_t AbilityId = 12;
    static constexpr int GoTask = 204;
    static constexpr int PlaceTask = 205;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    bool IsAbility(uint32_t ability) const override { return ability == AbilityId; }

    // The hero ability's fields, then "StartPosition", "TargetPosition", "PlacedTorch".
    static const QN::CFieldInfo* GetFieldTable();

private:
    void OnOrder(QN::CEvent* event);
    int OnPlace(EGL::CGLETaskArgs* task);

    const CTorchPlacerBehaviorProperties* m_torchProps = nullptr;
};

}  // namespace GGL
