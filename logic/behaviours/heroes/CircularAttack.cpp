/*
 * Carries out a hero's single blow against the hostile units and buildings around it. An order
 * uses the charge, enters the ability command and gives the hero the task list from the props; the
 * two task handlers then start the animation and deal the damage when their tasks run. Both reach
 * the attack through SpecialAttackFor and the ISpecialAttack methods. The victims are gathered
 * before the first hit lands, and the damage to each is worked out at its own hit. Without props
 * of the right class there is no task list to set and no damage to deal.
 */
#include "logic/behaviours/heroes/CircularAttack.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Event.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/battle/DamageOfHit.h"
#include "logic/behaviours/heroes/AbilityLinks.h"
#include "logic/behaviours/heroes/HeroBattleLink.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/engine/Effect.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/HandlerMap.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/RegionLists.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/DorvainQueries.h"
#include "logic/entities/EntityProfile.h"
#include "logic/game/DamageRule.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"

#include <climits>
#include <vector>

namespace GGL {

namespace {

constexpr uint32_t UnitsAndBuildings = 10;
constexpr int SetAnimTask = 3;

// Pairs the class id of the behaviour with that of its props during static initialisation.
const QN::CPropsRegistration s_circularAttackProps(CCircularAttack::ClassId, CCircularAttackProps::ClassId);

template <int Id>
using TCircularAttackTask = EGL::TTaskHandler<Id, EGL::CGLETaskArgs, CCircularAttack>;

}  // namespace

const QN::CFieldInfo* CCircularAttackProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CCircularAttackProps;
    // The offset and size of an entry must fit its member, so a change of a member's type needs a
    // change here too. The base entry comes first and End closes the table.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbilityProps), CHeroAbilityProps::GetFieldTable()),
        CFieldInfo::Member("TaskList", QN_FIELD_OFFSET(P, taskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::Member("Animation", QN_FIELD_OFFSET(P, animation), 4, &EGL::AnimationFieldHandler),
        CFieldInfo::Member("DamageClass", QN_FIELD_OFFSET(P, damageClass), 4, &GetDamageClassIdFieldHandler()),
        CFieldInfo::Member("DamageAmount", QN_FIELD_OFFSET(P, damageAmount), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Range", QN_FIELD_OFFSET(P, range), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("Effect", QN_FIELD_OFFSET(P, effect), 4, &EGL::EffectTypeFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CCircularAttack::GetFieldTable() {
    // A table of its own: the saved class is found by it.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(CHeroAbility), CHeroAbility::GetFieldTable()),
        QN::CFieldInfo::End(),
    };
    return table;
}

// The base class registers its own handlers first. With no entity the handlers of this class are
// left out.
void CCircularAttack::AddHandlers(uint32_t id) {
    CHeroAbility::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CCircularAttack;
    entity->AddEventHandler(HeroEvents::CircularAttack,
                            new EGL::TEventHandler<HeroEvents::CircularAttack, QN::CEvent, Self>(this, &Self::OnOrder));
    entity->AddTaskHandler(SetSpecialAttackAnimTask,
                           new TCircularAttackTask<SetSpecialAttackAnimTask>(this, &Self::OnSetAnim));
    entity->AddTaskHandler(PerformSpecialAttackTask,
                           new TCircularAttackTask<PerformSpecialAttackTask>(this, &Self::OnAttack));
}

// The cast gives null for props of another class, so each use of m_attackProps checks it first.
void CCircularAttack::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CHeroAbility::SetPropsAfterLoad(props);
    m_attackProps = dynamic_cast<const CCircularAttackProps*>(props);
}

// The charge is tried before the command, so an order without a charge leaves the hero's command
// and tasks as they are. The task list is set last, once the command has been accepted.
void CCircularAttack::OnOrder(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero || !TryUseCharge())
        return;
    if (!HeroBattle::SetCommand(*hero, HeroEvent::CommandAbility))
        return;
    if (m_attackProps && m_attackProps->taskList != 0)
        hero->SetTaskListByID(m_attackProps->taskList, true);
}

// Returns 0 when there are no props, the same value that OnOrder takes as "no task list".
uint32_t CCircularAttack::GetSpecialAttackTaskList() const {
    return m_attackProps ? m_attackProps->taskList : 0;
}

