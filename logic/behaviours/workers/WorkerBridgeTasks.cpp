// The worker's tasks at neutral bridges: find the nearest bridge with a free
// builder place, walk there, and add progress for the worker's player.
#include "logic/behaviours/workers/WorkerBehavior.h"

#include "logic/behaviours/workers/WorkerBehaviorProps.h"
#include "logic/behaviours/workers/WorkerWorkLog.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityQueries.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/buildings/NeutralBridgeBehavior.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

namespace GGL {

namespace {

namespace Task {
// The numbers under which the handlers below are registered; a task list reaches a handler by its
// number.
constexpr int GoToNearestNeutralBridge = 181;
constexpr int CheckGoToBridge = 182;
constexpr int IncreaseBridgeProgress = 183;
// Gets no handler in AddBridgeTasks; it serves as the jump target when no bridge is found.
constexpr uint32_t CheckGoToWorkBuilding = 156;
}  // namespace Task

using CEventGetBridgeBehavior = EGL::CEventGetValue<CNeutralBridgeBehavior*, 1150290935>;

}  // namespace

void CWorkerBehavior::AddBridgeTasks(EGL::CGLEEntity& e) {
    using Self = CWorkerBehavior;
    // Binds a member function to this behaviour and hands the new handler object to the entity.
    const auto add = [&](int id, int (Self::*method)(EGL::CGLETaskArgs*)) {
        e.AddTaskHandler(id, new EGL::TTaskHandler<0, EGL::CGLETaskArgs, Self>(this, method));
    };
    add(Task::GoToNearestNeutralBridge, &Self::OnGoToNearestNeutralBridge);
    add(Task::CheckGoToBridge, &Self::OnCheckGoToBridge);
    add(Task::IncreaseBridgeProgress, &Self::OnIncreaseBridgeProgress);
}

// Asks the entity by event, so the caller needs no knowledge of how the bridge stores its
// behaviour. The result can be null, and callers test for it.
CNeutralBridgeBehavior* CWorkerBehavior::BridgeBehaviorOf(uint32_t bridgeId) const {
    EGL::CGLEEntity* bridge = EGL::GetEntityByID(bridgeId);
    if (!bridge)
        return nullptr;
    CEventGetBridgeBehavior query(WorkerEvents::GetBridgeBehavior);
    bridge->DispatchEvent(query);
    return query.GetValue();
}

// Measures from the workplace, not from the worker. The result 0 also covers missing props and the
// case where no bridge in range has a free place.
uint32_t CWorkerBehavior::FindNearestBridge() {
    CBuilding* workplace = GetWorkplaceOrReport();
    if (!workplace || !m_props)
        return 0;
    const EGL::C2DVector start = workplace->GetApproachPosition();
    float best = m_props->maximumDistanceToBridge;
    uint32_t result = 0;
    // The iterator receives this object's address, so the predicate has to live as long as the
    // loop.
    const EGL::CEntityCategoryPredicate bridges(CategoryNeutralBridge);
    EGL::CGLEEntityIterator it(&bridges);
    while (it.Next()) {
        const CNeutralBridgeBehavior* behavior = BridgeBehaviorOf(it.Current());
        if (!behavior)
            continue;
        float length = 0.0f;
        const int shore = behavior->GetNearestShore(start, length);
        // With free places everywhere and lengths 4000, 2500 and 2500, the second bridge wins and
        // the equal third does not replace it. A full bridge leaves the best length untouched, so
        // a longer path to a bridge with a free place can still win.
        if (length < best && behavior->FindFreeSlot(start, shore) != -1) {
            best = length;
            result = it.Current();
        }
    }
    return result;
}

// Returns 1 only once the move has been sent; each way out before that returns 0.
int CWorkerBehavior::OnGoToNearestNeutralBridge(EGL::CGLETaskArgs*) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return 0;
    const uint32_t bridge = FindNearestBridge();
    if (bridge == 0) {
        e->SkipToTask(Task::CheckGoToWorkBuilding);
        return 0;
    }
    CNeutralBridgeBehavior* behavior = BridgeBehaviorOf(bridge);
    if (!behavior)
        return 0;
    float length = 0.0f;
    // Shore and slot are chosen again from the worker's own position, so they can differ from
    // those that made FindNearestBridge pick this bridge, and the slot can be missing.
    const int shore = behavior->GetNearestShore(e->GetPosition(), length);
    const int32_t slot = behavior->FindFreeSlot(e->GetPosition(), shore);
    if (slot < 0)
        return 0;
    // The place is claimed before the walk starts, with the same slot and shore that give the
    // target position.
    behavior->AttachBuilder(e->GetID(), slot, shore);
    EGL::CEventPosition go(EGL::EventId::MoveToPosition, behavior->GetShoreSlotPosition(slot, shore));
    e->DispatchEvent(go);
    return 1;
}

int CWorkerBehavior::OnCheckGoToBridge(EGL::CGLETaskArgs*) {
    // The order matters: the first call reports a lost workplace and advances the cycle itself,
    // after which nothing more is done here. Only a failed move leads on to giving up the link.
    if (IsWorkplaceResearchingOrLost() || !MoveFailed())
        return 0;
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return 0;
    EGL::CEvent1Entity left(HeroEvents::BuilderLinkDropped, e->GetID());
    SendToEntity(LinkOf(ATTACHMENT_APPROACHING_BUILDER_BRIDGE), left);
    return 0;
}

// A linked worker adds progress to the bridge it walked to; without a link, the bridge nearest to
// the workplace gets it.
int CWorkerBehavior::OnIncreaseBridgeProgress(EGL::CGLETaskArgs*) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || !m_props)
        return 0;
    uint32_t bridge = LinkOf(ATTACHMENT_APPROACHING_BUILDER_BRIDGE);
    if (bridge != 0) {
        EGL::CGLEEntity* linked = EGL::GetEntityByID(bridge);
        if (!linked)
            return 0;
        // The link is dropped before the progress is added; the id in the local variable still
        // names the target afterwards.
        EGL::CEvent1Entity left(HeroEvents::BuilderLinkDropped, e->GetID());
        linked->DispatchEvent(left);
    } else {
        bridge = FindNearestBridge();
    }
    // Looked up by id again, which covers both a search that returned 0 and a bridge that went
    // away while the event above was handled.
    if (EGL::CGLEEntity* target = EGL::GetEntityByID(bridge)) {
        CEventBridgeProgress progress(WorkerEvents::IncreaseProgress, static_cast<uint32_t>(e->GetPlayer()),
                                      m_props->bridgeProgress);
        target->DispatchEvent(progress);
        // The entity is fetched anew because the event's handlers have run in between; without
        // one, the step is not logged.
        if (const EGL::CGLEEntity* still = GetEntity())
            LogWorkStep(*still, "built", target->GetType());
    }
    return 0;
}

}  // namespace GGL
