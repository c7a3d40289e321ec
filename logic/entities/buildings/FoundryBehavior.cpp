/*
 * Runs a foundry's single cannon order from payment to delivery. An order event checks the type
 * against the props, charges the owner and stores the type; workers then ask for the matching task
 * list and report progress; the completion event creates the unit and clears the order. The stored
 * type is the state that links these steps: 0 means the foundry is free, and any other value
 * blocks new orders until the cannon has left.
 */
#include "logic/entities/buildings/FoundryBehavior.h"

#include "core/ClassFactory.h"
#include "core/IDManager.h"
#include "core/PlatformUtils.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/Building.h"
#include "logic/entities/buildings/UnitAtDoor.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"
#include "script/ScriptCallbacks.h"

#include <algorithm>

namespace GGL {

const QN::CFieldInfo* CCannonInfo::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Cannon", QN_FIELD_OFFSET(CCannonInfo, cannon), 4, &EGL::EntityTypeFieldHandler),
        CFieldInfo::Member("TaskList", QN_FIELD_OFFSET(CCannonInfo, taskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CFoundryBehaviorProperties::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CFoundryBehaviorProperties;
    // The cannon list is an embedded vector: each "CannonInfo" entry is read through the field
    // table of CCannonInfo.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Embedded("CannonInfo", QN_FIELD_OFFSET(P, cannonInfo), sizeof(CCannonInfo),
                             CCannonInfo::GetFieldTable(), QN::GetVectorListHandler<CCannonInfo>()),
        CFieldInfo::End(),
    };
    return table;
}

const CCannonInfo* CFoundryBehaviorProperties::Find(uint32_t cannonType) const {
    // 0 stands for "no order" in the behaviour, so it is refused before the search and cannot
    // match an entry whose cannon was left at its default of 0.
    if (cannonType == 0)
        return nullptr;
    const auto found = std::find_if(cannonInfo.begin(), cannonInfo.end(),
                                    [&](const CCannonInfo& info) { return info.cannon == cannonType; });
    // The pointer leads into the vector itself and holds only while the list is unchanged. If a
    // type is listed twice, the first entry wins.
    return found != cannonInfo.end() ? &*found : nullptr;
}

const QN::CFieldInfo* CFoundryBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    // Both fields are listed so that a running order and its progress are part of the object's
    // described state; the props pointer is not, and comes from SetProps.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("OrderedType", QN_FIELD_OFFSET(CFoundryBehavior, orderedType), 4,
                           &EGL::EntityTypeFieldHandler),
        CFieldInfo::Member("Progress", QN_FIELD_OFFSET(CFoundryBehavior, progress), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CFoundryBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CFoundryBehavior;
    entity->AddEventHandler(
        BuildingEvents::CannonComplete,
        new EGL::TEventHandler<BuildingEvents::CannonComplete, QN::CEvent, Self>(this, &Self::OnCannonComplete));
    entity->AddEventHandler(
        BuildingEvents::SetCannonProgress,
        new EGL::TEventHandler<BuildingEvents::SetCannonProgress, QN::CEvent, Self>(this, &Self::OnSetProgress));
    entity->AddEventHandler(
        BuildingEvents::CannonProgress,
        new EGL::TEventHandler<BuildingEvents::CannonProgress, QN::CEvent, Self>(this, &Self::OnGetProgress));
    entity->AddEventHandler(
        BuildingEvents::BuildCannon,
        new EGL::TEventHandler<BuildingEvents::BuildCannon, QN::CEvent, Self>(this, &Self::OnOrderCannon));
    entity->AddEventHandler(
        BuildingEvents::OrderedCannonType,
        new EGL::TEventHandler<BuildingEvents::OrderedCannonType, QN::CEvent, Self>(this, &Self::OnGetOrderedType));
    entity->AddEventHandler(
        WorkerEvents::FoundryTaskList,
        new EGL::TEventHandler<WorkerEvents::FoundryTaskList, QN::CEvent, Self>(this, &Self::OnGetWorkTaskList));
}

void CFoundryBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    // Props of another class leave null, and the foundry then accepts no order and names no task
    // list.
    m_props = dynamic_cast<const CFoundryBehaviorProperties*>(props);
}

