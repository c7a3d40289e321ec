#include "logic/behaviours/units/SniperAbility.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/battle/BattleSupport.h"
#include "logic/behaviours/heroes/HeroBattleLink.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/behaviours/units/AbilitySupport.h"
#include "logic/engine/EngineEvents.h"
#include "logic/engine/EngineFieldTypes.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/EventValue.h"
#include "logic/engine/Handlers.h"
#include "logic/game/DamageRule.h"

#include <algorithm>

namespace GGL {

namespace {

const QN::CPropsRegistration s_sniperAbilityProps(CSniperAbility::ClassId, CSniperAbilityProps::ClassId);

template <uint32_t Id>
using TSniperAbilityHandler = EGL::TEventHandler<Id, QN::CEvent, CSniperAbility>;
template <int Id>
using TSniperAbilityTask = EGL::TTaskHandler<Id, EGL::CGLETaskArgs, CSniperAbility>;

}  // namespace

const QN::CFieldInfo* CSniperAbilityProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CSniperAbilityProps;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbilityProps), CHeroAbilityProps::GetFieldTable()),
        CFieldInfo::Member("TaskList", QN_FIELD_OFFSET(P, taskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::Member("Animation", QN_FIELD_OFFSET(P, animation), 4, &EGL::AnimationFieldHandler),
        CFieldInfo::Member("Range", QN_FIELD_OFFSET(P, range), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("DamageFactor", QN_FIELD_OFFSET(P, damageFactor), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CSniperAbility::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbility), CHeroAbility::GetFieldTable()),
        CFieldInfo::Member("TargetID", QN_FIELD_OFFSET(CSniperAbility, targetId), 4, &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CSniperAbility::AddHandlers(uint32_t id) {
    CHeroAbility::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CSniperAbility;
    entity->AddEventHandler(OrderEvent, new TSniperAbilityHandler<OrderEvent>(this, &Self::OnOrder));
    entity->AddEventHandler(RangeQuery, new TSniperAbilityHandler<RangeQuery>(this, &Self::OnRange));
    entity->AddTaskHandler(SetAnimTask, new TSniperAbilityTask<SetAnimTask>(this, &Self::OnSetAnim));
    entity->AddTaskHandler(TurnTask, new TSniperAbilityTask<TurnTask>(this, &Self::OnTurn));
    entity->AddTaskHandler(SnipeTask, new TSniperAbilityTask<SnipeTask>(this, &Self::OnSnipe));
}

void CSniperAbility::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CHeroAbility::SetPropsAfterLoad(props);
    m_sniperProps = dynamic_cast<const CSniperAbilityProps*>(props);
}

void CSniperAbility::OnOrder(QN::CEvent* event) {
    auto* order = EGL::EventCast<EGL::CEvent1Entity>(event);
    EGL::CGLEEntity* hero = GetEntity();
    if (!order || !hero || !TryUseCharge())
        return;
    if (!HeroBattle::EnterCommand(*hero, HeroEvent::CommandAbility))
        return;
    targetId = order->GetEntityID();
    if (m_sniperProps && m_sniperProps->taskList != 0)
        hero->SetTaskListByID(m_sniperProps->taskList, true);
}

void CSniperAbility::OnRange(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueFloat>(event))
        query->SetValue(m_sniperProps ? m_sniperProps->range : 0.0f);
}

int CSniperAbility::OnSetAnim(EGL::CGLETaskArgs* /*task*/) {
    if (EGL::CGLEEntity* hero = GetEntity(); hero && m_sniperProps)
        AbilitySupport::PlayAnimation(*hero, m_sniperProps->animation);
    return 0;
}

EGL::CGLEEntity* CSniperAbility::ValidTarget() const {
    const EGL::CGLEEntity* hero = GetEntity();
    EGL::CGLEEntity* target = EGL::GetEntityByID(targetId);
    if (!hero || !target || !m_sniperProps)
        return nullptr;
    return AbilitySupport::IsReachableTarget(*hero, *target, m_sniperProps->range) ? target : nullptr;
}

int CSniperAbility::OnTurn(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* hero = GetEntity();
    EGL::CGLEEntity* target = ValidTarget();
    if (!hero || !target)
        return 0;
    return AbilitySupport::TurnTowards(*hero, target->GetPosition());
}

int CSniperAbility::OnSnipe(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* hero = GetEntity();
    EGL::CGLEEntity* target = ValidTarget();
    if (!hero || !target)
        return 0;
    // A negative factor would heal the target: nothing is dealt then.
    const int32_t amount = std::max(
        0, BattleSupport::Truncate(static_cast<float>(target->GetMaxHealth()) * m_sniperProps->damageFactor));
    QN::Log("Hero %u of player %d snipes %u for %d.\n", static_cast<unsigned>(hero->GetID()), hero->GetPlayer(),
            static_cast<unsigned>(target->GetID()), amount);
    HurtEntity(hero, target, amount);
    return 0;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CSniperAbilityProps);
QN_REGISTER_CLASS(GGL::CSniperAbility);
