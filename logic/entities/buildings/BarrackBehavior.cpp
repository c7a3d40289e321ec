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

namespace GGL {

namespace {

constexpr uint32_t EventBuyLeader = 0x15035;
constexpr uint32_t EventBuySoldier = 0x15037;
constexpr uint32_t QueryTrainingTaskList = 0x1503F;
constexpr uint32_t QueryLeaveTaskList = 0x15043;
constexpr uint32_t QueryTrainingTime = 0x15040;
constexpr uint32_t QueryFreePlace = 0x15041;
constexpr uint32_t EventAutoFillOn = 0x1701E;
constexpr uint32_t EventAutoFillOff = 0x1701F;
constexpr uint32_t QueryAutoFill = 0x17020;
// Sent to the units.
constexpr uint32_t EventStartTraining = 0x15042;
constexpr uint32_t EventLeftBarracks = 0x15044;
constexpr uint32_t EventTakeSoldier = 0x15009;
// Asked of a leader.
constexpr uint32_t QuerySoldierType = 0x1501E;
constexpr uint32_t QuerySoldierCount = 0x15016;
constexpr uint32_t QueryMaxSoldiers = 0x1501F;
constexpr uint32_t FeedbackNoAttraction = 0x13017;

int AskInt(EGL::CGLEEntity& entity, uint32_t query) {
    EGL::CEventGetValueInt ask(query);
    entity.DispatchEvent(ask);
    return ask.GetValue();
}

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

void CBarrackBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CBarrackBehavior;
    entity->AddEventHandler(EventBuyLeader,
                            new EGL::TEventHandler<EventBuyLeader, QN::CEvent, Self>(this, &Self::OnBuyLeader));
    entity->AddEventHandler(EventBuySoldier, new EGL::TEventHandler<EventBuySoldier, EGL::CEvent1Entity, Self>(
                                                 this, &Self::OnBuySoldier));
    entity->AddEventHandler(QueryTrainingTaskList, new EGL::TEventHandler<QueryTrainingTaskList, QN::CEvent, Self>(
                                                       this, &Self::OnGetTrainingTaskList));
    entity->AddEventHandler(QueryLeaveTaskList, new EGL::TEventHandler<QueryLeaveTaskList, QN::CEvent, Self>(
                                                    this, &Self::OnGetLeaveTaskList));
    entity->AddEventHandler(QueryTrainingTime, new EGL::TEventHandler<QueryTrainingTime, QN::CEvent, Self>(
                                                   this, &Self::OnGetTrainingTime));
    entity->AddEventHandler(QueryFreePlace,
                            new EGL::TEventHandler<QueryFreePlace, QN::CEvent, Self>(this, &Self::OnHasFreePlace));
    entity->AddEventHandler(EventAutoFillOn,
                            new EGL::TEventHandler<EventAutoFillOn, QN::CEvent, Self>(this, &Self::OnAutoFillOn));
    entity->AddEventHandler(EventAutoFillOff,
                            new EGL::TEventHandler<EventAutoFillOff, QN::CEvent, Self>(this, &Self::OnAutoFillOff));
    entity->AddEventHandler(QueryAutoFill,
                            new EGL::TEventHandler<QueryAutoFill, QN::CEvent, Self>(this, &Self::OnGetAutoFill));
}

void CBarrackBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CBarrackBehaviorProperties*>(props);
}

CBuilding* CBarrackBehavior::GetBuilding() const { return CBuilding::FromEntity(GetEntity()); }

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
    const auto category = static_cast<uint32_t>(static_cast<EGL::CEventValueInt*>(event)->GetValue());
    const uint32_t type = LeaderTypeOfCategory(barracks->GetPlayer(), category);
    if (type == 0 || !CanAffordUnit(*barracks, type))
        return;
    bool placeFree = false;
    for (uint32_t place = 0; place < CBarrackBehaviorProperties::TrainingPlaces && !placeFree; ++place)
        placeFree = IsTrainingPlaceFree(place);
    if (!HasFreeAttraction(barracks->GetPlayer()) || !placeFree || !barracks->IsIdle())
        return;
    // Taken before the leader exists, so that the new leader cannot hide a place.
    const uint32_t trainingList = GetFreeTrainingTaskList();
    const uint32_t leader = CreateUnitAtDoor(*barracks, type, true, EventLeftBarracks);
    if (EGL::CGLEEntity* entity = EGL::GetEntityByID(leader)) {
        EGL::CEventValueInt train(EventStartTraining, static_cast<int>(trainingList));
        entity->DispatchEvent(train);
    }
}

