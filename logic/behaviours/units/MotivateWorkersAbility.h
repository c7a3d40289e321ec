#pragma once

#include "logic/behaviours/heroes/HeroAbility.h"
#include "logic/behaviours/heroes/HeroAbilityProps.h"

#include <cstdint>

namespace EGL {
class CGLETaskArgs;
}

namespace GGL {

class CMotivateWorkersAbilityProps : public CHeroAbilityProps {
public:
    static constexpr uint32_t ClassId = 0x69BEA76D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t taskList = 0;
    uint32_t animation = 0;
    float range = 0.0f;
    int32_t workTimeBonus = 0;
    uint32_t effect = 0;
};

// Ability 17: the order (0x1602C) spends the charge, puts the battle
// behaviour into the ability command and starts "TaskList"; its
// TASK_PERFORM_MOTIVATION adds "WorkTimeBonus" to the work time of every
// worker of the hero's own or a friendly player within "Range" in the
// hero's landscape sector.
class CMotivateWorkersAbility : public CHeroAbility {
public:
    static constexpr uint32_t ClassId = 0x33A2FBFD;
    static constexpr uint32_t AbilityId = 17;
    static constexpr int SetAnimTask = 200;
    static constexpr int MotivateTask = 201;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    bool IsAbility(uint32_t ability) const override { return ability == AbilityId; }

    static const QN::CFieldInfo* GetFieldTable();

private:
    void OnOrder(QN::CEvent* event);
    int OnSetAnim(EGL::CGLETaskArgs* task);
    int OnMotivate(EGL::CGLETaskArgs* task);

    const CMotivateWorkersAbilityProps* m_motivateProps = nullptr;
};

}  // namespace GGL
