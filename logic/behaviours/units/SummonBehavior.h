#pragma once

#include "logic/behaviours/heroes/HeroAbility.h"
#include "logic/behaviours/heroes/HeroAbilityProps.h"

#include <cstdint>

namespace EGL {
class CGLETaskArgs;
}

namespace GGL {

class CSummonBehaviorProps : public CHeroAbilityProps {
public:
    static constexpr uint32_t ClassId = 0x15C89FFD;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t summonedEntityType = 0;
    int32_t numberOfSummonedEntities = 0;
    uint32_t summonTaskList = 0;
};

// Ability 4: the order spends the charge and starts "SummonTaskList", whose
// TASK_SUMMON_ENTITIES calls up "NumberOfSummonedEntities" entities of
// "SummonedEntityType" at free cells within 500 of the hero, each tied to
// it under ATTACHMENT_SUMMONER_SUMMONED. When the hero's health reaches 0
// every tie is cut with notice, so the summoned die with it.
class CSummonBehavior : public CHeroAbility {
public:
    static constexpr uint32_t ClassId = 0x2BA19F1D;
    static constexpr uint32_t AbilityId = 4;
    static constexpr int SummonTask = 164;
    static constexpr float Spread = 500.0f;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    bool IsAbility(uint32_t ability) const override { return ability == AbilityId; }

    static const QN::CFieldInfo* GetFieldTable();

private:
    void OnOrder(QN::CEvent* event);
    void OnHealthZero(QN::CEvent* event);
    int OnSummon(EGL::CGLETaskArgs* task);

    const CSummonBehaviorProps* m_summonProps = nullptr;
};

}  // namespace GGL
