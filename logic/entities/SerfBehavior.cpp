/*
 * Runs a serf's working life: gathering from piles and trees, building at construction sites and
 * turning into a battle serf. Events give or end a job; the job is held as an attachment from the
 * serf to its target, and a task list then drives the On... task methods, which find the target
 * again through that attachment. AbandonJobs cuts these links and is called before a new job is
 * taken. When a pile runs out, the serf goes idle and its search state looks for another of the
 * same good. The spot at the pile and the slot at the site are remembered in fields between tasks.
 */
#include "logic/entities/SerfBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/EntityLandscape.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/EntityProperties.h"
#include "logic/entities/ResourceDoodad.h"
#include "logic/entities/ResourcePositionFinder.h"
#include "logic/entities/SerfBuilderSlots.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicUtilities.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/SerfEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "logic/interfaces/events/SerfEventIds.h"
#include "logic/interfaces/events/UnitEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"
#include "script/ScriptCallbacks.h"

#include <cmath>
#include <memory>

namespace GGL {

using EGL::C2DVector;
using QN::CFieldInfo;

namespace {

const EGL::CStaticEntityTypeID EntityTypeBattleSerf("PU_BattleSerf");

// The angle to turn to when the approached building can no longer be found.
constexpr float NoTurnTarget = 0.7853982f;
constexpr float WorkPositionSearchRadius = 500.0f;
constexpr uint8_t WalkingBit = 1;
// Stands in for a sector number when the serf is under water.
constexpr int32_t SectorUnderWater = 0x7FFFFFFF;
constexpr uint32_t FeedbackBuildingLinkBroke = 5;
constexpr uint32_t FeedbackNoNextPile = 6;
// Both state handlers return this on every path; each does its work in a single call.
constexpr int StateDone = -2;

const QN::CPropsRegistration s_serfBehaviorProps(CSerfBehavior::ClassId, CSerfBehaviorProps::ClassId);

EGL::CGLELandscape* Landscape() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? world->GetLandscape() : nullptr;
}

// Lets the walking tasks skip a walk order to the place where the serf already stands.
bool SamePosition(const C2DVector& a, const C2DVector& b) {
    return std::fabs(a.x - b.x) <= 1e-10f && std::fabs(a.y - b.y) <= 1e-10f;
}

// Null for player 0 or without a game; OnExtractResource then takes nothing from the pile.
CPlayerStatus* PresentPlayer(int32_t player) {
    CGLGameLogic* game = GetGameLogic();
    return game && player != 0 ? game->GetPlayerManager().GetPlayer(player) : nullptr;
}

const CFieldInfo* ExtractionInfoTable() {
    // Layout of one extraction record, used for the elements of the list in the props table below.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("ResourceEntityType", QN_FIELD_OFFSET(CExtractionInfo, resourceEntityType), 4,
                           &EGL::EntityTypeFieldHandler),
        CFieldInfo::Member("Delay", QN_FIELD_OFFSET(CExtractionInfo, delay), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("Amount", QN_FIELD_OFFSET(CExtractionInfo, amount), 4, &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace

// Props.

const CFieldInfo* CSerfBehaviorProps::GetFieldTable() {
    using P = CSerfBehaviorProps;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("ResourceSearchRadius", QN_FIELD_OFFSET(P, resourceSearchRadius), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("ApproachConstructionSiteTaskList", QN_FIELD_OFFSET(P, approachConstructionSiteTaskList), 4,
                           &EGL::TaskListFieldHandler),
        CFieldInfo::Member("TurnIntoBattleSerfTaskList", QN_FIELD_OFFSET(P, turnIntoBattleSerfTaskList), 4,
                           &EGL::TaskListFieldHandler),
        CFieldInfo::Embedded("ExtractionInfo", QN_FIELD_OFFSET(P, extractionInfo), sizeof(CExtractionInfo),
                             ExtractionInfoTable(), QN::GetVectorListHandler<CExtractionInfo>()),
        CFieldInfo::End(),
    };
    return table;
}

const CExtractionInfo* CSerfBehaviorProps::GetExtractionInfo(uint32_t entityType) const {
    // The first record for a type wins if there are several. The pointer leads into the vector and
    // is good only while that does not change.
    for (const CExtractionInfo& info : extractionInfo) {
        if (info.resourceEntityType == entityType)
            return &info;
    }
    return nullptr;
}

bool CSerfBehaviorProps::HasExtractionInfo(uint32_t entityType) const {
    return GetExtractionInfo(entityType) != nullptr;
}

int32_t CSerfBehaviorProps::GetExtractionDelayMs(uint32_t entityType) const {
    const CExtractionInfo* info = GetExtractionInfo(entityType);
    // The delay is given in seconds: 2.5 becomes 2500. A type without a record has no delay.
    return info ? static_cast<int32_t>(info->delay * 1000.0f) : 0;
}

uint32_t CSerfBehaviorProps::GetExtractionAmount(uint32_t entityType) const {
    const CExtractionInfo* info = GetExtractionInfo(entityType);
    // A type without a record yields 0, so a serf working at it takes nothing.
    return info ? info->amount : 0;
}

// The behaviour.

const CFieldInfo* CSerfBehavior::GetFieldTable() {
    using S = CSerfBehavior;
    // The fields that are kept by name. m_props and m_agent are not among them; they are set up
    // again through SetPropsAfterLoad and AddHandlers.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("ConstructionSiteSlotIndex", QN_FIELD_OFFSET(S, constructionSiteSlotIndex), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("ExtractionDelayCounter", QN_FIELD_OFFSET(S, extractionDelayCounter), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("LastResourceType", QN_FIELD_OFFSET(S, lastResourceType), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("JobMemoryResourceID", QN_FIELD_OFFSET(S, jobMemoryResourceId), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("ResourceSlot", QN_FIELD_OFFSET(S, resourceSlot), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CSerfBehavior::AddHandlers(uint32_t id) {
    EGL::CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CSerfBehavior;
    // The template argument is 0 for all tasks because the id is a run-time value here; the id
    // passed to AddTaskHandler is the one that counts.
    auto task = [&](int taskId, int (Self::*method)(EGL::CGLETaskArgs*)) {
        entity->AddTaskHandler(taskId, new EGL::TTaskHandler<0, EGL::CGLETaskArgs, Self>(this, method));
    };
    task(28, &Self::OnGoToMainHouse);
    task(61, &Self::OnLeaveSettlement);
    task(91, &Self::OnGoToConstructionSite);
    task(92, &Self::OnTurnToConstructionSite);
    task(93, &Self::OnChangeAttachmentToConstructionSite);
    task(105, &Self::OnAbandonCurrentJob);
    // Task 106 picks the spot that 136 later walks to, so a task list needs them in this order.
    // Tasks 91 and 140 form the same kind of pair for building slots.
    task(106, &Self::OnGoToResource);
    task(107, &Self::OnTurnToResource);
    task(108, &Self::OnWaitExtractionDelay);
    task(109, &Self::OnExtractResource);
    task(131, &Self::OnTurnIntoBattleSerf);
    task(136, &Self::OnGoToResourceSlot);
    task(140, &Self::OnGoToConstructionSiteSlot);

    // The same event id is handed over in TakeResourceJob when the serf is attached to its pile.
    entity->AddEventHandler(
        ResourceEvents::PileGone,
        new EGL::TEventHandler<ResourceEvents::PileGone, EGL::CEvent1Entity, Self>(this, &Self::OnPileGone));
    entity->AddEventHandler(
        ResourceEvents::WorkResource,
        new EGL::TEventHandler<ResourceEvents::WorkResource, EGL::CEvent1Entity, Self>(this, &Self::OnWorkResource));
    entity->AddEventHandler(
        ResourceEvents::CanWork,
        new EGL::TEventHandler<ResourceEvents::CanWork, EGL::CEventEntityGetBool, Self>(this, &Self::OnCanWork));
    entity->AddEventHandler(
        WorkerEvents::WorkplaceLost,
        new EGL::TEventHandler<WorkerEvents::WorkplaceLost, QN::CEvent, Self>(this, &Self::OnBuildingLinkBroke));
    entity->AddEventHandler(SerfEvents::WorkAtSlot, new EGL::TEventHandler<SerfEvents::WorkAtSlot, QN::CEvent, Self>(
                                                        this, &Self::OnBuildOrder));
    entity->AddEventHandler(SerfEvents::CallToArms, new EGL::TEventHandler<SerfEvents::CallToArms, QN::CEvent, Self>(
                                                        this, &Self::OnCallToArms));
    entity->AddEventHandler(
        SerfEvents::CallToArmsEnded,
        new EGL::TEventHandler<SerfEvents::CallToArmsEnded, QN::CEvent, Self>(this, &Self::OnCallToArmsEnded));
    // This is the question CollectTakenSpots puts to each unit at a resource, so serfs keep out of
    // each other's places through it.
    entity->AddEventHandler(
        SerfEvents::QueryResourceSlot,
        new EGL::TEventHandler<SerfEvents::QueryResourceSlot, QN::CEvent, Self>(this, &Self::OnQueryResourceSlot));
    entity->AddEventHandler(BattleEvents::Attack,
                            new EGL::TEventHandler<BattleEvents::Attack, QN::CEvent, Self>(this, &Self::OnAttack));
    entity->AddEventHandler(KindQueries::IsSerf,
                            new EGL::TEventHandler<KindQueries::IsSerf, QN::CEvent, Self>(this, &Self::OnIsSerf));
    entity->AddEventHandler(
        EGL::EventId::SectorOnBlockedCell,
        new EGL::TEventHandler<EGL::EventId::SectorOnBlockedCell, QN::CEvent, Self>(this, &Self::OnQuerySector));

    entity->AddStateHandler(IdleState, new EGL::TStateHandler<Self>(this, &Self::OnIdleState));
    entity->AddStateHandler(SearchState, new EGL::TStateHandler<Self>(this, &Self::OnSearchState));
    // Paired with the Release in OnEntityDestroyed.
    m_agent.Create(id, entity->GetPlayer());
}

void CSerfBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CSerfBehaviorProps*>(props);
    // Puts a new serf into the idle state, whose handler sends it the idle event.
    if (EGL::CGLEEntity* entity = GetEntity())
        entity->SetTaskState(IdleState);
}

void CSerfBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    // Leaves the task state alone, unlike SetProps, so that a loaded serf is not pulled out of
    // what it was doing.
    m_props = dynamic_cast<const CSerfBehaviorProps*>(props);
}

void CSerfBehavior::OnEntityDestroyed(bool) {
    m_agent.Release();
}

// Helpers.

bool CSerfBehavior::IsFreePile(uint32_t entityId) {
    EGL::CGLEEntity* entity = EGL::GetEntityByID(entityId);
    if (!entity || entity->IsDestroyed())
        return false;
    // A pile is taken only when a mine is attached to it. Other serfs working there do not matter,
    // since they share it by spots.
    if (CResourceDoodad::FromEntity(entity))
        return EGL::GetFirst(entity->GetAttachable().LinksFromEntities(), ATTACHMENT_MINE_RESOURCE) == 0;
    // Anything else counts when its type names a pile to turn into.
    const CEntityProperties* props = dynamic_cast<const CEntityProperties*>(entity->GetTypeProps());
    return props && props->resourceEntity != 0;
}

uint32_t CSerfBehavior::AttachedTo(uint32_t type) const {
    EGL::CGLEEntity* serf = GetEntity();
    // Answers the first link of the type, or 0 when there is none; a serf is treated as having one
    // job of a kind.
    return serf ? EGL::GetFirst(serf->GetAttachable().LinksToEntities(), type) : 0;
}

CBuilding* CSerfBehavior::ApproachedBuilding() const {
    // Null when there is no link, when the id no longer leads to an entity, or when that is not a
    // building.
    return dynamic_cast<CBuilding*>(EGL::GetEntityByID(AttachedTo(ATTACHMENT_APPROACHING_SERF_CONSTRUCTION_SITE)));
}

CResourceDoodad* CSerfBehavior::WorkedPile() const {
    return CResourceDoodad::FromEntity(EGL::GetEntityByID(AttachedTo(ATTACHMENT_SERF_RESOURCE)));
}

void CSerfBehavior::SendSelf(uint32_t eventId) {
    if (EGL::CGLEEntity* serf = GetEntity()) {
        // The event goes to the serf itself, so this class may handle it too: WorkplaceLost sent
        // from a task ends up in OnBuildingLinkBroke.
        QN::CEvent event(eventId);
        serf->DispatchEvent(event);
    }
}

void CSerfBehavior::GoIdle() {
    SendSelf(UnitEvents::GoIdle);
}

void CSerfBehavior::WalkTo(const C2DVector& position) {
    if (EGL::CGLEEntity* serf = GetEntity()) {
        EGL::CEventPosition walk(EGL::EventId::MoveToPosition, position);
        serf->DispatchEvent(walk);
    }
}

void CSerfBehavior::TurnTo(float angle) {
    if (EGL::CMovingEntity* serf = GetMovingEntity())
        serf->SetTargetOrientation(angle);
}

// Cuts the links to building site and pile and makes sure the serf stands on walkable ground
// afterwards. It does not set a task list or go idle; callers do that when they need it.
void CSerfBehavior::AbandonJobs() {
    EGL::CGLEEntity* serf = GetEntity();
    if (!serf)
        return;
    EGL::CGLEAttachableBase& links = serf->GetAttachable();
    const uint32_t buildingJobs[] = {ATTACHMENT_APPROACHING_SERF_CONSTRUCTION_SITE, ATTACHMENT_SERF_CONSTRUCTION_SITE};
    for (uint32_t type : buildingJobs) {
        const uint32_t building = AttachedTo(type);
        // A building that is already gone is skipped, as there is nothing left to detach from.
        if (building != 0 && EGL::GetEntityByID(building))
            links.DetachEntity(type, building, true);
    }
    if (const uint32_t pile = AttachedTo(ATTACHMENT_SERF_RESOURCE))
        links.DetachEntity(ATTACHMENT_SERF_RESOURCE, pile, true);
    const EGL::CGLELandscape* landscape = Landscape();
    // Working places can lie on blocked ground, from where the serf could not walk on. It is put
    // on a free position nearby and told to stop, because a walk begun from the old place no
    // longer fits.
    if (landscape && EGL::GetEntityLandscape().IsBlockedForWalking(serf->GetPosition())) {
        serf->SetPosition(landscape->FindFreePosition(serf->GetPosition(), WalkingBit, serf));
        SendSelf(EGL::EventId::StopMoving);
    }
}

// Checks how the walk of an earlier task ended. Any movement state other than arrived counts as
// failure: the job is dropped, the serf goes idle, and the caller must return without giving a
// further walk order.
bool CSerfBehavior::WalkFailed() {
    EGL::CMovingEntity* serf = GetMovingEntity();
    if (!serf || serf->GetMovementState() != EGL::CMovingEntity::MovementArrived)
        return false;
    AbandonJobs();
    GoIdle();
    return true;
}

// Replaces a tree or similar entity by its pile and answers the pile's id, or 0 on failure. The
// checks come before the kill, so a failure there changes nothing.
uint32_t CSerfBehavior::TurnIntoPile(EGL::CGLEEntity& resource) {
    const CEntityProperties* props = dynamic_cast<const CEntityProperties*>(resource.GetTypeProps());
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    if (!props || props->resourceEntity == 0 || !world)
        return 0;
    // A type that makes no pile leaves the tree standing.
    const auto* pileType =
        dynamic_cast<const CResourceDoodadProperties*>(EGL::GetEntityTypeProps(props->resourceEntity));
    if (!pileType || pileType->entityClass != CResourceDoodad::ClassId)
        return 0;
    // Everything the pile inherits is copied now, along with the tree's type below, since the tree
    // must not be read once it has been killed.
    CResourceDoodadCreator creator;
    creator.type = props->resourceEntity;
    creator.resourceAmount = props->resourceAmount;
    creator.position = resource.GetPosition();
    creator.orientation = resource.GetOrientation();
    creator.scale = resource.GetScale();
    creator.playerId = resource.GetPlayer();
    creator.name = resource.GetName();
    const auto treeType = static_cast<int32_t>(resource.GetType());
    // The tree goes first so that its name passes to the pile.
    resource.Kill(false);
    const uint32_t pileId = world->CreateEntity(creator, true);
    EGL::CGLEEntity* pile = EGL::GetEntityByID(pileId);
    if (!pile)
        return 0;
    // Tells the pile which entity type it has replaced.
    EGL::CEventValueInt takeOver(ResourceEvents::TakeOverTree, treeType);
    pile->DispatchEvent(takeOver);
    return pileId;
}

// Gives the serf a pile to work, turning a tree into one first if needed. It reports nothing back;
// callers who need to know look for the resource attachment afterwards, as OnSearchState does.
void CSerfBehavior::TakeResourceJob(uint32_t resourceId) {
    // A repeated order for the current pile is ignored, so the work under way does not start over.
    if (resourceId == 0 || resourceId == AttachedTo(ATTACHMENT_SERF_RESOURCE))
        return;
    EGL::CGLEEntity* resource = EGL::GetEntityByID(resourceId);
    if (!resource)
        return;
    // The old job ends before the new one is certain: if no pile comes of the resource, the serf
    // is left without either.
    AbandonJobs();
    uint32_t pileId = resourceId;
    if (!CResourceDoodad::FromEntity(resource))
        pileId = TurnIntoPile(*resource);
    // Looked up again by id, because the pile may be a new entity, or the id 0 if the change
    // failed.
    CResourceDoodad* pile = CResourceDoodad::FromEntity(EGL::GetEntityByID(pileId));
    EGL::CGLEEntity* serf = GetEntity();
    if (!pile || !serf)
        return;
    // No spot yet. Until OnGoToResource picks one, finders asking this serf must not be given its
    // spot at the last pile.
    resourceSlot = -1.0f;
    // The link has to be in place before the task list starts, since the tasks find their pile
    // through it.
    EGL::AttachEntity(&serf->GetAttachable(), ATTACHMENT_SERF_RESOURCE, pileId, 0, ResourceEvents::PileGone);
    serf->SetTaskListByID(pile->GetExtractTaskList(), true);
}

// Tasks.

int CSerfBehavior::OnGoToMainHouse(EGL::CGLETaskArgs*) {
    EGL::CGLEEntity* serf = GetEntity();
    EGL::CGLELandscape* landscape = Landscape();
    if (!serf || !landscape)
        return 0;
    CBuilding* target = FindSerfConversionBuilding(*serf);
    // With no building to go to, the serf gives up and goes idle instead of carrying on with its
    // list.
    if (!target) {
        GoIdle();
        return 0;
    }
    WalkTo(landscape->FindFreePosition(target->GetApproachPosition(), WalkingBit, serf));
    return 0;
}

int CSerfBehavior::OnLeaveSettlement(EGL::CGLETaskArgs*) {
    if (EGL::CGLEEntity* serf = GetEntity())
        serf->Kill(false);
    return 0;
}

int CSerfBehavior::OnGoToConstructionSite(EGL::CGLETaskArgs*) {
    CBuilding* building = ApproachedBuilding();
    EGL::CGLEEntity* serf = GetEntity();
    EGL::CGLELandscape* landscape = Landscape();
    // The building may vanish between tasks. The serf then tells itself so, which stops it and
    // sends it idle.
    if (!building) {
        SendSelf(WorkerEvents::WorkplaceLost);
        return 0;
    }
    if (!serf || !landscape)
        return 0;
    // This first walk leads only to a free position near the slot, with the building's id sent
    // along. OnGoToConstructionSiteSlot covers the rest.
    const C2DVector slot = building->GetBuilderSlotPosition(constructionSiteSlotIndex);
    EGL::CEventPositionAndEntity walk(EGL::EventId::MoveToPosition, landscape->FindFreePosition(slot, WalkingBit, serf),
                                      building->GetID());
    serf->DispatchEvent(walk);
    return 0;
}

int CSerfBehavior::OnGoToConstructionSiteSlot(EGL::CGLETaskArgs*) {
    // Judges the walk begun by the task before; on failure the job is already dropped and there is
    // nothing more to do.
    if (WalkFailed())
        return 0;
    CBuilding* building = ApproachedBuilding();
    if (!building) {
        SendSelf(WorkerEvents::WorkplaceLost);
        return 0;
    }
    // Goes to the exact slot, with no search for a free position this time.
    WalkTo(building->GetBuilderSlotPosition(constructionSiteSlotIndex));
    return 0;
}

int CSerfBehavior::OnTurnToConstructionSite(EGL::CGLETaskArgs*) {
    const CBuilding* building = ApproachedBuilding();
    // The slot's angle is relative to the building, so the building's own orientation is added.
    TurnTo(building ? building->GetOrientation() + building->GetBuilderSlotOrientation(constructionSiteSlotIndex)
                    : NoTurnTarget);
    return 0;
}

int CSerfBehavior::OnChangeAttachmentToConstructionSite(EGL::CGLETaskArgs*) {
    CBuilding* building = ApproachedBuilding();
    if (!building) {
        SendSelf(WorkerEvents::WorkplaceLost);
        return 0;
    }
    // From here on the serf counts as arrived at the slot that OnBuildOrder stored.
    SerfArrivedAtSlot(*building, GetEntityID(), constructionSiteSlotIndex);
    return 0;
}

int CSerfBehavior::OnAbandonCurrentJob(EGL::CGLETaskArgs*) {
    AbandonJobs();
    return 0;
}

int CSerfBehavior::OnGoToResource(EGL::CGLETaskArgs*) {
    // The serf is already linked to the pile, so a finder's question about taken spots can reach
    // it as well; it then answers -1 and not an outdated spot.
    resourceSlot = -1.0f;
    const uint32_t pileId = AttachedTo(ATTACHMENT_SERF_RESOURCE);
    EGL::CGLEEntity* serf = GetEntity();
    EGL::CGLELandscape* landscape = Landscape();
    if (pileId == 0 || !serf || !landscape)
        return 0;
    // Lies outside the world. It stays as it is without a finder, and a negative spot gives the
    // same position, so both cases fail the test below and end the job.
    C2DVector target{-100.0f, -100.0f};
    if (const std::unique_ptr<CPositionAtResourceFinder> finder = CPositionAtResourceFinder::Create(pileId)) {
        resourceSlot = finder->FindFreeParameter(*serf);
        target = finder->GetPositionAt(resourceSlot);
    }
    if (landscape->IsInWorld(target)) {
        // The spot itself may be blocked, so the serf first walks to a free position within the
        // search radius; OnGoToResourceSlot does the last steps.
        const C2DVector free = landscape->FindFreePositionMasked(target, WorkPositionSearchRadius, WalkingBit);
        if (landscape->IsInWorld(free)) {
            // Already there: no walk is ordered, but the task still counts as done and the job is
            // kept.
            if (!SamePosition(free, serf->GetPosition()))
                WalkTo(free);
            return 0;
        }
    }
    // No place to work at the pile: an idle serf holds no job, or a later order to this pile is ignored.
    AbandonJobs();
    GoIdle();
    return 0;
}

int CSerfBehavior::OnGoToResourceSlot(EGL::CGLETaskArgs*) {
    if (WalkFailed())
        return 0;
    const uint32_t pileId = AttachedTo(ATTACHMENT_SERF_RESOURCE);
    EGL::CGLEEntity* serf = GetEntity();
    if (pileId == 0 || !serf)
        return 0;
    // The finder is made anew for each task; only the number in resourceSlot carries over from
    // OnGoToResource.
    const std::unique_ptr<CPositionAtResourceFinder> finder = CPositionAtResourceFinder::Create(pileId);
    if (!finder) {
        // No work positions at all: as for a position outside the world.
        AbandonJobs();
        GoIdle();
        return 0;
    }
    // The position is worked out from the spot once more and used as it is, without looking for
    // free ground.
    const C2DVector target = finder->GetPositionAt(resourceSlot);
    if (!SamePosition(target, serf->GetPosition()))
        WalkTo(target);
    return 0;
}

int CSerfBehavior::OnTurnToResource(EGL::CGLETaskArgs*) {
    EGL::CGLEEntity* serf = GetEntity();
    if (!serf)
        return 0;
    // The present orientation is the default, so without a pile the serf does not turn.
    float angle = serf->GetOrientation();
    if (const CResourceDoodad* pile = WorkedPile()) {
        const CResourceDoodadProperties* props = pile->GetProps();
        // Only round piles are faced at their centre. At a line the centre may lie off to the
        // side, so the serf keeps its direction.
        if (props && props->radius > 0.0f)
            angle = serf->GetPosition().AngleTo(pile->GetPosition());
    }
    TurnTo(angle);
    return 0;
}

int CSerfBehavior::OnWaitExtractionDelay(EGL::CGLETaskArgs*) {
    const CResourceDoodad* pile = WorkedPile();
    EGL::CGLEEntity* serf = GetEntity();
    if (!pile || !serf)
        return 0;
    // Without props or a record for this pile type the wait is 0 milliseconds.
    EGL::CEventValueInt wait(UnitEvents::StartWaiting, m_props ? m_props->GetExtractionDelayMs(pile->GetType()) : 0);
    serf->DispatchEvent(wait);
    return 0;
}

int CSerfBehavior::OnExtractResource(EGL::CGLETaskArgs*) {
    CResourceDoodad* pile = WorkedPile();
    EGL::CGLEEntity* serf = GetEntity();
    if (!pile || !serf || pile->IsDestroyed())
        return 0;
    // Without a player status there is nobody to credit: nothing is taken.
    CPlayerStatus* status = PresentPlayer(serf->GetPlayer());
    if (!status)
        return 0;
    const int32_t player = serf->GetPlayer();
    // Id and good are read before SetAmount, since an amount of 0 removes the pile.
    const uint32_t pileId = pile->GetID();
    const int32_t good = pile->GetResourceType();
    const uint32_t wanted = m_props ? m_props->GetExtractionAmount(pile->GetType()) : 0;
    // A negative amount is treated as 0, which also keeps the unsigned comparison in the next line
    // correct.
    const int32_t remaining = pile->GetAmount() > 0 ? pile->GetAmount() : 0;
    // Takes the wanted amount or whatever is left: wanting 5 of 3 takes 3 and empties the pile,
    // wanting 5 of 20 takes 5 and leaves 15.
    const int32_t taken = wanted >= static_cast<uint32_t>(remaining) ? remaining : static_cast<int32_t>(wanted);
    pile->SetAmount(remaining - taken);
    status->resources.Add(good, static_cast<float>(taken));
    EScr::CallFunction3Numbers(GetCallbackScriptState(), "GameCallback_GainedResources", player, good, taken);
    // The feedback names the pile, not the serf, as the place of the gain.
    CFeedbackEventResource feedback(FeedbackEvents::ResourceMined);
    feedback.playerId = player;
    feedback.entityId = pileId;
    feedback.resourceType = good;
    feedback.amount = static_cast<float>(taken);
    EGL::CGlobalEventPoster::GetInstance().Post(feedback);
    return 0;
}

int CSerfBehavior::OnTurnIntoBattleSerf(EGL::CGLETaskArgs*) {
    EGL::CGLEEntity* serf = GetEntity();
    EGL::CGLEGameLogic* world = serf ? serf->GetWorld() : nullptr;
    if (!serf || !world)
        return 0;
    // The battle serf is a new entity built from the serf's own data; health is copied separately
    // and only the type is changed.
    EGL::CGLEEntityCreator creator;
    serf->FillCreator(creator);
    creator.health = serf->GetHealth();
    creator.type = EntityTypeBattleSerf;
    // Kept because the serf is looked up by id again after the creation and must not be reached
    // through the old pointer.
    const uint32_t serfId = serf->GetID();
    const uint32_t battleSerf = world->CreateEntity(creator, true);
    // Passes on the resource remembered in OnCallToArms, so that it is not lost with the serf.
    if (jobMemoryResourceId != 0) {
        if (EGL::CGLEEntity* created = EGL::GetEntityByID(battleSerf)) {
            EGL::CEvent1Entity keep(ResourceEvents::WorkResource, jobMemoryResourceId);
            created->DispatchEvent(keep);
        }
    }
    // Sent while both ids are at hand and before the serf is killed here.
    PostEntityCreatedEvent(serfId, battleSerf);
    // The new entity's events may have removed the serf already.
    if (EGL::CGLEEntity* still = EGL::GetEntityByID(serfId))
        still->Kill(false);
    return 0;
}

// Events.

void CSerfBehavior::OnPileGone(EGL::CEvent1Entity* event) {
    EGL::CGLEEntity* serf = GetEntity();
    if (!serf)
        return;
    // Remembered for OnSearchState, which looks for another source of the same good.
    lastResourceType = GetResourceTypeOfEntity(event->GetEntityID());
    GoIdle();
    // Set after going idle, so that the search is the state the serf is left in.
    serf->SetTaskState(SearchState);
}

void CSerfBehavior::OnWorkResource(EGL::CEvent1Entity* event) {
    TakeResourceJob(event->GetEntityID());
}

// Answers whether this serf could work the entity, without changing anything: a tree stays a tree,
// and no job is dropped.
void CSerfBehavior::OnCanWork(EGL::CEventEntityGetBool* event) {
    const uint32_t id = event->GetEntityID();
    bool answer = false;
    EGL::CGLEEntity* resource = EGL::GetEntityByID(id);
    EGL::CGLEEntity* serf = GetEntity();
    const CResourceDoodad* pile = CResourceDoodad::FromEntity(resource);
    const CEntityProperties* props =
        resource ? dynamic_cast<const CEntityProperties*>(resource->GetTypeProps()) : nullptr;
    // A pile has to hold a good; any other entity has to name the pile type it becomes.
    const bool isResource = pile ? pile->GetResourceType() != 0 : (props && props->resourceEntity != 0);
    if (id != 0 && serf && isResource && IsFreePile(id)) {
        const std::unique_ptr<CPositionAtResourceFinder> finder = CPositionAtResourceFinder::Create(id);
        // A negative spot means there is no free place to stand, so a crowded resource is refused.
        if (finder && !(finder->FindFreeParameter(*serf) < 0.0f)) {
            // A pile needs an extraction record for its type. A tree is judged by whether its pile
            // would start with an amount; the record is not looked at here.
            if (pile)
                answer = m_props && m_props->HasExtractionInfo(pile->GetType());
            else
                answer = props->resourceEntity != 0 && props->resourceAmount != 0;
        }
    }
    event->SetValue(answer);
}

void CSerfBehavior::OnBuildingLinkBroke(QN::CEvent*) {
    if (EGL::CGLEEntity* serf = GetEntity())
        serf->PostFeedbackEventSimple(FeedbackBuildingLinkBroke, 0);
    // Stops the walk first, or the serf would go on towards a building it has lost.
    SendSelf(EGL::EventId::StopMoving);
    GoIdle();
}

void CSerfBehavior::OnBuildOrder(QN::CEvent* event) {
    // Comes before the order is checked, so even an order that turns out to be useless ends the
    // current job.
    AbandonJobs();
    const auto* order = dynamic_cast<const CEventEntityIndex*>(event);
    if (!order)
        return;
    auto* building = dynamic_cast<CBuilding*>(EGL::GetEntityByID(order->GetEntityID()));
    EGL::CGLEEntity* serf = GetEntity();
    if (!building || building->IsDestroyed() || !serf)
        return;
    // The four construction site tasks read this index, so it is stored before the task list
    // starts.
    constructionSiteSlotIndex = order->GetIndex();
    AssignSerfToSlot(*building, serf->GetID(), constructionSiteSlotIndex);
    if (m_props)
        serf->SetTaskListByID(m_props->approachConstructionSiteTaskList, true);
}

void CSerfBehavior::OnCallToArms(QN::CEvent*) {
    // Has to be read before AbandonJobs removes the link. It is 0 for a serf that was not
    // gathering.
    jobMemoryResourceId = AttachedTo(ATTACHMENT_SERF_RESOURCE);
    AbandonJobs();
    SendSelf(BattleEvents::StopFighting);
    EGL::CGLEEntity* serf = GetEntity();
    if (serf && m_props)
        serf->SetTaskListByID(m_props->turnIntoBattleSerfTaskList, true);
}

void CSerfBehavior::OnCallToArmsEnded(QN::CEvent*) {
    EGL::CGLEEntity* serf = GetEntity();
    // Only a serf still on its way to become a battle serf is called back; one that has since been
    // given another task list is left alone.
    if (!serf || !m_props || serf->GetTaskListID() != m_props->turnIntoBattleSerfTaskList)
        return;
    // Returns to the remembered resource if that still exists, and otherwise goes idle.
    if (EGL::GetEntityByID(jobMemoryResourceId))
        TakeResourceJob(jobMemoryResourceId);
    else
        GoIdle();
}

void CSerfBehavior::OnQueryResourceSlot(QN::CEvent* event) {
    // Reports -1 while no spot has been chosen.
    if (auto* query = dynamic_cast<EGL::CEventGetValueFloat*>(event))
        query->SetValue(resourceSlot);
}

void CSerfBehavior::OnAttack(QN::CEvent*) {
    // Fighting and working exclude each other, so an attack order ends the job.
    AbandonJobs();
}

void CSerfBehavior::OnIsSerf(QN::CEvent* event) {
    if (auto* query = dynamic_cast<EGL::CEventGetValueBool*>(event))
        query->SetValue(true);
}

void CSerfBehavior::OnQuerySector(QN::CEvent* event) {
    EGL::CGLEEntity* serf = GetEntity();
    auto* query = dynamic_cast<EGL::CEventGetValueInt*>(event);
    // On dry ground the query is left untouched, and whatever value it holds stands.
    if (serf && query && EGL::GetEntityLandscape().IsUnderWater(serf->GetPosition()))
        query->SetValue(SectorUnderWater);
}

// States.

int CSerfBehavior::OnIdleState(int) {
    GoIdle();
    return StateDone;
}

int CSerfBehavior::OnSearchState(int) {
    EGL::CGLEEntity* serf = GetEntity();
    // Looks once for another source of the lost good. If none can be taken, the serf stays near
    // where it is and the player is given feedback.
    if (!serf)
        return StateDone;
    if (lastResourceType != 0) {
        // Without props the radius is 0.
        const float radius = m_props ? m_props->resourceSearchRadius : 0.0f;
        const uint32_t found =
            FindNearestResourceProvider(serf->GetPosition(), radius, lastResourceType, serf->GetID());
        // Cleared before the attempt, so one lost pile leads to one search and a later run does
        // not repeat it.
        lastResourceType = 0;
        if (found != 0 && IsFreePile(found)) {
            TakeResourceJob(found);
            // The link shows whether the job was really taken, as a tree may fail to become a
            // pile. Without it the serf falls through to staying put.
            if (AttachedTo(ATTACHMENT_SERF_RESOURCE) != 0)
                return StateDone;
        }
    }
    if (EGL::CGLELandscape* landscape = Landscape()) {
        // A walk order to the nearest free position, taken from where the serf stands now.
        EGL::CEventPosition stay(MovementEvents::WalkOrder,
                                 landscape->FindFreePosition(serf->GetPosition(), WalkingBit, serf));
        serf->DispatchEvent(stay);
    }
    serf->PostFeedbackEventSimple(FeedbackNoNextPile, 0);
    return StateDone;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CSerfBehaviorProps);
QN_REGISTER_CLASS(GGL::CSerfBehavior);
