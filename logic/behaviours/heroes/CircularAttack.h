#pragma once

#include "logic/behaviours/heroes/HeroAbility.h"
#include "logic/behaviours/heroes/HeroAbilityProps.h"
#include "logic/behaviours/heroes/SpecialAttack.h"

#include <cstdint>

namespace EGL {
class CGLETaskArgs;
}

namespace GGL {

class CCircularAttackProps : public CHeroAbilityProps {
public:
    static constexpr uint32_t ClassId = 0xE3FB1C6D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t taskList = 0;
    uint32_t animation = 0;
    uint32_t damageClass = 0;
    int32_t damageAmount = 0;
    float range = 0.0f;
    uint32_t effect = 0;  // 0: none
};

// Ability 7: one special attack that hurts every hostile unit and building
// within "Range" of the hero at once: the damage through the damage-class
// table, the hero's damage modifier and the auras on it, less the target's
// armour, never below 0.
class CCircularAttack : public CHeroAbility, public ISpecialAttack {
public:
    static constexpr uint32_t ClassId = 0x0522330D;
    static constexpr uint32_t AbilityId = 7;
    static constexpr int SetSpecialAttackAnimTask = 168;
    static constexpr int PerformSpecialAttackTask = 169;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    bool IsAbility(uint32_t ability) const override { return ability == AbilityId; }
    uint32_t GetSpecialAttackTaskList() const override;
    void SetSpecialAttackAnim() override;
    void PerformSpecialAttack() override;

    // The damage one target takes.
    int32_t DamageTo(EGL::CGLEEntity& target) const;

    static const QN::CFieldInfo* GetFieldTable();

private:
    void OnOrder(QN::CEvent* event);
    int OnSetAnim(EGL::CGLETaskArgs* task);
    int OnAttack(EGL::CGLETaskArgs* task);

    const CCircularAttackProps* m_attackProps = nullptr;
};

}  // namespace GGL
