// The worker's tasks of places: going to its buildings and to a village
// centre when it leaves, the checks after those walks, the waits with values
// from its props and the animations and effects it sets at its buildings.
#include "logic/behaviours/workers/WorkerBehavior.h"

#include "logic/behaviours/workers/WorkerBehaviorProps.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityQueries.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/NearestEntities.h"
#include "logic/engine/StaticEntry.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/Dorvain.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

namespace GGL {

namespace {

namespace Task {
// GoToPos, the animation and the effect ids are handled here so that they act on the worker's
// buildings; Wait and WaitUntil are only issued from here, as replacements for the waits with
// values from the props.
constexpr int GoToPos = 2;
constexpr int SetAnim = 3;
constexpr int Wait = 7;
constexpr int ActivateParticleEffect = 16;
constexpr int DeactivateParticleEffect = 17;
constexpr int ActivateUVAnim = 19;
constexpr int WaitUntil = 58;
constexpr int GoToWorkBuilding = 82;
constexpr int GoToEatBuilding = 83;
constexpr int GoToRestBuilding = 84;
constexpr int GoToLeaveBuilding = 85;
constexpr int WorkWaitUntil = 88;
constexpr int EatWait = 89;
constexpr int RestWait = 90;
constexpr int SetAnimAtWorkplace = 124;
constexpr int SetAnimAtFarm = 125;
constexpr int SetAnimAtResidence = 126;
constexpr int SetAnimAtVillageCenter = 128;
constexpr int CheckGoToRestBuilding = 154;
constexpr int CheckGoToEatBuilding = 155;
constexpr int CheckGoToWorkBuilding = 156;
constexpr int CheckGoToVillageCenter = 157;
constexpr int StartWorkIfAtWorkplace = 177;
}  // namespace Task

const EGL::CStaticEntityTypeID EntityTypeNeutralVillageCenter("XD_VillageCenter");

// A worker counts as inside both while linked to a building it has entered and while linked to one
// it is leaving. Callers that must tell the two apart need a further test.
bool IsInside(EGL::CGLEEntity& worker, uint32_t buildingId) {
    const EGL::CAttachmentMap& links = worker.GetAttachable().LinksToEntities();
    return EGL::GetFirst(links, ATTACHMENT_DORVAIN_ENTERED_BUILDING) == buildingId ||
           EGL::GetFirst(links, ATTACHMENT_DORVAIN_BUILDING_TO_LEAVE) == buildingId;
}

}  // namespace

void CWorkerBehavior::AddPlaceTasks(EGL::CGLEEntity& e) {
    using Self = CWorkerBehavior;
    // The handler template gets 0 as its id, since the ids are passed at run time; AddTaskHandler
    // receives the real one.
    const auto add = [&](int id, int (Self::*method)(EGL::CGLETaskArgs*)) {
        e.AddTaskHandler(id, new EGL::TTaskHandler<0, EGL::CGLETaskArgs, Self>(this, method));
    };
    add(Task::GoToPos, &Self::OnGoToPos);
    add(Task::GoToWorkBuilding, &Self::OnGoToWorkBuilding);
    add(Task::GoToEatBuilding, &Self::OnGoToEatBuilding);
    add(Task::GoToRestBuilding, &Self::OnGoToRestBuilding);
    add(Task::GoToLeaveBuilding, &Self::OnGoToLeaveBuilding);
    add(Task::CheckGoToWorkBuilding, &Self::OnCheckGoToWorkBuilding);
    // Eating and resting share one check, because a failed walk has the same outcome for both. The
    // work and village centre walks need their own.
    add(Task::CheckGoToEatBuilding, &Self::OnCheckGoToEatOrRestBuilding);
    add(Task::CheckGoToRestBuilding, &Self::OnCheckGoToEatOrRestBuilding);
    add(Task::CheckGoToVillageCenter, &Self::OnCheckGoToVillageCenter);
    add(Task::StartWorkIfAtWorkplace, &Self::OnStartWorkIfAtWorkplace);
    add(Task::WorkWaitUntil, &Self::OnWorkWaitUntil);
    add(Task::EatWait, &Self::OnEatWait);
    add(Task::RestWait, &Self::OnRestWait);
    add(Task::SetAnimAtWorkplace, &Self::OnSetAnimAtWorkplace);
    add(Task::SetAnimAtResidence, &Self::OnSetAnimAtResidence);
    add(Task::SetAnimAtVillageCenter, &Self::OnSetAnimAtVillageCenter);
    add(Task::SetAnimAtFarm, &Self::OnSetAnimAtFarm);
    add(Task::ActivateUVAnim, &Self::OnActivateUVAnim);
    add(Task::ActivateParticleEffect, &Self::OnActivateParticleEffect);
    add(Task::DeactivateParticleEffect, &Self::OnDeactivateParticleEffect);
}

// Going to places.

int CWorkerBehavior::OnGoToPos(EGL::CGLETaskArgs* task) {
    // The position is sent along with the workplace's id as a relative move, so it is an offset
    // from that building and not a map position. Without a workplace there is nothing to measure
    // from, and the task ends with 0.
    const auto* args = dynamic_cast<const EGL::CGLETaskArgsPosition*>(task);
    EGL::CGLEEntity* e = GetEntity();
    const uint32_t workplace = LinkOf(ATTACHMENT_WORKER_WORKPLACE);
    if (!args || !e || workplace == 0)
        return 0;
    EGL::CEventPositionAndEntity move(EGL::EventId::MoveToEntityRelative, args->position, workplace);
    e->DispatchEvent(move);
    return 1;
}

// A missing workplace is reported to the worker itself through an event, and no walk starts. The
// result is 1 only when the go event was sent; the eat and rest walks follow the same pattern.
int CWorkerBehavior::OnGoToWorkBuilding(EGL::CGLETaskArgs*) {
    EGL::CGLEEntity* e = GetEntity();
    const CBuilding* workplace = GetAttachedBuilding(ATTACHMENT_WORKER_WORKPLACE);
    if (!workplace) {
        SendSelf(WorkerEvents::WorkplaceLost);
        return 0;
    }
    // A worker already linked to its workplace, entering or leaving, gets no new order. The walks
    // to the farm and the residence make no such test.
    if (!e || !CDorvain::FromEntity(e) || IsInside(*e, workplace->GetID()))
        return 0;
    EGL::CEvent1Entity go(BuildingEvents::GoToBuilding, workplace->GetID());
    e->DispatchEvent(go);
    return 1;
}

int CWorkerBehavior::OnGoToEatBuilding(EGL::CGLETaskArgs*) {
    EGL::CGLEEntity* e = GetEntity();
    const CBuilding* farm = GetAttachedBuilding(ATTACHMENT_WORKER_FARM);
    // The loss is announced before the entity is checked, so the cycle can react even though no
    // walk is ordered.
    if (!farm) {
        SendSelf(WorkerEvents::FarmLost);
        return 0;
    }
    if (!e || !CDorvain::FromEntity(e))
        return 0;
    EGL::CEvent1Entity go(BuildingEvents::GoToBuilding, farm->GetID());
    e->DispatchEvent(go);
    return 1;
}

int CWorkerBehavior::OnGoToRestBuilding(EGL::CGLETaskArgs*) {
    EGL::CGLEEntity* e = GetEntity();
    const CBuilding* residence = GetAttachedBuilding(ATTACHMENT_WORKER_RESIDENCE);
    // Sends the residence's own event, so handlers can tell a lost home from a lost farm.
    if (!residence) {
        SendSelf(WorkerEvents::ResidenceLost);
        return 0;
    }
    if (!e || !CDorvain::FromEntity(e))
        return 0;
    EGL::CEvent1Entity go(BuildingEvents::GoToBuilding, residence->GetID());
    e->DispatchEvent(go);
    return 1;
}

// The nearest village centre of the worker's own player that it reaches on
// foot; else the nearest neutral one.
int CWorkerBehavior::OnGoToLeaveBuilding(EGL::CGLETaskArgs*) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return 0;
    // Limits both searches to the worker's own sector, so that a nearer centre in another sector
    // is passed over.
    const EGL::CSectorPredicate sameSector(e->GetSector());
    uint32_t centre = 0;
    if (EGL::FindNearestEntitiesOfPlayerCategory(e->GetPlayer(), &centre, e->GetPosition(), 0.0f,
                                                 CategoryVillageCenter, 1, &sameSector, false) < 1) {
        // Cleared again so that nothing the first search may have written is taken for a result.
        centre = 0;
        // The type id is tested first, and an unknown type skips the neutral search altogether.
        if (EntityTypeNeutralVillageCenter.GetID() == 0 ||
            EGL::FindNearestEntitiesOfType(&centre, e->GetPosition(), 0.0f, EntityTypeNeutralVillageCenter, 1,
                                           &sameSector, false) < 1)
            centre = 0;
    }
    // With no centre found, or with the worker already inside it, there is no walk to order and
    // nothing is attached.
    if (centre == 0 || LinkOf(ATTACHMENT_DORVAIN_ENTERED_BUILDING) == centre)
        return 0;
    // The link is made before the move starts, and it names LeaveSettlement as its event.
    // OnSetAnimAtVillageCenter finds the centre through the same link.
    EGL::AttachEntity(&e->GetAttachable(), ATTACHMENT_WORKER_VILLAGE_CENTER, centre, 0, WorkerEvents::LeaveSettlement);
    EGL::CEvent1Entity go(EGL::EventId::MoveToEntity, centre);
    e->DispatchEvent(go);
    return 1;
}

