/*
 * Deals one blow worth a share of the target's maximum health. AddHandlers ties the order, range
 * query and turning to the shared targeting code and SnipeTask to OnSnipe, which asks
 * CurrentTarget for the unit behind targetId when the task runs. The props set by
 * SetPropsAfterLoad supply the factor, and without them no shot is dealt.
 */
#include "logic/behaviours/units/SniperAbility.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/battle/BattleSupport.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Handlers.h"
#include "logic/game/DamageRule.h"
#include "logic/interfaces/events/HeroEventIds.h"

#include <algorithm>

namespace GGL {

namespace {

const QN::CPropsRegistration s_sniperAbilityProps(CSniperAbility::ClassId, CSniperAbilityProps::ClassId);

template <int Id>
using TSniperAbilityTask = EGL::TTaskHandler<Id, EGL::CGLETaskArgs, CSniperAbility>;

}  // namespace

const QN::CFieldInfo* CSniperAbilityProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CSniperAbilityProps;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CTaskAbilityProps), CTaskAbilityProps::GetFieldTable()),
        CFieldInfo::Member("DamageFactor", QN_FIELD_OFFSET(P, damageFactor), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// The base entry is the table of CHeroAbility, so the inherited targetId has to be listed here to
// be part of this class's fields.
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
    AddTargetHandlers<HeroEvents::SnipeOrder, HeroEvents::SniperRange, SetAnimTask, TurnTask>(*entity);
    entity->AddTaskHandler(SnipeTask, new TSniperAbilityTask<SnipeTask>(this, &CSniperAbility::OnSnipe));
}

void CSniperAbility::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CTargetedHeroAbility::SetPropsAfterLoad(props);
    m_sniperProps = dynamic_cast<const CSniperAbilityProps*>(props);
}

// The entity is looked up by id at each call, so no pointer is held between order and shot. A
// target out of reach is neither replaced nor does it give the charge back.
EGL::CGLEEntity* CSniperAbility::CurrentTarget() {
    EGL::CGLEEntity* target = EGL::GetEntityByID(targetId);
    return target && IsInReach(*target) ? target : nullptr;
}

int CSniperAbility::OnSnipe(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* hero = GetEntity();
    EGL::CGLEEntity* target = CurrentTarget();
    if (!hero || !target || !m_sniperProps)
        return 0;
    // A negative factor would heal the target: nothing is dealt then.
    const int32_t amount = std::max(
        0, BattleSupport::Truncate(static_cast<float>(target->GetMaxHealth()) * m_sniperProps->damageFactor));
    QN::Log("Hero %u of player %d snipes %u for %d.\n", static_cast<unsigned>(hero->GetID()), hero->GetPlayer(),
            static_cast<unsigned>(target->GetID()), amount);
    // The hero is passed as the one who deals the blow. No armour or damage class is applied to
    // the amount in this method.
    HurtEntity(hero, target, amount);
    return 0;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CSniperAbilityProps);
QN_REGISTER_CLASS(GGL::CSniperAbility);
