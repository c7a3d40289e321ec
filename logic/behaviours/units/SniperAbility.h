#pragma once

#include "logic/behaviours/heroes/TargetedHeroAbility.h"

#include <cstdint>

namespace EGL {
class CGLETaskArgs;
}

namespace GGL {

class CSniperAbilityProps : public CTaskAbilityProps {
public:
    static constexpr uint32_t ClassId = 0x04BE9AED;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    float damageFactor = 0.0f;
};

// Ability 14: the order (0x1602D with the target) spends the charge and
// starts "TaskList" (CTargetedHeroAbility); its TASK_SNIPE takes
// "DamageFactor" of the target's maximum health in one blow, when the target
// still lives, stands within "Range" and is not hidden. An interrupted shot
// keeps the charge spent.
class CSniperAbility : public CTargetedHeroAbility {
public:
    static constexpr uint32_t ClassId = 0xD167211D;
    static constexpr uint32_t AbilityId = 14;
    static constexpr int SetAnimTask = 202;
    static constexpr int SnipeTask = 203;
    static constexpr int TurnTask = 209;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    bool IsAbility(uint32_t ability) const override { return ability == AbilityId; }

    // The hero ability's fields, then "TargetID".
    static const QN::CFieldInfo* GetFieldTable();

protected:
    // The target while it may be shot; null otherwise.
    EGL::CGLEEntity* CurrentTarget() override;

private:
    int OnSnipe(EGL::CGLETaskArgs* task);

    const CSniperAbilityProps* m_sniperProps = nullptr;
};

}  // namespace GGL
