/*
 * Lets a hero take over a hostile building by walking to it and waiting out a countdown. The order
 * links the building to the hero and sets a task list; one task sends the hero to the building,
 * another sets the time and enters the conversion state, whose handler counts down and then
 * changes the owner. The attachment link is the shared record of which building is meant, and the
 * later steps look it up afresh instead of keeping a pointer. A hit on the hero or the loss of the
 * building ends the attempt.
 */
#include "logic/behaviours/heroes/ConvertBuildingAbility.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Event.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/heroes/AbilityLinks.h"
#include "logic/behaviours/heroes/HeroBattleLink.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/UnitEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

namespace GGL {

namespace {

// Pairs the class id of the behaviour with that of its props during static initialisation.
const QN::CPropsRegistration s_convertBuildingAbilityProps(CConvertBuildingAbility::ClassId,
                                                           CConvertBuildingAbilityProps::ClassId);

// The id is part of the handler's type, so each registration below names it twice, and the two
// must agree.
template <uint32_t Id>
using TConvertBuildingAbilityHandler = EGL::TEventHandler<Id, QN::CEvent, CConvertBuildingAbility>;
template <int Id>
using TConvertBuildingAbilityTask = EGL::TTaskHandler<Id, EGL::CGLETaskArgs, CConvertBuildingAbility>;

// Asked for at each use: a constant set at start-up could be initialised before the attachment
// object, which is defined elsewhere.
uint32_t BuildingLink() {
    return ATTACHMENT_CONVERTER_BUILDING.GetFixedID();
}

}  // namespace

const QN::CFieldInfo* CConvertBuildingAbilityProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CConvertBuildingAbilityProps;
    // The offset and size of an entry must fit its member, and End closes the table.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbilityProps), CHeroAbilityProps::GetFieldTable()),
        CFieldInfo::Member("ConversionTaskList", QN_FIELD_OFFSET(P, conversionTaskList), 4,
                           &EGL::TaskListFieldHandler),
        CFieldInfo::Member("HPToMSFactor", QN_FIELD_OFFSET(P, hpToMsFactor), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CConvertBuildingAbility::GetFieldTable() {
    using QN::CFieldInfo;
    // The remaining time is a field of its own because its default of 0 means "time is up" to
    // OnConvertState; a conversion restored without it would finish at once.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbility), CHeroAbility::GetFieldTable()),
        CFieldInfo::Member("TimeToConvert", QN_FIELD_OFFSET(CConvertBuildingAbility, timeToConvert), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Beside the order, two events can end an attempt: a hit on the hero, and the event that the link
// names for the loss of the building.
void CConvertBuildingAbility::AddHandlers(uint32_t id) {
    CHeroAbility::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using namespace HeroEvent;
    using Self = CConvertBuildingAbility;
    entity->AddEventHandler(HeroEvents::ConvertBuilding,
                            new TConvertBuildingAbilityHandler<HeroEvents::ConvertBuilding>(this, &Self::OnOrder));
    entity->AddEventHandler(BattleEvents::AttackedBy,
                            new TConvertBuildingAbilityHandler<BattleEvents::AttackedBy>(this, &Self::OnHurt));
    entity->AddEventHandler(
        HeroEvents::ConvertedBuildingDropped,
        new TConvertBuildingAbilityHandler<HeroEvents::ConvertedBuildingDropped>(this, &Self::OnBuildingDropped));
    entity->AddTaskHandler(MoveToBuildingTask,
                           new TConvertBuildingAbilityTask<MoveToBuildingTask>(this, &Self::OnMoveToBuilding));
    entity->AddTaskHandler(ConvertBuildingTask,
                           new TConvertBuildingAbilityTask<ConvertBuildingTask>(this, &Self::OnConvert));
    entity->AddStateHandler(ConvertState, new EGL::TStateHandler<Self>(this, &Self::OnConvertState));
}

// The cast gives null for props of another class; the order then sets no task list and the
// conversion time comes out as 0.
void CConvertBuildingAbility::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CHeroAbility::SetPropsAfterLoad(props);
    m_convertProps = dynamic_cast<const CConvertBuildingAbilityProps*>(props);
}

// Gives null when there is no link, when its entity is gone, or when the linked entity is not a
// building, so callers need a single check.
EGL::CGLEEntity* CConvertBuildingAbility::Building() const {
    EGL::CGLEEntity* hero = GetEntity();
    EGL::CGLEEntity* held = hero ? AbilityLinks::FirstHeld(*hero, BuildingLink()) : nullptr;
    return CBuilding::FromEntity(held) ? held : nullptr;
}

// Resets the state only while it is the conversion state, so a hero that is still walking or doing
// something else keeps its own.
void CConvertBuildingAbility::LeaveState() {
    EGL::CGLEEntity* hero = GetEntity();
    if (hero && hero->GetTaskState() == ConvertState)
        hero->SetTaskState(0);
}

// Orders come from peers: only a finished building of a player hostile to
// the hero's that answers that it may be converted is taken.
void CConvertBuildingAbility::OnOrder(QN::CEvent* event) {
    EGL::CGLEEntity* hero = GetEntity();
    const auto* order = EGL::EventCast<const EGL::CEvent1Entity>(event);
    if (!hero || !order)
        return;
    // Id 0 means no target and is not looked up. FromEntity is then given null, and the test below
    // relies on getting null back.
    EGL::CGLEEntity* target = order->GetEntityID() != 0 ? EGL::GetEntityByID(order->GetEntityID()) : nullptr;
    CBuilding* building = CBuilding::FromEntity(target);
    if (!building || building->IsConstructionSite() || !building->IsConstructionFinished() ||
        building->IsDestroyedBuilding() || !AbilityLinks::IsHostileTarget(*hero, *building) ||
        !AbilityLinks::AskBool(*building, BuildingEvents::Convertible))
        return;
    // The link is made before the task list is set, because both tasks look the building up
    // through it. The last argument names the event that OnBuildingDropped handles.
    EGL::AttachEntity(&hero->GetAttachable(), BuildingLink(), building->GetID(), 0,
                      HeroEvents::ConvertedBuildingDropped);
    if (m_convertProps && m_convertProps->conversionTaskList != 0)
        hero->SetTaskListByID(m_convertProps->conversionTaskList, true);
    HeroBattle::EnterCommand(*hero, HeroEvent::CommandAbility);
    QN::Log("Hero %u of player %d sets out to convert building %u of player %d.\n",
            static_cast<unsigned>(hero->GetID()), hero->GetPlayer(), static_cast<unsigned>(building->GetID()),
            building->GetPlayer());
}

// Does nothing unless a building is linked, so ordinary hits on the hero pass by. A hit during the
// walk ends the attempt just as one during the countdown does.
void CConvertBuildingAbility::OnHurt(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero)
        return;
    // The id is read from the link itself, not through Building(), so the link can be removed even
    // when its entity can no longer be found.
    const uint32_t building = EGL::GetFirst(hero->GetAttachable().LinksToEntities(), BuildingLink());
    if (building == 0)
        return;
    LeaveState();
    hero->GetAttachable().DetachEntity(BuildingLink(), building, false);
}

void CConvertBuildingAbility::OnBuildingDropped(QN::CEvent* /*event*/) {
    LeaveState();
    if (EGL::CGLEEntity* hero = GetEntity())
        AbilityLinks::Tell(*hero, UnitEvents::GoIdle);
}

// Runs at the start of the walk. If the building has gone since the order, the hero is sent idle
// instead.
int CConvertBuildingAbility::OnMoveToBuilding(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero)
        return 2;
    CBuilding* building = CBuilding::FromEntity(Building());
    if (!building) {
        LeaveState();
        AbilityLinks::Tell(*hero, UnitEvents::GoIdle);
        return 2;
    }
    // The battle is stopped before the walk is ordered. The goal is the building's attack
    // position, not its centre.
    AbilityLinks::Tell(*hero, MovementEvents::StopBattle);
    EGL::CEventPosition walk(EGL::EventId::MoveToPosition, building->GetAttackPosition(false));
    hero->DispatchEvent(walk);
    return 1;
}

// Sets up the countdown and enters the state. The building is checked again, as it may have been
// lost during the walk.
int CConvertBuildingAbility::OnConvert(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* hero = GetEntity();
    EGL::CGLEEntity* building = Building();
    if (!hero || !building) {
        LeaveState();
        if (hero)
            AbilityLinks::Tell(*hero, UnitEvents::GoIdle);
        return 2;
    }
    const float factor = m_convertProps ? m_convertProps->hpToMsFactor : 0.0f;
    // Uses the maximum health, so damage already done does not shorten the wait: 1200 health at a
    // factor of 25 gives 30000. It must be set before the state is entered, or the handler would
    // count from an old value.
    timeToConvert = static_cast<int32_t>(static_cast<float>(building->GetMaxHealth()) * factor);
    hero->SetTaskState(ConvertState);
    return 1;
}

// Returns -1 while time is left and -2 once the conversion is done or cannot go on.
int CConvertBuildingAbility::OnConvertState(int budget) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero)
        return -2;
    // A tenth of the budget comes off at each call, without its fraction: 505 takes off 50. The
    // takeover waits for the call after the one that uses up the time: with 40 left, a budget of
    // 500 leaves -10 and returns -1, and the next call converts.
    if (timeToConvert >= 1) {
        timeToConvert -= static_cast<int32_t>(static_cast<float>(budget) * 0.1f);
        return -1;
    }
    const uint32_t building = EGL::GetFirst(hero->GetAttachable().LinksToEntities(), BuildingLink());
    if (building == 0 || !EGL::GetEntityByID(building))
        return -2;
    // The event carries the old id, so it is posted before the change of owner, which can give the
    // building a new one.
    EGL::CNetEventEntityID converted(FeedbackEvents::EntityRemoved);
    converted.entityId = building;
    EGL::CGlobalEventPoster::GetInstance().Post(converted);
    // The link is removed before the change of owner, so the hero does not enter it still holding
    // the old id.
    hero->GetAttachable().DetachEntity(BuildingLink(), building, false);
    // The building's id may differ after this call; from here on the returned id is the one to
    // use.
    const uint32_t now = EGL::ChangeEntityPlayer(building, hero->GetPlayer());
    QN::Log("Hero %u of player %d takes over building %u (now %u).\n", static_cast<unsigned>(hero->GetID()),
            hero->GetPlayer(), static_cast<unsigned>(building), static_cast<unsigned>(now));
    return -2;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CConvertBuildingAbilityProps);
QN_REGISTER_CLASS(GGL::CConvertBuildingAbility);