// Acts only on a failed walk. The worker is told first, while the link still stands, then the
// building, and the link is removed last. The building's id is read up front, so each of the three
// steps uses the same one even if a handler changes the links in between.
int CWorkerBehavior::OnCheckGoToWorkBuilding(EGL::CGLETaskArgs*) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || !MoveFailed())
        return 0;
    const uint32_t workplace = LinkOf(ATTACHMENT_WORKER_WORKPLACE);
    EGL::CEvent1Entity lost(WorkerEvents::WorkplaceLost, workplace);
    e->DispatchEvent(lost);
    EGL::CEvent1Entity left(BuildingEvents::WorkerLeft, e->GetID());
    SendToEntity(workplace, left);
    // The entity is fetched again because the handlers of the two events may have removed it.
    if (EGL::CGLEEntity* still = GetEntity())
        still->GetAttachable().DetachEntity(ATTACHMENT_WORKER_WORKPLACE, workplace, false);
    return 0;
}

// Gives up the meal or the rest: the target is set to the work time the worker has now, so it does
// not stay behind an unreached target, and the cycle moves on. With 40 remaining, the target
// becomes 40. The result is whatever AdvanceInCycle returns.
int CWorkerBehavior::OnCheckGoToEatOrRestBuilding(EGL::CGLETaskArgs*) {
    if (!MoveFailed())
        return 0;
    targetWorkTime = workTimeRemaining;
    return AdvanceInCycle();
}

