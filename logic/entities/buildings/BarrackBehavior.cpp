/*
 * Handles the purchase of leaders and soldiers at a barracks and answers questions about its
 * training places. Event handlers set up in AddHandlers are the way in; both purchases check
 * price, population room and an idle building before CreateUnitAtDoor makes the unit, and then
 * hand it on by further events. Which places are taken is not stored but worked out from the task
 * lists of the attached fighters, so the buying code and the query handlers share
 * IsTrainingPlaceFree. Task lists and training time come from the props, and the queries have
 * fixed answers when there are none.
 */
#include "logic/entities/buildings/BarrackBehavior.h"

#include "core/ClassFactory.h"
#include "core/IDManager.h"
#include "core/TypeHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/buildings/UnitAtDoor.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/UpgradeManager.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

namespace GGL {

namespace {

// Sends a question and reads the answer from the same event object, so the handler must have
// written it by the time DispatchEvent returns.
int AskInt(EGL::CGLEEntity& entity, uint32_t query) {
    EGL::CEventGetValueInt ask(query);
    entity.DispatchEvent(ask);
    return ask.GetValue();
}

// Gives 0 when there is no game, no such player or no upgrade manager of the expected class;
// OnBuyLeader takes 0 as nothing to sell.
uint32_t LeaderTypeOfCategory(int32_t player, uint32_t category) {
    CGLGameLogic* game = GetGameLogic();
    const CPlayerStatus* status = game && player != 0 ? game->GetPlayerManager().GetPlayer(player) : nullptr;
    const auto* upgrades = status ? dynamic_cast<const CUpgradeManager*>(status->dorvainUpgradeManager) : nullptr;
    return upgrades ? upgrades->GetTypeOfCategory(category) : 0;
}

}  // namespace

const QN::CFieldInfo* CBarrackBehaviorProperties::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CBarrackBehaviorProperties;
    // TrainingTaskList needs the extra list handler because the member holds one id per place,
    // while LeaveTaskList is a single id.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("TrainingTaskList", QN_FIELD_OFFSET(P, trainingTaskList), 4, &EGL::TaskListFieldHandler,
                           decltype(P::trainingTaskList)::ListHandler()),
        CFieldInfo::Member("LeaveTaskList", QN_FIELD_OFFSET(P, leaveTaskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::Member("TrainingTime", QN_FIELD_OFFSET(P, trainingTime), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CBarrackBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("IsAutoFillActive", QN_FIELD_OFFSET(CBarrackBehavior, isAutoFillActive), 1,
                           &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Only the soldier purchase is registered with its concrete event class. The handlers that take a
// plain CEvent and use its value cast it statically, so whoever sends such an event must use the
// value class that the handler casts to.
void CBarrackBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CBarrackBehavior;
    entity->AddEventHandler(BattleEvents::BuyLeader, new EGL::TEventHandler<BattleEvents::BuyLeader, QN::CEvent, Self>(
                                                         this, &Self::OnBuyLeader));
    entity->AddEventHandler(
        BattleEvents::BuySoldier,
        new EGL::TEventHandler<BattleEvents::BuySoldier, EGL::CEvent1Entity, Self>(this, &Self::OnBuySoldier));
    entity->AddEventHandler(
        BattleEvents::TrainingTaskList,
        new EGL::TEventHandler<BattleEvents::TrainingTaskList, QN::CEvent, Self>(this, &Self::OnGetTrainingTaskList));
    entity->AddEventHandler(
        BattleEvents::LeaveTaskList,
        new EGL::TEventHandler<BattleEvents::LeaveTaskList, QN::CEvent, Self>(this, &Self::OnGetLeaveTaskList));
    entity->AddEventHandler(
        BattleEvents::TrainingTime,
        new EGL::TEventHandler<BattleEvents::TrainingTime, QN::CEvent, Self>(this, &Self::OnGetTrainingTime));
    entity->AddEventHandler(
        BattleEvents::QueryFreePlace,
        new EGL::TEventHandler<BattleEvents::QueryFreePlace, QN::CEvent, Self>(this, &Self::OnHasFreePlace));
    entity->AddEventHandler(
        BuildingEvents::AutoFillOn,
        new EGL::TEventHandler<BuildingEvents::AutoFillOn, QN::CEvent, Self>(this, &Self::OnAutoFillOn));
    entity->AddEventHandler(
        BuildingEvents::AutoFillOff,
        new EGL::TEventHandler<BuildingEvents::AutoFillOff, QN::CEvent, Self>(this, &Self::OnAutoFillOff));
    entity->AddEventHandler(
        BuildingEvents::AutoFillActive,
        new EGL::TEventHandler<BuildingEvents::AutoFillActive, QN::CEvent, Self>(this, &Self::OnGetAutoFill));
}

void CBarrackBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CBarrackBehaviorProperties*>(props);
}

CBuilding* CBarrackBehavior::GetBuilding() const { return CBuilding::FromEntity(GetEntity()); }

// A place counts as taken while a fighter attached to the barracks runs that place's task list.
// With lists 11, 12 and 13 and one fighter on 12, places 0 and 2 are free and place 1 is not.
// Attached ids that no longer find an entity are passed over, and a place out of range, a missing
// building or missing props all give false.
bool CBarrackBehavior::IsTrainingPlaceFree(uint32_t place) const {
    const CBuilding* barracks = GetBuilding();
    if (!barracks || !m_props || place >= CBarrackBehaviorProperties::TrainingPlaces)
        return false;
    const uint32_t list = m_props->trainingTaskList[place];
    for (uint32_t id : barracks->GetAttachedEntities(ATTACHMENT_FIGHTER_BARRACKS.GetID()))
        if (const EGL::CGLEEntity* unit = EGL::GetEntityByID(id); unit && unit->GetTaskListID() == list)
            return false;
    return true;
}

// The lowest free place wins. Reading m_props without a check is possible because
// IsTrainingPlaceFree returns true only when props are present.
uint32_t CBarrackBehavior::GetFreeTrainingTaskList() const {
    for (uint32_t place = 0; place < CBarrackBehaviorProperties::TrainingPlaces; ++place)
        if (IsTrainingPlaceFree(place))
            return m_props->trainingTaskList[place];
    return 0;
}

void CBarrackBehavior::OnBuyLeader(QN::CEvent* event) {
    CBuilding* barracks = GetBuilding();
    if (!barracks)
        return;
    // The event carries an upgrade category, not a unit type; the player's upgrade manager turns
    // it into the type to be made now.
    const auto category = static_cast<uint32_t>(static_cast<EGL::CEventValueInt*>(event)->GetValue());
    const uint32_t type = LeaderTypeOfCategory(barracks->GetPlayer(), category);
    if (type == 0 || !CanAffordUnit(*barracks, type))
        return;
    bool placeFree = false;
    for (uint32_t place = 0; place < CBarrackBehaviorProperties::TrainingPlaces && !placeFree; ++place)
        placeFree = IsTrainingPlaceFree(place);
    // All three conditions must hold before anything is created; a refusal here changes nothing
    // and tells the player nothing.
    if (!HasFreeAttraction(barracks->GetPlayer()) || !placeFree || !barracks->IsIdle())
        return;
    // Taken before the leader exists, so that the new leader cannot hide a place.
    const uint32_t trainingList = GetFreeTrainingTaskList();
    const uint32_t leader = CreateUnitAtDoor(*barracks, type, true, BattleEvents::LeftBarracks);
    // If the id finds no entity, the purchase ends without a training order.
    if (EGL::CGLEEntity* entity = EGL::GetEntityByID(leader)) {
        EGL::CEventValueInt train(BattleEvents::StartTraining, static_cast<int>(trainingList));
        entity->DispatchEvent(train);
    }
}

// The leader is the one asking: its answers give the soldier type, the present count and the
// limit. A dead or vanished leader gets nothing.
void CBarrackBehavior::OnBuySoldier(EGL::CEvent1Entity* event) {
    CBuilding* barracks = GetBuilding();
    EGL::CGLEEntity* leader = EGL::GetEntityByID(event->GetEntityID());
    if (!barracks || !leader || leader->GetHealth() <= 0)
        return;
    const auto type = static_cast<uint32_t>(AskInt(*leader, BattleEvents::SoldierType));
    // Asked before the combined test so that the branch below can tell a full population from the
    // other reasons for refusal.
    const bool attraction = HasFreeAttraction(barracks->GetPlayer());
    // The count must be below the limit: with a limit of 4, a leader with 3 soldiers may buy one
    // more, and with 4 the test 4 >= 4 refuses.
    if (!CanAffordUnit(*barracks, type) || !attraction ||
        AskInt(*leader, BattleEvents::SoldierCount) >= AskInt(*leader, BattleEvents::SoldierLimit)) {
        if (!attraction) {
            // Posted whenever population room is lacking, even if the price or the soldier limit
            // would have refused the purchase too. It is addressed to the leader's player.
            EGL::CNetEventPlayerID feedback(FeedbackEvents::PopulationLimitReached);
            feedback.playerId = leader->GetPlayer();
            EGL::CGlobalEventPoster::GetInstance().Post(feedback);
        }
        return;
    }
    // Tested after the feedback, so a busy barracks still reports a full population but otherwise
    // turns the purchase down silently.
    if (!barracks->IsIdle())
        return;
    const uint32_t soldier = CreateUnitAtDoor(*barracks, type, true, BattleEvents::LeftBarracks);
    EGL::CGLEEntity* unit = EGL::GetEntityByID(soldier);
    if (!unit)
        return;
    // The leader learns of its soldier by id before the soldier is attached to the barracks and
    // sent on its way out.
    EGL::CEvent1Entity take(BattleEvents::TakeSoldier, soldier);
    leader->DispatchEvent(take);
    // Inside the barracks until it walks out.
    EGL::AttachEntity(&unit->GetAttachable(), ATTACHMENT_DORVAIN_ENTERED_BUILDING.GetID(), barracks->GetID(), 0, 0);
    unit->UnregisterFromRegions();
    // The list is looked up by name; without the task list table the soldier keeps the list it was
    // created with.
    if (QN::IIDManager* lists = EGL::GetIDTable(EGL::EIDTable::TaskLists))
        unit->SetTaskListByID(lists->GetIDByName("TL_SOLDIER_LEAVE_BARRACKS"), true);
}

// The answer is the list of the first free place, or 0 when none is free.
void CBarrackBehavior::OnGetTrainingTaskList(QN::CEvent* event) {
    static_cast<EGL::CEventGetValueInt*>(event)->SetValue(static_cast<int>(GetFreeTrainingTaskList()));
}

void CBarrackBehavior::OnGetLeaveTaskList(QN::CEvent* event) {
    static_cast<EGL::CEventGetValueInt*>(event)->SetValue(m_props ? static_cast<int>(m_props->leaveTaskList) : 0);
}

// Without props the answer is 0, not the 1.0 that a props object starts with.
void CBarrackBehavior::OnGetTrainingTime(QN::CEvent* event) {
    static_cast<EGL::CEventGetValueFloat*>(event)->SetValue(m_props ? m_props->trainingTime : 0.0f);
}

// Stops at the first free place; without props no place is free and the answer is false.
void CBarrackBehavior::OnHasFreePlace(QN::CEvent* event) {
    bool free = false;
    for (uint32_t place = 0; place < CBarrackBehaviorProperties::TrainingPlaces && !free; ++place)
        free = IsTrainingPlaceFree(place);
    static_cast<EGL::CEventGetValueBool*>(event)->SetValue(free);
}

// The switch is only stored and reported here; no purchase in this class depends on it.
void CBarrackBehavior::OnAutoFillOn(QN::CEvent*) { isAutoFillActive = true; }

void CBarrackBehavior::OnAutoFillOff(QN::CEvent*) { isAutoFillActive = false; }

void CBarrackBehavior::OnGetAutoFill(QN::CEvent* event) {
    static_cast<EGL::CEventGetValueBool*>(event)->SetValue(isAutoFillActive);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CBarrackBehaviorProperties);
QN_REGISTER_CLASS(GGL::CBarrackBehavior);