// The call goes to what SpecialAttackFor returns for the hero and this ability, not straight to
// this object. OnAttack does the same.
int CCircularAttack::OnSetAnim(EGL::CGLETaskArgs* /*task*/) {
    if (EGL::CGLEEntity* hero = GetEntity())
        SpecialAttackFor(*hero, *this).SetSpecialAttackAnim();
    return 0;
}

int CCircularAttack::OnAttack(EGL::CGLETaskArgs* /*task*/) {
    if (EGL::CGLEEntity* hero = GetEntity())
        SpecialAttackFor(*hero, *this).PerformSpecialAttack();
    return 0;
}

// Runs the animation task on the hero directly instead of waiting for one in the task list.
// Without props the animation id is 0.
void CCircularAttack::SetSpecialAttackAnim() {
    if (EGL::CGLEEntity* hero = GetEntity()) {
        EGL::CGLETaskArgsAnimation anim;
        anim.taskType = SetAnimTask;
        anim.animId = m_attackProps ? m_attackProps->animation : 0;
        hero->ExecuteTask(anim);
    }
}

// Takes the factors in a fixed order and drops the fraction before the armour comes off. With an
// amount of 50, a class factor of 1.5, no change by the Damage handlers and a hero factor of 1.5,
// 112.5 becomes 112; armour 12 leaves 100, and armour 120 leaves 0.
int32_t CCircularAttack::DamageTo(EGL::CGLEEntity& target) const {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero || !m_attackProps)
        return 0;
    const int32_t armorClass = GetArmorClass(target);
    // A negative armour class counts as 0, since the cast to unsigned would turn -1 into a huge
    // index.
    float d = static_cast<float>(m_attackProps->damageAmount) *
              GGL::GetDamageClassFactor(m_attackProps->damageClass, static_cast<uint32_t>(armorClass > 0 ? armorClass : 0));
    d = EGL::CHandlerMap::Call(hero->GetID(), CEntityProfile::Damage, d);
    const float m = GetHeroDamageFactor(*hero);
    // Subtracted in 64 bits, because a negative armour value adds to the damage and could pass
    // INT32_MAX; the return line cuts the result to the range 0 to INT32_MAX.
    const int64_t damage =
        static_cast<int64_t>(static_cast<int32_t>(m * d)) - DorvainEvent::AskInt(&target, BattleEvents::Armor);
    return damage < 0 ? 0 : static_cast<int32_t>(damage > INT32_MAX ? INT32_MAX : damage);
}

void CCircularAttack::PerformSpecialAttack() {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero || !m_attackProps)
        return;
    // The victims are fixed first, by id: a hit may kill others (a leader's soldiers).
    std::vector<uint32_t> victims;
    {
        // The search lives in a block of its own, so it is over before the first hit changes any
        // entity.
        EGL::CNearbyEntityIterator search(hero->GetPosition(), m_attackProps->range, UnitsAndBuildings, nullptr,
                                          hero->GetSector());
        while (search.Next()) {
            EGL::CGLEEntity* other = search.Current();
            // Leaves out entities of player 0 and those with no health left, even if they are in
            // range.
            if (other && other->GetPlayer() != 0 && other->GetHealth() >= 1 &&
                AbilityLinks::IsHostileTarget(*hero, *other))
                victims.push_back(other->GetID());
        }
    }
    // Each id is looked up again, as an earlier hit may have removed the entity. The log below
    // still counts it, because it gives the number found.
    for (uint32_t id : victims)
        if (EGL::CGLEEntity* victim = EGL::GetEntityByID(id))
            HurtEntity(hero, victim, DamageTo(*victim));
    QN::Log("Hero %u of player %d strikes all around: %d hit.\n", static_cast<unsigned>(hero->GetID()),
            hero->GetPlayer(), static_cast<int>(victims.size()));
    // The effect is made once at the hero's position, after the hits, and also when nobody was
    // hit.
    if (m_attackProps->effect != 0) {
        if (EGL::CGLEGameLogic* world = hero->GetWorld()) {
            EGL::CGLEEffectCreator creator;
            creator.effectType = m_attackProps->effect;
            creator.playerId = hero->GetPlayer();
            creator.position = hero->GetPosition();
            world->CreateEffect(creator);
        }
    }
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CCircularAttackProps);
QN_REGISTER_CLASS(GGL::CCircularAttack);