// A leaving worker that cannot reach the centre is removed where it stands: a CDorvain through
// Expel, another entity through Kill. Nothing touches the entity afterwards. If the walk
// succeeded, the result is 0 and the list goes on.
int CWorkerBehavior::OnCheckGoToVillageCenter(EGL::CGLETaskArgs*) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || !MoveFailed())
        return 0;
    if (CDorvain* unit = CDorvain::FromEntity(e))
        unit->Expel(true);
    else
        e->Kill(false);
    return 1;
}

// Starts the work list given in the task when the worker is already in its workplace. The result
// is 2 when the list was started and 0 when a condition fails, which leaves the current list
// running.
int CWorkerBehavior::OnStartWorkIfAtWorkplace(EGL::CGLETaskArgs* task) {
    const auto* args = dynamic_cast<const EGL::CGLETaskArgsTaskListID*>(task);
    CBuilding* workplace = GetWorkplaceOrReport();
    if (!workplace) {
        // Without a workplace the target drops to the current work time and the cycle advances,
        // just as after a failed walk to eat or rest.
        targetWorkTime = workTimeRemaining;
        return AdvanceInCycle();
    }
    EGL::CGLEEntity* e = GetEntity();
    // IsInside also accepts a building the worker is leaving. The extra test for an empty leave
    // link narrows this to one it has entered and is not on its way out of.
    if (!e || !args || !CDorvain::FromEntity(e) || !IsInside(*e, workplace->GetID()) ||
        LinkOf(ATTACHMENT_DORVAIN_BUILDING_TO_LEAVE) != 0)
        return 0;
    // The worker is placed at the door before it is taken out of the regions. The check on
    // IsFiledInRegions keeps it from being unregistered twice.
    e->SetPosition(workplace->GetDoorPosition());
    if (e->IsFiledInRegions())
        e->UnregisterFromRegions();
    QN::CEvent show(EGL::EventId::ShowSuspensionAnimation);
    e->DispatchEvent(show);
    // Replaces the running list, so it comes after the position, the regions and the animation
    // event are settled.
    StartList(args->taskList);
    return 2;
}

// Waits with the values of the props.

