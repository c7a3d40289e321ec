#pragma once

#include "logic/behaviours/heroes/HeroAbility.h"
#include "logic/behaviours/heroes/TaskAbilityProps.h"
#include "logic/behaviours/heroes/SpecialAttack.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace EGL {
class CGLETaskArgs;
}

namespace GGL {

class CInflictFearAbilityProps : public CTaskAbilityProps {
public:
    static constexpr uint32_t ClassId = 0x829758BD;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    float flightDistance = 0.0f;
    int32_t flightDuration = 0;  // seconds
    uint32_t effect = 0;         // 0: none
};

// Ability 8: every hostile unit within "Range" that is not fearless runs
// "FlightDistance" away from the hero and stays held by it (under
// ATTACHMENT_INFLICTOR_TERRORIZED, which makes it ignore orders) for
// "FlightDuration" seconds or until the hero falls.
class CInflictFearAbility : public CHeroAbility, public ISpecialAttack {
public:
    static constexpr uint32_t ClassId = 0x400E6C6D;
    static constexpr uint32_t AbilityId = 8;
    static constexpr int SetSpecialAttackAnimTask = 168;
    static constexpr int PerformSpecialAttackTask = 169;
    static constexpr float FreeSearchRadius = 2500.0f;
    static constexpr float WorldMargin = 100.0f;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    bool IsAbility(uint32_t ability) const override { return ability == AbilityId; }
    uint32_t GetSpecialAttackTaskList() const override;
    void SetSpecialAttackAnim() override;
    void PerformSpecialAttack() override;

    // Where the unit runs to; its own position when there is no free place.
    EGL::C2DVector FlightTarget(const EGL::CGLEEntity& unit) const;

    // The ability's fields, then "SecondsRemaining".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t secondsRemaining = 0;

private:
    void ReleaseAll();
    void OnOrder(QN::CEvent* event);
    void OnSecond(QN::CEvent* event);
    void OnHealthZero(QN::CEvent* event);
    int OnSetAnim(EGL::CGLETaskArgs* task);
    int OnFrighten(EGL::CGLETaskArgs* task);

    const CInflictFearAbilityProps* m_fearProps = nullptr;
};

}  // namespace GGL