CBuilding* CFoundryBehavior::GetBuilding() const { return CBuilding::FromEntity(GetEntity()); }

uint32_t CFoundryBehavior::GetWorkTaskList() const {
    // With nothing ordered the type is 0, Find returns null and the answer is 0.
    const CCannonInfo* info = m_props ? m_props->Find(orderedType) : nullptr;
    return info ? info->taskList : 0;
}

// Creates the ordered unit at the door, sends it out and only then frees the foundry. The order of
// these steps matters: the type is needed for the creation and must survive a failed one.
void CFoundryBehavior::OnCannonComplete(QN::CEvent*) {
    CBuilding* foundry = GetBuilding();
    if (!foundry)
        return;
    const uint32_t cannon = CreateUnitAtDoor(*foundry, orderedType, false, 0);
    EGL::CGLEEntity* unit = EGL::GetEntityByID(cannon);
    if (!unit)
        return;  // the order stays for another try
    // The task list is looked up by name at run time; without the table the unit is still
    // delivered, but gets no order to walk out from here.
    if (QN::IIDManager* lists = EGL::GetIDTable(EGL::EIDTable::TaskLists))
        unit->SetTaskListByID(lists->GetIDByName("TL_LEAVE_FOUNDRY"), true);
    // From here on OnOrderCannon accepts a new order, so the script callback below already sees a
    // free foundry.
    orderedType = 0;
    // The callback is optional: without a script state the cannon is complete all the same. The
    // script receives the foundry's entity id, not the cannon's.
    if (EScr::CLuaState* L = GetCallbackScriptState()) {
        EScr::CallFunction2Numbers(L, "GameCallback_OnCannonConstructionComplete", static_cast<int>(GetEntityID()),
                                   0);
        // Set again right after the script call, so that the code that follows computes in this
        // mode whatever the script did.
        QN::SetFloatingPointMode();
    }
}

void CFoundryBehavior::OnSetProgress(QN::CEvent* event) {
    // Values outside the range are pulled to its ends: 130 is stored as 100 and -5 as 0. The cast
    // is unchecked, so the sender must use a CEventValueInt for this event id.
    progress = std::clamp(static_cast<EGL::CEventValueInt*>(event)->GetValue(), 0, 100);
}

void CFoundryBehavior::OnGetProgress(QN::CEvent* event) {
    static_cast<EGL::CEventGetValueInt*>(event)->SetValue(progress);
}

// Accepts an order only when the foundry is free, the type is listed and the owner can pay; the
// price is taken at once.
void CFoundryBehavior::OnOrderCannon(QN::CEvent* event) {
    CBuilding* foundry = GetBuilding();
    const auto type = static_cast<uint32_t>(static_cast<EGL::CEventValueInt*>(event)->GetValue());
    // Only the listed cannons: the type comes from a player's command.
    if (!foundry || orderedType != 0 || !m_props || !m_props->Find(type))
        return;
    CGLGameLogic* game = GetGameLogic();
    CPlayerStatus* status = game ? game->GetPlayerManager().GetPlayer(foundry->GetPlayer()) : nullptr;
    if (!status)
        return;
    const CResourceRecord& cost = UnitCostOf(type);
    if (!status->resources.HasEnough(cost)) {
        // Too few resources leave the foundry free and unpaid; the feedback event carries the
        // owner's player id.
        EGL::CNetEventPlayerID feedback(FeedbackEvents::NoMoney);
        feedback.playerId = foundry->GetPlayer();
        EGL::CGlobalEventPoster::GetInstance().Post(feedback);
        return;
    }
    // Payment and order follow each other with no exit between them, so neither can happen without
    // the other.
    status->resources.Pay(cost);
    orderedType = type;
}

void CFoundryBehavior::OnGetOrderedType(QN::CEvent* event) {
    static_cast<EGL::CEventGetValueInt*>(event)->SetValue(static_cast<int>(orderedType));
}

void CFoundryBehavior::OnGetWorkTaskList(QN::CEvent* event) {
    static_cast<EGL::CEventGetValueInt*>(event)->SetValue(static_cast<int>(GetWorkTaskList()));
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CFoundryBehaviorProperties);
QN_REGISTER_CLASS(GGL::CFoundryBehavior);