int CWorkerBehavior::OnWorkWaitUntil(EGL::CGLETaskArgs*) {
    // Builds a WaitUntil task from the props and lets the entity run it, so the waiting itself
    // stays with the entity's handler. Without props the value is 0.
    EGL::CGLETaskArgsThousandths wait;
    wait.taskType = Task::WaitUntil;
    wait.thousandths = m_props ? m_props->workWaitUntil : 0;
    return RunUnitTask(wait);
}

// Uses the plain Wait task, where work uses WaitUntil; the rest wait differs from this one only in
// the prop it reads.
int CWorkerBehavior::OnEatWait(EGL::CGLETaskArgs*) {
    EGL::CGLETaskArgsThousandths wait;
    wait.taskType = Task::Wait;
    wait.thousandths = m_props ? m_props->eatWait : 0;
    return RunUnitTask(wait);
}

int CWorkerBehavior::OnRestWait(EGL::CGLETaskArgs*) {
    EGL::CGLETaskArgsThousandths wait;
    wait.taskType = Task::Wait;
    wait.thousandths = m_props ? m_props->restWait : 0;
    return RunUnitTask(wait);
}

// Animations and effects at buildings.

namespace {

// Passes the animation from the task on to a building instead of the worker. A null building or
// arguments of another type send nothing, so callers can hand over the result of a lookup
// unchecked.
void SendSubAnim(EGL::CGLEEntity* building, EGL::CGLETaskArgs* task) {
    const auto* args = dynamic_cast<const EGL::CGLETaskArgsSubAnim*>(task);
    if (!building || !args)
        return;
    EGL::CEventSubAnim event(EGL::EventId::SubAnim, args->animId, static_cast<uint32_t>(args->subAnimIdx),
                             args->playBackwards, args->isLooped);
    building->DispatchEvent(event);
}

// One path for both directions: the event id decides whether the effect slot is switched on or
// off, and the index comes from the task.
void SendParticleSwitch(EGL::CGLEEntity* building, EGL::CGLETaskArgs* task, uint32_t eventId) {
    const auto* args = dynamic_cast<const EGL::CTaskArgsParticleEffectIndex*>(task);
    if (!building || !args)
        return;
    EGL::CEventValueInt event(eventId, args->effectIndex);
    building->DispatchEvent(event);
}

}  // namespace

// The result is 0 whether or not an animation was sent, so a missing building does not hold up the
// list. This lookup and the one for the village centre use GetAttachedBuilding, while the
// residence and the farm go through the reporting lookups.
int CWorkerBehavior::OnSetAnimAtWorkplace(EGL::CGLETaskArgs* task) {
    SendSubAnim(GetAttachedBuilding(ATTACHMENT_WORKER_WORKPLACE), task);
    return 0;
}

int CWorkerBehavior::OnSetAnimAtResidence(EGL::CGLETaskArgs* task) {
    SendSubAnim(GetResidenceOrReport(), task);
    return 0;
}

int CWorkerBehavior::OnSetAnimAtVillageCenter(EGL::CGLETaskArgs* task) {
    SendSubAnim(GetAttachedBuilding(ATTACHMENT_WORKER_VILLAGE_CENTER), task);
    return 0;
}

int CWorkerBehavior::OnSetAnimAtFarm(EGL::CGLETaskArgs* task) {
    SendSubAnim(GetFarmOrReport(), task);
    return 0;
}

// Sends the slot and the on or off state to the workplace. With no workplace the task is skipped
// without a report, unlike the particle tasks below.
int CWorkerBehavior::OnActivateUVAnim(EGL::CGLETaskArgs* task) {
    const auto* args = dynamic_cast<const EGL::CTaskArgsUVAnim*>(task);
    CBuilding* workplace = GetAttachedBuilding(ATTACHMENT_WORKER_WORKPLACE);
    if (!args || !workplace)
        return 0;
    EGL::CEventUVAnim event(EGL::EventId::UVAnim, static_cast<int32_t>(args->slotIndex), args->activate);
    workplace->DispatchEvent(event);
    return 0;
}

// Both particle tasks go through GetWorkplaceOrReport and differ only in the event id they pass
// on.
int CWorkerBehavior::OnActivateParticleEffect(EGL::CGLETaskArgs* task) {
    SendParticleSwitch(GetWorkplaceOrReport(), task, EGL::EventId::ParticleSlotOn);
    return 0;
}

int CWorkerBehavior::OnDeactivateParticleEffect(EGL::CGLETaskArgs* task) {
    SendParticleSwitch(GetWorkplaceOrReport(), task, EGL::EventId::ParticleSlotOff);
    return 0;
}

}  // namespace GGL
