/*
 * Lets a hero win over a hostile unit by following it and then waiting out a countdown near it. An
 * order uses the charge, picks the unit to convert, links it to the hero and sets the task list;
 * one task closes the distance, the next sets the time and enters the conversion state, and the
 * state handler changes the owner at the end. The attachment link says which unit is meant. The
 * flag conversionNotStarted says whether losing the unit still gives the charge back: it is set by
 * the order and cleared when the countdown begins.
 */
#include "logic/behaviours/heroes/ConvertDorvainAbility.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Event.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/battle/BehaviorFollow.h"
#include "logic/behaviours/heroes/AbilityLinks.h"
#include "logic/behaviours/heroes/HeroBattleLink.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Dorvain.h"
#include "logic/game/LogicUtilities.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/UnitEventIds.h"

#include <cmath>

namespace GGL {

namespace {

constexpr float FollowFailureDistance = 1000000.0f;

// Pairs the class id of the behaviour with that of its props during static initialisation.
const QN::CPropsRegistration s_convertDorvainAbilityProps(CConvertDorvainAbility::ClassId,
                                                          CConvertDorvainAbilityProps::ClassId);

template <uint32_t Id>
using TConvertDorvainAbilityHandler = EGL::TEventHandler<Id, QN::CEvent, CConvertDorvainAbility>;
template <int Id>
using TConvertDorvainAbilityTask = EGL::TTaskHandler<Id, EGL::CGLETaskArgs, CConvertDorvainAbility>;

// Asked for at each use: a constant set at start-up could be initialised before the attachment
// object, which is defined elsewhere.
uint32_t UnitLink() {
    return ATTACHMENT_CONVERTER_DORVAIN.GetFixedID();
}

// Takes the root because the ranges in the props are plain distances; comparing them with the
// squared value would be wrong.
float Distance(const EGL::CGLEEntity& a, const EGL::CGLEEntity& b) {
    return std::sqrt(a.GetPosition().DistanceSquared(b.GetPosition()));
}

}  // namespace

const QN::CFieldInfo* CConvertDorvainAbilityProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CConvertDorvainAbilityProps;
    // The offset and size of an entry must fit its member, and End closes the table.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbilityProps), CHeroAbilityProps::GetFieldTable()),
        CFieldInfo::Member("ConversionTaskList", QN_FIELD_OFFSET(P, conversionTaskList), 4,
                           &EGL::TaskListFieldHandler),
        CFieldInfo::Member("HPToMSFactor", QN_FIELD_OFFSET(P, hpToMsFactor), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("ConversionStartRange", QN_FIELD_OFFSET(P, conversionStartRange), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("ConversionMaxRange", QN_FIELD_OFFSET(P, conversionMaxRange), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CConvertDorvainAbility::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CConvertDorvainAbility;
    // Both fields are needed to carry on an attempt: the time still to wait, and whether the
    // charge can still be given back. The flag is a single byte, unlike the four-byte fields.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbility), CHeroAbility::GetFieldTable()),
        CFieldInfo::Member("TimeToConvert", QN_FIELD_OFFSET(Self, timeToConvert), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("ConversionNotStarted", QN_FIELD_OFFSET(Self, conversionNotStarted), 1,
                           &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// An attempt can be broken off by a hit, by the loss of the unit or by an interruption, and each
// has a handler of its own because they differ in what they do about the charge and about going
// idle.
void CConvertDorvainAbility::AddHandlers(uint32_t id) {
    CHeroAbility::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using namespace HeroEvent;
    using Self = CConvertDorvainAbility;
    entity->AddEventHandler(HeroEvents::ConvertUnit,
                            new TConvertDorvainAbilityHandler<HeroEvents::ConvertUnit>(this, &Self::OnOrder));
    entity->AddEventHandler(BattleEvents::AttackedBy,
                            new TConvertDorvainAbilityHandler<BattleEvents::AttackedBy>(this, &Self::OnHurt));
    entity->AddEventHandler(
        HeroEvents::ConvertedUnitDropped,
        new TConvertDorvainAbilityHandler<HeroEvents::ConvertedUnitDropped>(this, &Self::OnUnitDropped));
    entity->AddEventHandler(
        HeroEvents::AbilityInterrupted,
        new TConvertDorvainAbilityHandler<HeroEvents::AbilityInterrupted>(this, &Self::OnInterrupted));
    entity->AddTaskHandler(MoveToDorvainTask,
                           new TConvertDorvainAbilityTask<MoveToDorvainTask>(this, &Self::OnMoveToUnit));
    entity->AddTaskHandler(ConvertDorvainTask,
                           new TConvertDorvainAbilityTask<ConvertDorvainTask>(this, &Self::OnConvert));
    entity->AddStateHandler(ConvertState, new EGL::TStateHandler<Self>(this, &Self::OnConvertState));
}

// The cast gives null for props of another class; the ranges and the time factor then count as 0.
void CConvertDorvainAbility::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CHeroAbility::SetPropsAfterLoad(props);
    m_convertProps = dynamic_cast<const CConvertDorvainAbilityProps*>(props);
}

// Gives null when there is no hero or no linked unit to be found, so the tasks can treat both
// cases alike.
EGL::CGLEEntity* CConvertDorvainAbility::Unit() const {
    EGL::CGLEEntity* hero = GetEntity();
    return hero ? AbilityLinks::FirstHeld(*hero, UnitLink()) : nullptr;
}

// The default reaction is restored before the hero is told to go idle.
void CConvertDorvainAbility::GoIdle() {
    if (EGL::CGLEEntity* hero = GetEntity()) {
        AbilityLinks::RunTask(*hero, SetDefaultReactionTask);
        AbilityLinks::Tell(*hero, UnitEvents::GoIdle);
    }
}

// Orders come from peers: besides what the order itself needs (a living
// person unit not in training; a soldier's leader) the target must belong to
// a player hostile to the hero's and answer that it may be converted.
EGL::CGLEEntity* CConvertDorvainAbility::ConvertibleTarget(uint32_t id) const {
    EGL::CGLEEntity* hero = GetEntity();
    EGL::CGLEEntity* target = id != 0 ? EGL::GetEntityByID(id) : nullptr;
    // The tests run from left to right, so the target is known to exist before its health and
    // links are read. A link to a barracks marks a unit still in training.
    if (!hero || !target || target->GetHealth() < 1 || !CDorvain::FromEntity(target) ||
        EGL::GetFirst(target->GetAttachable().LinksToEntities(), ATTACHMENT_FIGHTER_BARRACKS.GetFixedID()) != 0)
        return nullptr;
    if (!AbilityLinks::IsHostileTarget(*hero, *target) || !AbilityLinks::AskBool(*target, BuildingEvents::Convertible))
        return nullptr;
    if (!AbilityLinks::AskBool(*target, KindQueries::IsSoldier))
        return target;
    // An order on a soldier is turned into one on its leader, so the unit returned may not be the
    // one named in the order. The leader has to pass the health, hostility and convertibility
    // tests itself.
    EGL::CGLEEntity* leader = AbilityLinks::FirstHolder(*target, ATTACHMENT_LEADER_SOLDIER.GetFixedID());
    if (!leader || leader->GetHealth() < 1 || !AbilityLinks::IsHostileTarget(*hero, *leader) ||
        !AbilityLinks::AskBool(*leader, BuildingEvents::Convertible))
        return nullptr;
    return leader;
}

// The charge is used first and given back if the target is refused. The link is made before the
// task list is set, because the tasks find the unit through it.
void CConvertDorvainAbility::OnOrder(QN::CEvent* event) {
    EGL::CGLEEntity* hero = GetEntity();
    const auto* order = EGL::EventCast<const EGL::CEvent1Entity>(event);
    if (!hero || !order || !TryUseCharge())
        return;
    EGL::CGLEEntity* target = ConvertibleTarget(order->GetEntityID());
    if (!target) {
        ResetRecharge();
        return;
    }
    // Older links go first, as the later steps take the first link they find and would otherwise
    // pick the former unit.
    AbilityLinks::DropAll(*hero, UnitLink());
    // The command change may interrupt an earlier order; that must not refund this one.
    conversionNotStarted = false;
    HeroBattle::EnterCommand(*hero, HeroEvent::CommandAbility);
    // Set only after the command change, so that from here until OnConvert a lost unit or an
    // interruption gives back the charge of this order.
    conversionNotStarted = true;
    EGL::AttachEntity(&hero->GetAttachable(), UnitLink(), target->GetID(), 0, HeroEvents::ConvertedUnitDropped);
    if (m_convertProps && m_convertProps->conversionTaskList != 0)
        hero->SetTaskListByID(m_convertProps->conversionTaskList, true);
    QN::Log("Hero %u of player %d sets out to convert unit %u of player %d.\n", static_cast<unsigned>(hero->GetID()),
            hero->GetPlayer(), static_cast<unsigned>(target->GetID()), target->GetPlayer());
}

// Ends the conversion and sends the same event through the hero again. The link must be removed
// before that: on the second pass no unit is found and the method returns, which keeps it from
// calling itself without end.
void CConvertDorvainAbility::OnHurt(QN::CEvent* event) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero || !event)
        return;
    const uint32_t unit = EGL::GetFirst(hero->GetAttachable().LinksToEntities(), UnitLink());
    if (unit == 0)
        return;
    hero->GetAttachable().DetachEntity(UnitLink(), unit, false);
    GoIdle();
    // Every handler of the hit runs again, now that the hero is no longer converting.
    hero->DispatchEvent(*event);
}

// Called through the event named when the link was made. The charge comes back only if the
// countdown had not begun.
void CConvertDorvainAbility::OnUnitDropped(QN::CEvent* /*event*/) {
    if (conversionNotStarted)
        ResetRecharge();
    GoIdle();
}

// Acts only while a unit is linked, so a flag left over from a finished attempt cannot give a
// charge back. Unlike OnUnitDropped, it does not send the hero idle.
void CConvertDorvainAbility::OnInterrupted(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero)
        return;
    const uint32_t unit = EGL::GetFirst(hero->GetAttachable().LinksToEntities(), UnitLink());
    if (unit == 0)
        return;
    if (conversionNotStarted)
        ResetRecharge();
    hero->GetAttachable().DetachEntity(UnitLink(), unit, false);
}

// Returns 0 once the hero is close enough and 1 when it has been sent after the unit or idle.
int CConvertDorvainAbility::OnMoveToUnit(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero)
        return 1;
    EGL::CGLEEntity* unit = Unit();
    if (!unit) {
        GoIdle();
        return 1;
    }
    const float range = m_convertProps ? m_convertProps->conversionStartRange : 0.0f;
    // The distance must be below the start range: with a range of 500, a hero at 499 is there,
    // while one at exactly 500 is still told to follow.
    if (Distance(*hero, *unit) < range)
        return 0;
    // A hero without a battle behaviour follows the unit all the same, just without this
    // animation.
    if (CBattleBehavior* battle = AbilityLinks::BattleOf(*hero))
        battle->PlayBattleWalkAnimation();
    // Follows the unit by its id instead of walking to a fixed point, since the unit may move. The
    // range handed over is the same one tested above.
    CEventFollowInfo follow(MovementEvents::Follow, unit->GetID(), range, FollowFailureDistance, 0);
    hero->DispatchEvent(follow);
    return 1;
}

// The unit is looked up again, as it may have been lost on the way; the hero then goes idle.
int CConvertDorvainAbility::OnConvert(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* hero = GetEntity();
    EGL::CGLEEntity* unit = Unit();
    if (!hero || !unit) {
        GoIdle();
        return 2;
    }
    const float factor = m_convertProps ? m_convertProps->hpToMsFactor : 0.0f;
    // Uses the maximum health, so a wounded unit takes as long as a healthy one: 200 health at a
    // factor of 50 gives 10000.
    timeToConvert = static_cast<int32_t>(static_cast<float>(unit->GetMaxHealth()) * factor);
    // From here on the charge stays spent, even if the unit is lost. The time and the flag are
    // both set before the state is entered.
    conversionNotStarted = false;
    hero->SetTaskState(ConvertState);
    return 1;
}

// Returns -1 while the countdown goes on and -2 when it ends, whether or not the unit was won.
int CConvertDorvainAbility::OnConvertState(int budget) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero)
        return -2;
    // The id is kept apart from the entity, so that a link to a unit that no longer exists can
    // still be removed.
    const uint32_t unitId = EGL::GetFirst(hero->GetAttachable().LinksToEntities(), UnitLink());
    EGL::CGLEEntity* unit = unitId != 0 ? EGL::GetEntityByID(unitId) : nullptr;
    if (!unit) {
        if (unitId != 0)
            hero->GetAttachable().DetachEntity(UnitLink(), unitId, false);
        return -2;
    }
    // Tested before any time is taken off, so the change of owner comes one call after the time
    // has run out.
    if (timeToConvert < 1) {
        hero->GetAttachable().DetachEntity(UnitLink(), unitId, false);
        // The former owner is read before the change, as the log line names it afterwards.
        const int32_t from = unit->GetPlayer();
        ChangeEntityPlayer(unitId, hero->GetPlayer());
        QN::Log("Hero %u of player %d converts unit %u of player %d.\n", static_cast<unsigned>(hero->GetID()),
                hero->GetPlayer(), static_cast<unsigned>(unitId), from);
        return -2;
    }
    if (unit->GetHealth() <= 0) {
        hero->GetAttachable().DetachEntity(UnitLink(), unitId, false);
        return -2;
    }
    const float range = m_convertProps ? m_convertProps->conversionMaxRange : 0.0f;
    // A unit exactly at the maximum range still counts as near enough. This range is separate from
    // the start range, so the props can let the unit move some way off once the countdown has
    // begun.
    if (Distance(*hero, *unit) > range)
        return -2;
    // A tenth of the budget comes off, without its fraction: of 10000, a budget of 505 leaves
    // 9950.
    timeToConvert -= static_cast<int32_t>(static_cast<float>(budget) * 0.1f);
    return -1;
}

}  // namespace GGL

// The props and the behaviour are registered separately, as each has its own class id.
QN_REGISTER_CLASS(GGL::CConvertDorvainAbilityProps);
QN_REGISTER_CLASS(GGL::CConvertDorvainAbility);
