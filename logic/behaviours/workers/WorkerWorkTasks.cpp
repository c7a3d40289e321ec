// The worker's tasks of work: the work steps that its building turns into
// goods, trade or research, the foundry's jobs with the wait for the next
// one (task state 21), and the refiner's trips to its supplier.
#include "logic/behaviours/workers/WorkerBehavior.h"

#include "logic/behaviours/workers/WorkerBehaviorProps.h"
#include "logic/behaviours/workers/WorkerWorkLog.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/Dorvain.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <algorithm>

namespace GGL {

namespace {

namespace Task {
// The one id here without a handler in AddWorkTasks: OnSetCarrierModel runs it through
// RunUnitTask.
constexpr int SetAnim = 3;
constexpr int MinedResource = 81;
constexpr int RefineResource = 111;
constexpr int DoTradeStep = 113;
constexpr int DoResearchStep = 114;
constexpr int GoToSupplier = 150;
constexpr int DoWorkAtFoundry = 151;
constexpr int CreateCannon = 152;
constexpr int SetCannonProgress = 153;
constexpr int TakeFromStock = 159;
constexpr int SetCarrierModel = 160;
constexpr int CheckGoToSupplier = 161;
}  // namespace Task

// The default takes in research steps and the id 0 that OnWorkStep uses when it gets no arguments.
const char* WorkStepName(uint32_t taskId) {
    switch (taskId) {
    case Task::MinedResource:
        return "mined";
    case Task::RefineResource:
        return "refined";
    case Task::DoTradeStep:
        return "traded";
    default:
        return "studied";
    }
}

// Has to sort ids as WorkStepName does, default included, or the log would name another step than
// the building was sent.
uint32_t WorkStepEvent(uint32_t taskId) {
    switch (taskId) {
    case Task::MinedResource: return ResourceEvents::MineStep;
    case Task::RefineResource: return ResourceEvents::RefineStep;
    case Task::DoTradeStep: return BuildingEvents::TradeStep;
    default: return BuildingEvents::ResearchStep;
    }
}

}  // namespace

void CWorkerBehavior::AddWorkTasks(EGL::CGLEEntity& e) {
    using Self = CWorkerBehavior;
    const auto add = [&](int id, int (Self::*method)(EGL::CGLETaskArgs*)) {
        e.AddTaskHandler(id, new EGL::TTaskHandler<0, EGL::CGLETaskArgs, Self>(this, method));
    };
    // These ids share one handler, which tells them apart by taskType. A new work step needs its
    // id here and a case in both switches above, or it counts as research.
    for (int id : {Task::MinedResource, Task::RefineResource, Task::DoTradeStep, Task::DoResearchStep})
        add(id, &Self::OnWorkStep);
    add(Task::CreateCannon, &Self::OnCreateCannon);
    add(Task::SetCannonProgress, &Self::OnSetCannonProgress);
    add(Task::DoWorkAtFoundry, &Self::OnDoWorkAtFoundry);
    add(Task::GoToSupplier, &Self::OnGoToSupplier);
    add(Task::TakeFromStock, &Self::OnTakeFromStock);
    add(Task::SetCarrierModel, &Self::OnSetCarrierModel);
    add(Task::CheckGoToSupplier, &Self::OnCheckGoToSupplier);
}

// A researching building turns every work step into research.
int CWorkerBehavior::OnWorkStep(EGL::CGLETaskArgs* task) {
    CBuilding* workplace = GetAttachedBuilding(ATTACHMENT_WORKER_WORKPLACE);
    if (!workplace) {
        SendSelf(WorkerEvents::WorkplaceLost);
        return 0;
    }
    // Research takes over the step whatever its task id: the building gets no event, and the
    // technology gains amountResearched, or 1 without props.
    if (const uint32_t technology = workplace->GetTechnologyInResearch()) {
        if (CPlayerStatus* player = GetPlayer())
            player->technologyStates.AddProgress(technology, m_props ? m_props->amountResearched : 1.0f);
        LogWorkStep(*GetEntity(), "researched", workplace->GetType());
        return 0;
    }
    const uint32_t taskId = task ? task->taskType : 0;
    QN::CEvent step(WorkStepEvent(taskId));
    workplace->DispatchEvent(step);
    if (const EGL::CGLEEntity* e = GetEntity())
        LogWorkStep(*e, WorkStepName(taskId), workplace->GetType());
    return 0;
}

// The guard at the head of the foundry and supply tasks. It is more than a query: with the
// workplace lost it also advances the worker in its cycle, so a task should ask it once. After
// false, callers use the workplace without a null check.
bool CWorkerBehavior::IsWorkplaceResearchingOrLost() {
    const CBuilding* workplace = GetWorkplaceOrReport();
    if (!workplace) {
        AdvanceInCycle();
        return true;
    }
    return workplace->GetTechnologyInResearch() != 0;
}

// The foundry.

int CWorkerBehavior::OnCreateCannon(EGL::CGLETaskArgs*) {
    if (IsWorkplaceResearchingOrLost())
        return 0;
    QN::CEvent create(BuildingEvents::CannonComplete);
    GetAttachedBuilding(ATTACHMENT_WORKER_WORKPLACE)->DispatchEvent(create);
    return 0;
}

int CWorkerBehavior::OnSetCannonProgress(EGL::CGLETaskArgs* task) {
    // Missing arguments, or ones of another type, end the task before the guard runs, so the cycle
    // is not advanced for them.
    const auto* args = dynamic_cast<const EGL::CTaskArgsInteger*>(task);
    if (!args || IsWorkplaceResearchingOrLost())
        return 0;
    EGL::CEventValueInt progress(BuildingEvents::SetCannonProgress, args->value);
    GetAttachedBuilding(ATTACHMENT_WORKER_WORKPLACE)->DispatchEvent(progress);
    return 0;
}

int CWorkerBehavior::OnDoWorkAtFoundry(EGL::CGLETaskArgs*) {
    // One turn of waiting for each 100 of workWaitUntil: 4000 gives 40. The wait state only counts
    // this down, so it is set afresh on each entry.
    foundryWaitCounter = m_props ? m_props->workWaitUntil / 100 : 0;
    if (EGL::CGLEEntity* e = GetEntity())
        e->SetTaskState(FoundryWaitState);
    return 1;
}

// Asks the foundry for the next job every turn, for "WorkWaitUntil" at most.
int CWorkerBehavior::OnFoundryWaitState(int) {
    if (IsWorkplaceResearchingOrLost())
        return 0;
    // The foundry answers by writing a task list's id into the event; 0 means no job yet.
    EGL::CEventGetValueInt query(WorkerEvents::FoundryTaskList);
    GetAttachedBuilding(ATTACHMENT_WORKER_WORKPLACE)->DispatchEvent(query);
    if (query.GetValue() != 0) {
        // The new list has run up to its first state: the turn ends here.
        StartList(static_cast<uint32_t>(query.GetValue()));
        return -1;
    }
    // Counted only after an empty answer: from 40, the first 39 return -1 and the wait goes on,
    // the 40th reaches 0 and returns -2.
    --foundryWaitCounter;
    return foundryWaitCounter > 0 ? -1 : -2;
}

// The refiner's supply.

int CWorkerBehavior::OnGoToSupplier(EGL::CGLETaskArgs*) {
    if (IsWorkplaceResearchingOrLost())
        return 0;
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return 0;
    // The link of an earlier trip goes first, so that none is left over if this call ends without
    // a new supplier.
    if (const uint32_t old = LinkOf(ATTACHMENT_WORKER_SUPPLIER))
        e->GetAttachable().DetachEntity(ATTACHMENT_WORKER_SUPPLIER, old, false);
    CBuilding* workplace = GetAttachedBuilding(ATTACHMENT_WORKER_WORKPLACE);
    EGL::CEventGetValueInt query(BuildingEvents::Supplier);
    workplace->DispatchEvent(query);
    const auto supplier = static_cast<uint32_t>(query.GetValue());
    // Without a supplier the worker gives up its place in the building.
    if (supplier == 0) {
        VacateBuilding(workplace->GetID());
        return 2;
    }
    const EGL::CAttachmentMap& links = e->GetAttachable().LinksToEntities();
    // A worker already in the supplier, or linked to it as the building to leave, is sent on no
    // walk and gets no supplier link; OnTakeFromStock copes with that.
    const bool inside = EGL::GetFirst(links, ATTACHMENT_DORVAIN_ENTERED_BUILDING) == supplier ||
                        EGL::GetFirst(links, ATTACHMENT_DORVAIN_BUILDING_TO_LEAVE) == supplier;
    if (!CDorvain::FromEntity(e) || inside)
        return 0;
    // OnTakeFromStock and OnCheckGoToSupplier find the supplier again through this link.
    EGL::AttachEntity(&e->GetAttachable(), ATTACHMENT_WORKER_SUPPLIER, supplier, 0, BuildingEvents::SupplierGone);
    EGL::CEvent1Entity go(BuildingEvents::GoToBuilding, supplier);
    e->DispatchEvent(go);
    return 1;
}

int CWorkerBehavior::OnTakeFromStock(EGL::CGLETaskArgs*) {
    if (IsWorkplaceResearchingOrLost())
        return 0;
    EGL::CGLEEntity* e = GetEntity();
    // Dropped before the checks below, so that an empty stock or a missing player does not leave
    // the link behind.
    if (const uint32_t supplier = LinkOf(ATTACHMENT_WORKER_SUPPLIER); e && supplier != 0)
        e->GetAttachable().DetachEntity(ATTACHMENT_WORKER_SUPPLIER, supplier, false);
    CPlayerStatus* player = GetPlayer();
    if (!player || !m_props)
        return 0;
    const auto good = static_cast<int32_t>(m_props->resourceToRefine);
    const float have = player->resources.GetAmount(good, false);
    if (!(have > 0.0f))
        return 0;
    // Never more than there is: with 3 in stock and a transportAmount of 5, the worker carries 3
    // and 0 remain. The goods come out of the player's resources; the supplier building is not
    // asked.
    carriedResourceAmount = std::min(have, static_cast<float>(m_props->transportAmount));
    player->resources.Subtract(good, carriedResourceAmount, 0.0f);
    if (e)
        LogWorkStep(*e, "carried stock for work", GetAttachedBuilding(ATTACHMENT_WORKER_WORKPLACE)->GetType());
    return 0;
}

int CWorkerBehavior::OnSetCarrierModel(EGL::CGLETaskArgs*) {
    if (IsWorkplaceResearchingOrLost())
        return 0;
    EGL::CGLEEntity* e = GetEntity();
    // Relies on the amount set by OnTakeFromStock: with nothing carried, or no transport model in
    // the props, the worker keeps its present model.
    if (!e || !m_props || !(carriedResourceAmount > 0.0f) || m_props->transportModel == 0)
        return 0;
    e->SetModel(m_props->transportModel);
    // Runs the ordinary animation task on the spot and passes its result on as this task's own.
    EGL::CGLETaskArgsAnimation anim;
    anim.taskType = Task::SetAnim;
    anim.animId = m_props->transportAnim;
    return RunUnitTask(anim);
}

int CWorkerBehavior::OnCheckGoToSupplier(EGL::CGLETaskArgs*) {
    // After a move that did not fail the supplier link stays, for OnTakeFromStock to drop.
    if (IsWorkplaceResearchingOrLost() || !MoveFailed())
        return 0;
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return 0;
    // Read before the detaching, as the event below still needs the id. Without a link the event
    // goes out with 0.
    const uint32_t supplier = LinkOf(ATTACHMENT_WORKER_SUPPLIER);
    if (supplier != 0)
        e->GetAttachable().DetachEntity(ATTACHMENT_WORKER_SUPPLIER, supplier, false);
    EGL::CEvent1Entity gone(BuildingEvents::SupplierGone, supplier);
    e->DispatchEvent(gone);
    return 2;
}

}  // namespace GGL
