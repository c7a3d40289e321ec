#pragma once

#include "logic/behaviours/heroes/TargetedHeroAbility.h"

#include <cstdint>
#include <vector>

class CProjectileEffectCreator;

namespace EGL {
class CGLETaskArgs;
}

namespace GGL {

class CShurikenAbilityProps : public CTaskAbilityProps {
public:
    static constexpr uint32_t ClassId = 0xEC73CADD;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    float maxArcDegree = 0.0f;
    int32_t numberShuriken = 0;
    uint32_t projectileType = 0;
    float projectileOffsetHeight = 0.0f;
    float projectileOffsetFront = 0.0f;
    float projectileOffsetRight = 0.0f;
    uint32_t damageClass = 0;
    int32_t damageAmount = 0;
};

// Ability 15: the order (0x1602F with the target) spends the charge and starts
// "TaskList" (CTargetedHeroAbility). TASK_THROW_SHURIKEN throws one projectile at the target and at
// further hostile units near it, within "Range" of the hero and the arc of
// "MaxArcDegree" around the direction to the target, up to "NumberShuriken"
// in all. A target that can no longer be struck is replaced by the hostile
// unit nearest in angle within the arc; with none the charge comes back.
class CShurikenAbility : public CTargetedHeroAbility {
public:
    static constexpr uint32_t ClassId = 0x3A0D7DAD;
    static constexpr uint32_t AbilityId = 15;
    static constexpr int SetAnimTask = 207;
    static constexpr int ThrowTask = 208;
    static constexpr int TurnTask = 210;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    bool IsAbility(uint32_t ability) const override { return ability == AbilityId; }

    // The hero ability's fields, then "TargetID".
    static const QN::CFieldInfo* GetFieldTable();

    // The damage one projectile carries against the target: never below 1.
    int32_t ComputeDamage(EGL::CGLEEntity& target) const;
    // The ordered target first, then the hostile units near it that the
    // throw also takes, in the search's order.
    std::vector<EGL::CGLEEntity*> TargetsAround(EGL::CGLEEntity& target) const;
    // The record of the projectile thrown at the target.
    void FillProjectile(EGL::CGLEEntity& target, CProjectileEffectCreator& record) const;

protected:
    // The target, replaced when it can no longer be struck; null (and the
    // charge given back) when there is none.
    EGL::CGLEEntity* CurrentTarget() override;

private:
    int OnThrow(EGL::CGLETaskArgs* task);
    bool InArc(const EGL::CGLEEntity& entity, float direction) const;
    uint32_t ChooseAnother(const EGL::CGLEEntity& oldTarget) const;

    const CShurikenAbilityProps* m_shurikenProps = nullptr;
};

}  // namespace GGL
