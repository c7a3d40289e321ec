#pragma once

#include "logic/behaviours/heroes/HeroAbility.h"
#include "logic/behaviours/heroes/HeroAbilityProps.h"

#include <cstdint>

namespace EGL {
class CGLETaskArgs;
}

namespace GGL {

class CConvertDorvainAbilityProps : public CHeroAbilityProps {
public:
    static constexpr uint32_t ClassId = 0xD7F5781D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t conversionTaskList = 0;
    float hpToMsFactor = 0.0f;  // milliseconds per point of the target's maximum health
    float conversionStartRange = 0.0f;
    float conversionMaxRange = 0.0f;
};

// Ability 10: the hero walks up to an enemy unit (a soldier's leader, with
// its group) and talks it over to its player. The time is the unit's
// maximum health times "HPToMSFactor" in milliseconds, counted only while
// the unit stays within "ConversionMaxRange". Only units hostile to the
// hero's player that answer "Convertible" are taken; any other order keeps
// the charge. A hit on the hero breaks the conversion off.
class CConvertDorvainAbility : public CHeroAbility {
public:
    static constexpr uint32_t ClassId = 0xE8276B7D;
    static constexpr uint32_t AbilityId = 10;
    static constexpr int MoveToDorvainTask = 178;
    static constexpr int ConvertDorvainTask = 179;
    static constexpr int ConvertState = 28;
    static constexpr int SetDefaultReactionTask = 112;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    bool IsAbility(uint32_t ability) const override { return ability == AbilityId; }

    // The ability's fields, then "TimeToConvert" and "ConversionNotStarted".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t timeToConvert = 0;  // milliseconds left
    bool conversionNotStarted = false;

private:
    // The unit the order names, or its leader; null when it may not be converted.
    EGL::CGLEEntity* ConvertibleTarget(uint32_t id) const;
    EGL::CGLEEntity* Unit() const;
    void GoIdle();
    void OnOrder(QN::CEvent* event);
    void OnHurt(QN::CEvent* event);
    void OnUnitDropped(QN::CEvent* event);
    void OnInterrupted(QN::CEvent* event);
    int OnMoveToUnit(EGL::CGLETaskArgs* task);
    int OnConvert(EGL::CGLETaskArgs* task);
    int OnConvertState(int budget);

    const CConvertDorvainAbilityProps* m_convertProps = nullptr;
};

}  // namespace GGL
