/*
 * Carries a hero ability aimed at one entity from order to tasks: OnOrder spends the charge,
 * enters the command, stores the target id and starts the task list, and OnSetAnim and OnTurn then
 * serve the tasks. They share the props pointer that SetPropsAfterLoad keeps.
 */
#include "logic/behaviours/heroes/TargetedHeroAbility.h"

#include "logic/behaviours/heroes/HeroBattleLink.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/behaviours/units/AbilitySupport.h"
#include "logic/engine/EventCast.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"

namespace GGL {

void CTargetedHeroAbility::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CHeroAbility::SetPropsAfterLoad(props);
    // The cast gives null for props of another type, so each use of the pointer tests it first.
    m_targetProps = dynamic_cast<const CTaskAbilityProps*>(props);
}

bool CTargetedHeroAbility::IsInReach(EGL::CGLEEntity& target) const {
    const EGL::CGLEEntity* hero = GetEntity();
    return hero && m_targetProps && AbilitySupport::IsReachableTarget(*hero, target, m_targetProps->range);
}

void CTargetedHeroAbility::OnOrder(QN::CEvent* event) {
    auto* order = EGL::EventCast<EGL::CEvent1Entity>(event);
    EGL::CGLEEntity* hero = GetEntity();
    // TryUseCharge is tested last, so a wrong event or a missing hero costs no charge.
    if (!order || !hero || !TryUseCharge())
        return;
    if (!HeroBattle::EnterCommand(*hero, HeroEvent::CommandAbility))
        return;
    // Stored before the task list starts, so the id is in place for its first task.
    targetId = order->GetEntityID();
    if (m_targetProps && m_targetProps->taskList != 0)
        hero->SetTaskListByID(m_targetProps->taskList, true);
}

void CTargetedHeroAbility::OnRange(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueFloat>(event))
        query->SetValue(m_targetProps ? m_targetProps->range : 0.0f);
}

int CTargetedHeroAbility::OnSetAnim(EGL::CGLETaskArgs* /*task*/) {
    if (EGL::CGLEEntity* hero = GetEntity(); hero && m_targetProps)
        AbilitySupport::PlayAnimation(*hero, m_targetProps->animation);
    return 0;
}

int CTargetedHeroAbility::OnTurn(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* target = CurrentTarget();
    if (!target)
        return 0;
    return AbilitySupport::TurnTowards(*GetEntity(), target->GetPosition());
}

}  // namespace GGL
