#pragma once

#include "logic/behaviours/heroes/HeroAbility.h"
#include "logic/behaviours/heroes/HeroAbilityProps.h"

#include <cstdint>

namespace EGL {
class CGLETaskArgs;
}

namespace GGL {

class CConvertBuildingAbilityProps : public CHeroAbilityProps {
public:
    static constexpr uint32_t ClassId = 0xFE86F10D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t conversionTaskList = 0;
    float hpToMsFactor = 0.0f;
};

// Ability 9: the hero walks to a finished, convertible enemy building and
// takes it over after its maximum health times "HPToMSFactor" milliseconds.
// The order neither needs nor spends the charge. A hit breaks it off.
class CConvertBuildingAbility : public CHeroAbility {
public:
    static constexpr uint32_t ClassId = 0xFF68C96D;
    static constexpr uint32_t AbilityId = 9;
    static constexpr int MoveToBuildingTask = 172;
    static constexpr int ConvertBuildingTask = 173;
    static constexpr int ConvertState = 26;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    bool IsAbility(uint32_t ability) const override { return ability == AbilityId; }

    // The ability's fields, then "TimeToConvert".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t timeToConvert = 0;

private:
    EGL::CGLEEntity* Building() const;
    // Leaves the conversion state, when in it.
    void LeaveState();
    void OnOrder(QN::CEvent* event);
    void OnHurt(QN::CEvent* event);
    void OnBuildingDropped(QN::CEvent* event);
    int OnMoveToBuilding(EGL::CGLETaskArgs* task);
    int OnConvert(EGL::CGLETaskArgs* task);
    int OnConvertState(int budget);

    const CConvertBuildingAbilityProps* m_convertProps = nullptr;
};

}  // namespace GGL
