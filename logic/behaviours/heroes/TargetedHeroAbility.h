#pragma once

#include "logic/behaviours/heroes/HeroAbility.h"
#include "logic/behaviours/heroes/TaskAbilityProps.h"
#include "logic/engine/Entity.h"
#include "logic/engine/Handlers.h"

#include <cstdint>

namespace EGL {
class CGLETaskArgs;
}

namespace GGL {

// The base of a hero ability aimed at one entity. Its order (an event with the
// target) spends the charge, puts the hero's battle behaviour into the ability
// command, keeps the target and starts the props' "TaskList"; the range query
// answers "Range" (0 without props); the animation task plays "Animation";
// the turn task turns the hero towards CurrentTarget (nothing without one).
// A derived ability registers these four with AddTargetHandlers and its own
// tasks beside them; the target id is its field to save.
class CTargetedHeroAbility : public CHeroAbility {
public:
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;

    uint32_t targetId = 0;

protected:
    // Registers the order, the range query, the animation task and the turn task.
    template <uint32_t OrderEvent, uint32_t RangeQuery, int SetAnimTask, int TurnTask>
    void AddTargetHandlers(EGL::CGLEEntity& hero);

    // The target the next task acts on; null when there is none.
    virtual EGL::CGLEEntity* CurrentTarget() = 0;
    // Within "Range" of the hero, alive and not hidden; false without props or hero.
    bool IsInReach(EGL::CGLEEntity& target) const;

    const CTaskAbilityProps* m_targetProps = nullptr;

private:
    void OnOrder(QN::CEvent* event);
    void OnRange(QN::CEvent* event);
    int OnSetAnim(EGL::CGLETaskArgs* task);
    int OnTurn(EGL::CGLETaskArgs* task);
};

template <uint32_t OrderEvent, uint32_t RangeQuery, int SetAnimTask, int TurnTask>
void CTargetedHeroAbility::AddTargetHandlers(EGL::CGLEEntity& hero) {
    using Self = CTargetedHeroAbility;
    hero.AddEventHandler(OrderEvent, new EGL::TEventHandler<OrderEvent, QN::CEvent, Self>(this, &Self::OnOrder));
    hero.AddEventHandler(RangeQuery, new EGL::TEventHandler<RangeQuery, QN::CEvent, Self>(this, &Self::OnRange));
    hero.AddTaskHandler(SetAnimTask,
                        new EGL::TTaskHandler<SetAnimTask, EGL::CGLETaskArgs, Self>(this, &Self::OnSetAnim));
    hero.AddTaskHandler(TurnTask, new EGL::TTaskHandler<TurnTask, EGL::CGLETaskArgs, Self>(this, &Self::OnTurn));
}

}  // namespace GGL
