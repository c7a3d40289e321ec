/*
 * Lets a unit act as a merchant attached to a building, walking out to offer goods and back in
 * when called. Properties supply three task lists: one started when the properties are set, the
 * others chosen by the move-out and move-in events. Walking tasks are turned into moves relative
 * to the building, and reaching the offer position puts the unit into a waiting state. The
 * building is never stored: each walk and each query looks it up again through the attachments. A
 * script word on the unit records whether it stands at its offer or has been called in.
 */
#include "logic/entities/DorvainMerchantBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Dorvain.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/UnitEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

namespace GGL {

namespace {

namespace Task {
constexpr int GoToPos = 2;
constexpr int OfferPosReached = 180;
}  // namespace Task

// Pairs the behaviour's class id with that of its properties when the program loads.
const QN::CPropsRegistration s_dorvainMerchantBehaviorProps(CDorvainMerchantBehavior::ClassId,
                                                            CDorvainMerchantBehaviorProps::ClassId);

using Self = CDorvainMerchantBehavior;
template <int Id>
using TDorvainMerchantTask = EGL::TTaskHandler<Id, EGL::CGLETaskArgs, Self>;
template <uint32_t Id>
using TDorvainMerchantHandler = EGL::TEventHandler<Id, QN::CEvent, Self>;

// Only person units carry the script word; for any other entity the call does nothing.
void SetScriptWord(EGL::CGLEEntity& merchant, int32_t value) {
    if (auto* unit = dynamic_cast<CDorvain*>(&merchant))
        unit->SetScriptInformation(value);
}

}  // namespace

const QN::CFieldInfo* CDorvainMerchantBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CDorvainMerchantBehaviorProps;
    // The strings are the names under which the fields are read, so renaming one breaks existing
    // data. The base class part comes first and End closes the table, which is built once, on the
    // first call.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("InitTaskList", QN_FIELD_OFFSET(P, initTaskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::Member("MoveOutTaskList", QN_FIELD_OFFSET(P, moveOutTaskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::Member("MoveInTaskList", QN_FIELD_OFFSET(P, moveInTaskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CDorvainMerchantBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    // Replaces the unit's own walk to a position: this one walks relative to the building.
    entity->AddTaskHandler(Task::GoToPos, new TDorvainMerchantTask<Task::GoToPos>(this, &Self::OnGoToPos));
    entity->AddTaskHandler(Task::OfferPosReached,
                           new TDorvainMerchantTask<Task::OfferPosReached>(this, &Self::OnOfferPosReached));
    entity->AddStateHandler(OfferState, new EGL::TStateHandler<Self>(this, &Self::OnOfferState));
    entity->AddEventHandler(WorkerEvents::TraderMoveOut,
                            new TDorvainMerchantHandler<WorkerEvents::TraderMoveOut>(this, &Self::OnMoveOut));
    entity->AddEventHandler(WorkerEvents::TraderMoveIn,
                            new TDorvainMerchantHandler<WorkerEvents::TraderMoveIn>(this, &Self::OnMoveIn));
    entity->AddEventHandler(WorkerEvents::MerchantBuilding,
                            new TDorvainMerchantHandler<WorkerEvents::MerchantBuilding>(this, &Self::OnGetBuilding));
}

// Binding the properties here also starts the first task list, at once. SetPropsAfterLoad only
// binds them, so a merchant set up that way is not sent back to its beginning.
void CDorvainMerchantBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    SetPropsAfterLoad(props);
    EGL::CGLEEntity* merchant = GetEntity();
    if (merchant && m_props && m_props->initTaskList != 0)
        merchant->SetTaskListByID(m_props->initTaskList, true);
}

void CDorvainMerchantBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    // Properties of another class leave the pointer null, which is why each use tests it first.
    m_props = dynamic_cast<const CDorvainMerchantBehaviorProps*>(props);
}

uint32_t CDorvainMerchantBehavior::GetBuilding() const {
    EGL::CGLEEntity* merchant = GetEntity();
    if (!merchant)
        return 0;
    // The merchant is attached to its building; a link made from the building's side counts alike.
    const uint32_t type = ATTACHMENT_MERCHANT_TRADER.GetFixedID();
    uint32_t building = EGL::GetFirst(merchant->GetAttachable().LinksToEntities(), type);
    if (building == 0)
        building = EGL::GetFirst(merchant->GetAttachable().LinksFromEntities(), type);
    // An id whose entity no longer exists is answered as 0, so callers need only one test for
    // having no building.
    return building != 0 && EGL::GetEntityByID(building) ? building : 0;
}

// The task's position is an offset from the building, not a point on the map: (200, 0) means 200
// units from the building along x in the building's frame. Without a building or a position
// argument the task answers 0 and no walk starts.
int CDorvainMerchantBehavior::OnGoToPos(EGL::CGLETaskArgs* task) {
    EGL::CGLEEntity* merchant = GetEntity();
    const auto* args = dynamic_cast<const EGL::CGLETaskArgsPosition*>(task);
    const uint32_t building = GetBuilding();
    if (!merchant || !args || building == 0)
        return 0;
    EGL::CEventPositionAndEntity walk(EGL::EventId::MoveToEntityRelative, args->position, building);
    merchant->DispatchEvent(walk);
    return 1;
}

int CDorvainMerchantBehavior::OnOfferPosReached(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* merchant = GetEntity();
    if (!merchant)
        return 0;
    // Going idle comes before the state change, since handling that event could otherwise replace
    // the offer state.
    QN::CEvent idle(UnitEvents::GoIdle);
    merchant->DispatchEvent(idle);
    merchant->SetTaskState(OfferState);
    SetScriptWord(*merchant, ScriptWordAtOffer);
    return 1;
}

// Nothing is counted down here, so the merchant keeps offering until something outside this
// handler changes its state or task list.
int CDorvainMerchantBehavior::OnOfferState(int /*thousandths*/) {
    return -1;
}

// The list is set directly, whereas OnMoveIn only leaves its list pending. A list id of 0 means
// the event has no effect.
void CDorvainMerchantBehavior::OnMoveOut(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* merchant = GetEntity();
    if (merchant && m_props && m_props->moveOutTaskList != 0)
        merchant->SetTaskListByID(m_props->moveOutTaskList, true);
}

void CDorvainMerchantBehavior::OnMoveIn(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* merchant = GetEntity();
    if (!merchant)
        return;
    if (m_props && m_props->moveInTaskList != 0)
        merchant->SetPendingTaskList(m_props->moveInTaskList, true);
    // Set even when no move-in list is configured, so scripts see the call either way.
    SetScriptWord(*merchant, ScriptWordCalledIn);
}

// The answer is written into the event itself, as 0 when there is no building; an event of another
// class is left untouched.
void CDorvainMerchantBehavior::OnGetBuilding(QN::CEvent* event) {
    if (auto* query = dynamic_cast<EGL::CEventGetValueInt*>(event))
        query->SetValue(static_cast<int>(GetBuilding()));
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CDorvainMerchantBehaviorProps);
QN_REGISTER_CLASS(GGL::CDorvainMerchantBehavior);