void CBarrackBehavior::OnBuySoldier(EGL::CEvent1Entity* event) {
    CBuilding* barracks = GetBuilding();
    EGL::CGLEEntity* leader = EGL::GetEntityByID(event->GetEntityID());
    if (!barracks || !leader || leader->GetHealth() <= 0)
        return;
    const auto type = static_cast<uint32_t>(AskInt(*leader, QuerySoldierType));
    const bool attraction = HasFreeAttraction(barracks->GetPlayer());
    if (!CanAffordUnit(*barracks, type) || !attraction ||
        AskInt(*leader, QuerySoldierCount) >= AskInt(*leader, QueryMaxSoldiers)) {
        if (!attraction) {
            EGL::CNetEventPlayerID feedback(FeedbackNoAttraction);
            feedback.playerId = leader->GetPlayer();
            EGL::CGlobalEventPoster::GetInstance().Post(feedback);
        }
        return;
    }
    if (!barracks->IsIdle())
        return;
    const uint32_t soldier = CreateUnitAtDoor(*barracks, type, true, EventLeftBarracks);
    EGL::CGLEEntity* unit = EGL::GetEntityByID(soldier);
    if (!unit)
        return;
    EGL::CEvent1Entity take(EventTakeSoldier, soldier);
    leader->DispatchEvent(take);
    // Inside the barracks until it walks out.
    EGL::AttachEntity(&unit->GetAttachable(), ATTACHMENT_DORVAIN_ENTERED_BUILDING.GetID(), barracks->GetID(), 0, 0);
    unit->UnregisterFromRegions();
    if (QN::IIDManager* lists = EGL::GetIDTable(EGL::EIDTable::TaskLists))
        unit->SetTaskListByID(lists->GetIDByName("TL_SOLDIER_LEAVE_BARRACKS"), true);
}

void CBarrackBehavior::OnGetTrainingTaskList(QN::CEvent* event) {
    static_cast<EGL::CEventGetValueInt*>(event)->SetValue(static_cast<int>(GetFreeTrainingTaskList()));
}

void CBarrackBehavior::OnGetLeaveTaskList(QN::CEvent* event) {
    static_cast<EGL::CEventGetValueInt*>(event)->SetValue(m_props ? static_cast<int>(m_props->leaveTaskList) : 0);
}

void CBarrackBehavior::OnGetTrainingTime(QN::CEvent* event) {
    static_cast<EGL::CEventGetValueFloat*>(event)->SetValue(m_props ? m_props->trainingTime : 0.0f);
}

void CBarrackBehavior::OnHasFreePlace(QN::CEvent* event) {
    bool free = false;
    for (uint32_t place = 0; place < CBarrackBehaviorProperties::TrainingPlaces && !free; ++place)
        free = IsTrainingPlaceFree(place);
    static_cast<EGL::CEventGetValueBool*>(event)->SetValue(free);
}

void CBarrackBehavior::OnAutoFillOn(QN::CEvent*) { isAutoFillActive = true; }

void CBarrackBehavior::OnAutoFillOff(QN::CEvent*) { isAutoFillActive = false; }

void CBarrackBehavior::OnGetAutoFill(QN::CEvent* event) {
    static_cast<EGL::CEventGetValueBool*>(event)->SetValue(isAutoFillActive);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CBarrackBehaviorProperties);
QN_REGISTER_CLASS(GGL::CBarrackBehavior);
