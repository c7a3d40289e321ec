/*
 * Turns the orders a leader receives into a current command, a walk and instructions to its
 * soldiers, then keeps that command going. Order handlers drop old targets, call the soldiers back
 * and set the command; when a walk ends, the default reaction task reads the command and picks
 * what follows, such as the next patrol point or holding the place. A handler that runs once a
 * second looks after targets, guarding, the territory and healing. Walk orders sent by the leader
 * to itself come back through its own move handler, which sets the move command, so other commands
 * must be set after the walk order. Training in a barracks runs beside this as a task list with
 * its own state.
 */
#include "logic/behaviours/leaders/LeaderBehavior.h"

#include "core/ClassFactory.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/behaviours/battle/BattleBehaviorProps.h"
#include "logic/behaviours/leaders/LeaderBehaviorProps.h"
#include "logic/behaviours/leaders/LeaderPatrol.h"
#include "logic/behaviours/leaders/LeaderShared.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityPredicate.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/HandlerMap.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/NearestEntities.h"
#include "logic/engine/PathFinder.h"
#include "logic/engine/TaskArgs.h"
#include "logic/engine/TaskList.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/UpgradeCategoryPredicate.h"
#include "logic/game/AttachmentEvents.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/LogicUtilities.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/AttachmentEventIds.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "logic/interfaces/events/UnitEventIds.h"

namespace GGL {

using namespace LeaderShared;

namespace {

constexpr int TaskSetDefaultReactionType = 112;
constexpr int TaskGoToPos = 2;
constexpr int TaskLeaveBarracks = 118;
constexpr int TaskActivateUVAnim = 19;
constexpr int TaskSetAnimAtBarracks = 127;
constexpr int TaskTrain = 130;
constexpr int TaskGetCloseToTarget = 148;
constexpr int TaskAttack = 149;
constexpr int TaskCheckMinRadius = 171;
constexpr int TaskTurnToTargetOrientation = 13;
constexpr int HealingModifier = 116;
constexpr float FreePatrolPointRadius = 500.0f;
constexpr float FreeGuardRadius = 500.0f;
constexpr int32_t NoSector = 0x7FFFFFFF;
// A saved route holds no more points than this.
constexpr uint32_t MaxPatrolPoints = 1024;

// The saved route, bounded since saves are untrusted.
const QN::CFieldListHandler* PatrolListHandler() {
    static const QN::CFieldListHandler handler = [] {
        QN::CFieldListHandler bounded = *QN::GetVectorListHandler<EGL::C2DVector>();
        // Returning null at 1024 points refuses the element. AddPatrolPointAt stops at the same
        // number, so a route built by orders is never longer than what can be loaded again.
        bounded.AddElement = [](void* container) -> void* {
            auto& points = *static_cast<std::vector<EGL::C2DVector>*>(container);
            return points.size() < MaxPatrolPoints ? &points.emplace_back() : nullptr;
        };
        return bounded;
    }();
    return &handler;
}

// Buildings of one upgrade category in one landscape sector.
class CBarracksPredicate : public EGL::IGLEEntityPredicate {
public:
    CBarracksPredicate(uint32_t category, int32_t sector) : m_category(category), m_sector(sector) {}
    // The cast is needed because GetSector is not const. The sector is compared only after the
    // category has matched.
    bool Test(const EGL::CGLEEntity& entity) const override {
        return m_category.Test(entity) && const_cast<EGL::CGLEEntity&>(entity).GetSector() == m_sector;
    }

private:
    CUpgradeCategoryPredicate m_category;
    int32_t m_sector;
};

// Ties an event id to a member function of this behaviour. Handlers registered with a payload type
// receive it directly; those left on the plain event cast it themselves and do nothing when the
// payload is of another kind.
template <uint32_t Id, class Payload = QN::CEvent>
using TLeaderHandler = EGL::TEventHandler<Id, Payload, CLeaderBehavior>;
template <int Id, class Args = EGL::CGLETaskArgs>
using TLeaderTask = EGL::TTaskHandler<Id, Args, CLeaderBehavior>;

}  // namespace

const QN::CFieldInfo* CLeaderBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CLeaderBehavior;
    // Each entry pairs a name with an offset and a size, which must agree with the member: 4 for
    // the integers and floats, 1 for the bools. m_leaderProps is not listed, because it points
    // into type data; SetPropsAfterLoad fills it in again.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CBattleBehavior), CBattleBehavior::GetFieldTable()),
        CFieldInfo::Member("GroupHealth", QN_FIELD_OFFSET(Self, groupHealth), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("HealthPerSoldier", QN_FIELD_OFFSET(Self, healthPerSoldier), 4, &QN::IntFieldHandler),
        CFieldInfo::Embedded("TerritoryCenter", QN_FIELD_OFFSET(Self, territoryCenter), sizeof(EGL::C2DVector),
                             EGL::GetPositionFieldTable()),
        CFieldInfo::Member("TerritoryRadius", QN_FIELD_OFFSET(Self, territoryRadius), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("ExperiencePoints", QN_FIELD_OFFSET(Self, experiencePoints), 4, &QN::IntFieldHandler),
        CFieldInfo::Embedded("PatrolPoints", QN_FIELD_OFFSET(Self, patrolPoints), sizeof(EGL::C2DVector),
                             EGL::GetPositionFieldTable(), PatrolListHandler()),
        CFieldInfo::Member("NextPatrolPointIndex", QN_FIELD_OFFSET(Self, nextPatrolPointIndex), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("PatrolIndexCountingDown", QN_FIELD_OFFSET(Self, patrolIndexCountingDown), 1,
                           &QN::BoolFieldHandler),
        CFieldInfo::Member("TrainingStartTurn", QN_FIELD_OFFSET(Self, trainingStartTurn), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("DefendOrientation", QN_FIELD_OFFSET(Self, defendOrientation), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("UsingTargetOrientation", QN_FIELD_OFFSET(Self, usingTargetOrientation), 1,
                           &QN::BoolFieldHandler),
        CFieldInfo::Member("UsingTerritory", QN_FIELD_OFFSET(Self, usingTerritory), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("SecondsSinceHealthPointRefresh", QN_FIELD_OFFSET(Self, secondsSinceHealthPointRefresh),
                           4, &QN::IntFieldHandler),
        CFieldInfo::Member("NudgeCount", QN_FIELD_OFFSET(Self, nudgeCount), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("FormationType", QN_FIELD_OFFSET(Self, formationType), 4, &QN::IntFieldHandler),
        CFieldInfo::Embedded("StartBattlePosition", QN_FIELD_OFFSET(Self, startBattlePosition),
                             sizeof(EGL::C2DVector), EGL::GetPositionFieldTable()),
        CFieldInfo::Member("IndexOfFirstChaoticPosition", QN_FIELD_OFFSET(Self, indexOfFirstChaoticPosition), 4,
                           &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// The base registers its handlers first, and the rest needs an entity to attach to. Events bound
// to OnIgnored are accepted without any effect on the leader. The states registered at the end are
// those that SetProps and the training tasks switch to.
void CLeaderBehavior::AddHandlers(uint32_t id) {
    CBattleBehavior::AddHandlers(id);
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    // The agent is created with the player who owns the leader at this moment; OnEntityDestroyed
    // releases it again.
    m_agent.Create(id, e->GetPlayer());
    using Self = CLeaderBehavior;
    using E1 = EGL::CEvent1Entity;
    using Pos = EGL::CEventPosition;
    e->AddTaskHandler(TaskSetDefaultReactionType,
                      new TLeaderTask<TaskSetDefaultReactionType>(this, &Self::OnSetDefaultReactionType));
    e->AddTaskHandler(TaskGoToPos, new TLeaderTask<TaskGoToPos, EGL::CGLETaskArgsPosition>(this, &Self::OnGoToPos));
    e->AddTaskHandler(TaskLeaveBarracks, new TLeaderTask<TaskLeaveBarracks>(this, &Self::OnLeaveBarracks));
    e->AddTaskHandler(TaskActivateUVAnim,
                      new TLeaderTask<TaskActivateUVAnim, EGL::CTaskArgsUVAnim>(this, &Self::OnActivateUVAnim));
    e->AddTaskHandler(TaskSetAnimAtBarracks,
                      new TLeaderTask<TaskSetAnimAtBarracks, EGL::CGLETaskArgsSubAnim>(this, &Self::OnSetAnimAtBarracks));
    e->AddTaskHandler(TaskTrain, new TLeaderTask<TaskTrain>(this, &Self::OnTrain));
    e->AddTaskHandler(TaskGetCloseToTarget, new TLeaderTask<TaskGetCloseToTarget>(this, &Self::OnGetCloseToTarget));
    e->AddTaskHandler(TaskAttack, new TLeaderTask<TaskAttack>(this, &Self::OnAttackApproached));
    e->AddTaskHandler(TaskCheckMinRadius, new TLeaderTask<TaskCheckMinRadius>(this, &Self::OnCheckMinRadius));
    e->AddEventHandler(BattleEvents::CurrentCommand,
                       new TLeaderHandler<BattleEvents::CurrentCommand>(this, &Self::OnGetCommand));
    e->AddEventHandler(MovementEvents::WalkOrder,
                       new TLeaderHandler<MovementEvents::WalkOrder, Pos>(this, &Self::OnMove));
    e->AddEventHandler(BattleEvents::Attack, new TLeaderHandler<BattleEvents::Attack, E1>(this, &Self::OnAttack));
    e->AddEventHandler(BattleEvents::AttackMove,
                       new TLeaderHandler<BattleEvents::AttackMove, Pos>(this, &Self::OnAttackMove));
    e->AddEventHandler(BattleEvents::Aggressive,
                       new TLeaderHandler<BattleEvents::Aggressive>(this, &Self::OnAggressive));
    e->AddEventHandler(BattleEvents::Stand, new TLeaderHandler<BattleEvents::Stand>(this, &Self::OnStand));
    e->AddEventHandler(BattleEvents::Defend, new TLeaderHandler<BattleEvents::Defend>(this, &Self::OnDefend));
    e->AddEventHandler(BattleEvents::Guard, new TLeaderHandler<BattleEvents::Guard, E1>(this, &Self::OnGuard));
    e->AddEventHandler(BattleEvents::Patrol, new TLeaderHandler<BattleEvents::Patrol, Pos>(this, &Self::OnPatrol));
    e->AddEventHandler(BattleEvents::AddPatrolPoint,
                       new TLeaderHandler<BattleEvents::AddPatrolPoint, Pos>(this, &Self::OnAddPatrolPoint));
    e->AddEventHandler(BattleEvents::CommandTargetGone,
                       new TLeaderHandler<BattleEvents::CommandTargetGone, E1>(this, &Self::OnCommandTargetGone));
    e->AddEventHandler(BattleEvents::TargetGone,
                       new TLeaderHandler<BattleEvents::TargetGone, E1>(this, &Self::OnTargetLost));
    e->AddEventHandler(BattleEvents::CommandTarget,
                       new TLeaderHandler<BattleEvents::CommandTarget>(this, &Self::OnGetCommandTarget));
    e->AddEventHandler(BattleEvents::GuardedAttacked,
                       new TLeaderHandler<BattleEvents::GuardedAttacked, E1>(this, &Self::OnGuardedAttacked));
    e->AddEventHandler(BattleEvents::TakeSoldier,
                       new TLeaderHandler<BattleEvents::TakeSoldier, E1>(this, &Self::OnTakeSoldier));
    e->AddEventHandler(BattleEvents::SoldierLinkRemoved,
                       new TLeaderHandler<BattleEvents::SoldierLinkRemoved>(this, &Self::OnIgnored));
    e->AddEventHandler(BattleEvents::SoldierType,
                       new TLeaderHandler<BattleEvents::SoldierType>(this, &Self::OnGetSoldierType));
    e->AddEventHandler(BattleEvents::GroupHealth,
                       new TLeaderHandler<BattleEvents::GroupHealth>(this, &Self::OnGetGroupHealth));
    e->AddEventHandler(BattleEvents::GroupMaxHealth,
                       new TLeaderHandler<BattleEvents::GroupMaxHealth>(this, &Self::OnGetGroupMaxHealth));
    e->AddEventHandler(BattleEvents::SoldierLimit,
                       new TLeaderHandler<BattleEvents::SoldierLimit>(this, &Self::OnGetSoldierLimit));
    e->AddEventHandler(BattleEvents::SoldierCount,
                       new TLeaderHandler<BattleEvents::SoldierCount>(this, &Self::OnGetSoldierCount));
    e->AddEventHandler(BattleEvents::NearestBarracks,
                       new TLeaderHandler<BattleEvents::NearestBarracks>(this, &Self::OnGetNearestBarracks));
    e->AddEventHandler(BattleEvents::AttackedBy, new TLeaderHandler<BattleEvents::AttackedBy>(this, &Self::OnIgnored));
    e->AddEventHandler(BattleEvents::GroupDamage,
                       new TLeaderHandler<BattleEvents::GroupDamage>(this, &Self::OnGroupDamage));
    e->AddEventHandler(BattleEvents::KilledSoldier,
                       new TLeaderHandler<BattleEvents::KilledSoldier>(this, &Self::OnIgnored));
    e->AddEventHandler(EGL::EventId::EverySecond,
                       new TLeaderHandler<EGL::EventId::EverySecond>(this, &Self::OnEverySecond));
    e->AddEventHandler(MovementEvents::SetTerritoryCenter,
                       new TLeaderHandler<MovementEvents::SetTerritoryCenter, Pos>(this, &Self::OnSetTerritoryCenter));
    e->AddEventHandler(MovementEvents::SetTerritoryRadius,
                       new TLeaderHandler<MovementEvents::SetTerritoryRadius>(this, &Self::OnSetTerritoryRadius));
    e->AddEventHandler(BattleEvents::GetLeaderBehavior,
                       new TLeaderHandler<BattleEvents::GetLeaderBehavior>(this, &Self::OnGetBehavior));
    e->AddEventHandler(BattleEvents::Experience,
                       new TLeaderHandler<BattleEvents::Experience>(this, &Self::OnGetExperience));
    e->AddEventHandler(BattleEvents::SetExperience,
                       new TLeaderHandler<BattleEvents::SetExperience>(this, &Self::OnSetExperience));
    e->AddEventHandler(
        BattleEvents::SetUsingTargetOrientation,
        new TLeaderHandler<BattleEvents::SetUsingTargetOrientation>(this, &Self::OnSetUsingTargetOrientation));
    e->AddEventHandler(BattleEvents::GuardLinkBroken,
                       new TLeaderHandler<BattleEvents::GuardLinkBroken, E1>(this, &Self::OnGuardLinkBroken));
    e->AddEventHandler(BattleEvents::StartTraining,
                       new TLeaderHandler<BattleEvents::StartTraining>(this, &Self::OnStartTraining));
    e->AddEventHandler(BattleEvents::LeftBarracks,
                       new TLeaderHandler<BattleEvents::LeftBarracks>(this, &Self::OnBarracksLinkBroken));
    e->AddEventHandler(BattleEvents::ReleaseOneSoldier,
                       new TLeaderHandler<BattleEvents::ReleaseOneSoldier>(this, &Self::OnReleaseOneSoldier));
    e->AddEventHandler(MovementEvents::Nudge, new TLeaderHandler<MovementEvents::Nudge, Pos>(this, &Self::OnNudge));
    e->AddEventHandler(EGL::EventId::SectorOnBlockedCell,
                       new TLeaderHandler<EGL::EventId::SectorOnBlockedCell>(this, &Self::OnSectorQuery));
    e->AddEventHandler(BattleEvents::GetFormationType,
                       new TLeaderHandler<BattleEvents::GetFormationType>(this, &Self::OnGetFormationType));
    e->AddEventHandler(BattleEvents::SetFormationType,
                       new TLeaderHandler<BattleEvents::SetFormationType>(this, &Self::OnSetFormationType));
    e->AddEventHandler(BattleEvents::LeaderUpkeep,
                       new TLeaderHandler<BattleEvents::LeaderUpkeep>(this, &Self::OnGetUpkeepCost));
    e->AddEventHandler(UnitEvents::ChangePlayer,
                       new TLeaderHandler<UnitEvents::ChangePlayer>(this, &Self::OnChangePlayer));
    e->AddEventHandler(EGL::EventId::HealthReachedZero,
                       new TLeaderHandler<EGL::EventId::HealthReachedZero>(this, &Self::OnHealthReachedZero));
    e->AddEventHandler(KindQueries::IsLeader, new TLeaderHandler<KindQueries::IsLeader>(this, &Self::OnIsLeader));
    e->AddStateHandler(StartState, new EGL::TStateHandler<Self>(this, &Self::OnStartState));
    e->AddStateHandler(TrainingState, new EGL::TStateHandler<Self>(this, &Self::OnTrainingState));
    e->AddStateHandler(ApproachState, new EGL::TStateHandler<Self>(this, &Self::OnApproachState));
}

// Sets up a newly made leader: keeps its properties, picks a formation and queues the start state.
// m_leaderProps becomes null when the properties are of another class, which is why its users test
// it first.
void CLeaderBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    CBattleBehavior::SetProps(props);
    m_leaderProps = dynamic_cast<const CLeaderBehaviorProps*>(props);
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    // Cavalry is tested first, so a leader in both a cavalry category and the evil one gets 8. A
    // leader in none of them keeps the formation type it already has.
    if (e->IsInCategory(CategoryCavalryLight.GetID()) || e->IsInCategory(CategoryCavalryHeavy.GetID()))
        formationType = 8;
    else if (e->IsInCategory(CategoryEvilLeader.GetID()))
        formationType = 9;
    // OnStartState then makes the leader hold its place, so that it begins with the defend command
    // and a territory around itself.
    e->SetTaskState(StartState);
}

// Restores just the properties pointer. Choosing the formation or setting StartState here, as
// SetProps does, would overwrite the formation type and the task state that the save brought back.
void CLeaderBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CBattleBehavior::SetPropsAfterLoad(props);
    m_leaderProps = dynamic_cast<const CLeaderBehaviorProps*>(props);
}

// Takes over the orders of the leader that this one replaces. The old behaviour is found by an
// event that OnGetBehavior answers; if the old entity has no leader behaviour, or the answer is
// this very object, only the base's part is copied.
void CLeaderBehavior::CopyStateFrom(EGL::CGLEEntity* oldEntity) {
    CBattleBehavior::CopyStateFrom(oldEntity);
    if (!oldEntity)
        return;
    CEventGetValueLeader query(BattleEvents::GetLeaderBehavior);
    oldEntity->DispatchEvent(query);
    const CLeaderBehavior* old = query.GetValue();
    if (!old || old == this)
        return;
    // The health figures of the group are reset and not carried over, unlike the fields that
    // follow.
    groupHealth = -1;
    healthPerSoldier = 0;
    territoryCenter = old->territoryCenter;
    territoryRadius = old->territoryRadius;
    experiencePoints = old->experiencePoints;
    patrolPoints = old->patrolPoints;
    nextPatrolPointIndex = old->nextPatrolPointIndex;
    patrolIndexCountingDown = old->patrolIndexCountingDown;
    defendOrientation = old->defendOrientation;
    usingTargetOrientation = old->usingTargetOrientation;
    usingTerritory = old->usingTerritory;
    trainingStartTurn = old->trainingStartTurn;
    formationType = old->formationType;
    secondsSinceHealthPointRefresh = old->secondsSinceHealthPointRefresh;
    startBattlePosition = old->startBattlePosition;
    EGL::CGLEEntity* e = GetEntity();
    const uint32_t startBattle = StartBattleListId();
    const EGL::CGLETaskList* list = oldEntity->GetCurrentTaskList();
    // IsInTraining looks at the new entity's own links, so the barracks link must already have
    // been moved over for the training list to go on. Otherwise the task state is copied only if
    // the old leader was in the start battle list; an id of 0 means that there is no such list and
    // must not match.
    if (e && (IsInTraining() || (startBattle != 0 && list && list->GetID() == startBattle)))
        e->CopyTaskState(*oldEntity);
}

void CLeaderBehavior::OnEntityDestroyed(bool /*keepLinks*/) {
    m_agent.Release();
}

// While defending, the leader fights from the centre of its territory and not from wherever a
// chase has taken it. For other commands the base decides.
void CLeaderBehavior::GetBattlePosition(EGL::C2DVector& position) {
    if (GetCommand() == CommandDefend)
        position = territoryCenter;
    else
        CBattleBehavior::GetBattlePosition(position);
}

// This tests the current leg of the patrol route. The circle of territoryCenter and
// territoryRadius plays no part here; KeepInTerritory checks that one.
bool CLeaderBehavior::IsInTerritory(const EGL::C2DVector& position, float radius) {
    return LeaderPatrol::IsInLeg(patrolPoints, nextPatrolPointIndex, patrolIndexCountingDown, position, radius);
}

// Helpers.

bool CLeaderBehavior::Ask(EGL::CGLEEntity& entity, uint32_t eventId) {
    // If nobody handles the event, the result is the value the query was built with.
    EGL::CEventGetValueBool query(eventId);
    entity.DispatchEvent(query);
    return query.GetValue();
}

void CLeaderBehavior::SendSelf(uint32_t eventId) {
    QN::CEvent event(eventId);
    SendSelf(event);
}

void CLeaderBehavior::SendSelf(QN::CEvent& event) {
    if (EGL::CGLEEntity* e = GetEntity())
        e->DispatchEvent(event);
}

// The order passes through the entity's dispatch and so reaches OnMove as well. That lets go of
// targets, clears usingTerritory, recalls the soldiers, sets CommandMove and zeroes nudgeCount. A
// caller that wants another command, or wants to keep one of these values, must set it after this
// call.
void CLeaderBehavior::MoveTo(const EGL::C2DVector& position) {
    EGL::CEventPosition move(MovementEvents::WalkOrder, position);
    SendSelf(move);
}

void CLeaderBehavior::StartTaskList(uint32_t listId) {
    if (EGL::CGLEEntity* e = GetEntity())
        e->SetTaskListByID(listId, true);
}

// A listId of 0 never matches, so a task list that could not be found by name is not taken for the
// current one.
bool CLeaderBehavior::IsCurrentTaskList(uint32_t listId) const {
    const EGL::CGLEEntity* e = GetEntity();
    const EGL::CGLETaskList* list = e ? e->GetCurrentTaskList() : nullptr;
    return listId != 0 && list && list->GetID() == listId;
}

uint32_t CLeaderBehavior::StartBattleListId() const {
    return TaskListId(StartBattleTaskList);
}

// Searches the links that other entities hold to the leader, since the one who terrorizes is the
// holder. While such a link exists, orders to attack-move, guard or patrol and added patrol points
// are dropped.
bool CLeaderBehavior::IsTerrorized() const {
    const EGL::CGLEEntity* e = GetEntity();
    return e && EGL::GetFirst(const_cast<EGL::CGLEEntity*>(e)->GetAttachable().LinksFromEntities(),
                              ATTACHMENT_INFLICTOR_TERRORIZED.GetID()) != 0;
}

// The link to the barracks is the only record of training. OnLeaveBarracks removes it, and from
// then on the leader no longer counts as being in training.
bool CLeaderBehavior::IsInTraining() const {
    return HeldUnder(ATTACHMENT_FIGHTER_BARRACKS.GetID()) != 0;
}

// Null both when there is no link and when the linked id no longer leads to an entity, so callers
// need a single test.
EGL::CGLEEntity* CLeaderBehavior::Barracks() const {
    const uint32_t id = HeldUnder(ATTACHMENT_FIGHTER_BARRACKS.GetID());
    return id ? EGL::GetEntityByID(id) : nullptr;
}

LeaderShared::CIdList CLeaderBehavior::SoldierIds() const {
    return HeldList(GetEntity(), ATTACHMENT_LEADER_SOLDIER.GetID());
}

void CLeaderBehavior::DetachAllFrom(uint32_t attachmentType) {
    DetachAllUnder(attachmentType);
}

// The limit is asked for by event and not read from a table, so handlers on the entity decide it.
// Without an entity it is 0, and OnLeaveBarracks then buys no soldiers.
int32_t CLeaderBehavior::SoldierAttachmentLimit() {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return 0;
    CEventAttachmentTypeGetInteger query(AttachmentEvents::GetLimit, ATTACHMENT_LEADER_SOLDIER.GetID());
    e->DispatchEvent(query);
    return query.answer;
}

// Shared steps.

void CLeaderBehavior::RecallSoldiers() {
    // Soldiers still linked to a barracks are passed over, so their training is not interrupted.
    // For the others the status is set and their targets are dropped before SoldierJoined sends
    // them to formation; a soldier that kept its target link would still be tied to the old fight.
    for (const uint32_t id : SoldierIds()) {
        EGL::CGLEEntity* soldier = EGL::GetEntityByID(id);
        if (!soldier || Holds(*soldier, ATTACHMENT_FIGHTER_BARRACKS.GetID()) != 0)
            continue;
        EGL::CEventValueInt status(BattleEvents::SetBattleStatus, StatusMoving);
        soldier->DispatchEvent(status);
        DetachEverything(*soldier, ATTACHMENT_ATTACKER_TARGET.GetID());
        QN::CEvent formation(BattleEvents::SoldierJoined);
        soldier->DispatchEvent(formation);
    }
}

// The milder form of RecallSoldiers: the soldiers are sent to formation, but their battle status
// and target links are left alone here. It also makes the leader idle at the end, so a walk has to
// be ordered after this call and not before it.
void CLeaderBehavior::SoldiersToFormation() {
    for (const uint32_t id : SoldierIds()) {
        EGL::CGLEEntity* soldier = EGL::GetEntityByID(id);
        if (!soldier || Holds(*soldier, ATTACHMENT_FIGHTER_BARRACKS.GetID()) != 0)
            continue;
        QN::CEvent formation(BattleEvents::SoldierJoined);
        soldier->DispatchEvent(formation);
    }
    SendSelf(UnitEvents::GoIdle);
}

// Ends whatever the leader was doing and turns it into defending the spot where it stands now.
// OnDefend gets a null event here, so it must go on ignoring its argument.
void CLeaderBehavior::HoldPosition() {
    DetachAllFrom(ATTACHMENT_ATTACKER_TARGET.GetID());
    SoldiersToFormation();
    OnDefend(nullptr);
}

// Goes idle first and walks afterwards, so that the idle order does not follow the walk order.
// MoveTo leaves CommandMove behind; the callers in OnCommandTargetGone therefore set their command
// again.
void CLeaderBehavior::ReturnToTerritory() {
    SendSelf(UnitEvents::GoIdle);
    FindFreePositionNear(territoryCenter);
    MoveTo(territoryCenter);
    RecallSoldiers();
}

// Orders.

void CLeaderBehavior::OnMove(EGL::CEventPosition* /*event*/) {
    // Does the bookkeeping for a walk order; the destination is not read here. Clearing
    // usingTerritory stops a patrolling leader from being checked against an old territory.
    usingTerritory = false;
    ReleaseAttachedTargets();
    EGL::CEventValueInt status(BattleEvents::SetBattleStatus, StatusMoving);
    SendSelf(status);
    RecallSoldiers();
    SetCommand(CommandMove);
    nudgeCount = 0;
}

void CLeaderBehavior::OnAttack(EGL::CEvent1Entity* event) {
    AttackOrder(event->GetEntityID());
}

// The target is stored, because a fight on the way interrupts the walk and OnCommandTargetGone
// sends the same order again from the stored position. The command is set after MoveTo, which
// would otherwise leave CommandMove in place.
void CLeaderBehavior::OnAttackMove(EGL::CEventPosition* event) {
    if (IsTerrorized())
        return;
    ReleaseAttachedTargets();
    RecallSoldiers();
    attackMoveTarget = event->GetPosition();
    MoveTo(attackMoveTarget);
    SetCommand(CommandAttackMove);
    usingTerritory = false;
}

// No walk is ordered: SoldiersToFormation leaves the leader idle where it is, and the command
// alone changes how it reacts from now on.
void CLeaderBehavior::OnAggressive(QN::CEvent* /*event*/) {
    ReleaseAttachedTargets();
    SoldiersToFormation();
    SetCommand(CommandAggressive);
    usingTerritory = false;
}

// Makes the present position and orientation the ones to defend. It is also called with a null
// event by HoldPosition.
void CLeaderBehavior::OnDefend(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    ReleaseAttachedTargets();
    SoldiersToFormation();
    // Sent as an event and not assigned, so that other handlers can hear of it too.
    // OnSetTerritoryCenter stores it and sets usingTerritory.
    EGL::CEventPosition centre(MovementEvents::SetTerritoryCenter, e->GetPosition());
    SendSelf(centre);
    const CLogicProperties* rules = Rules();
    // Without rules the radius is 0, which KeepInTerritory takes as having no territory to keep.
    EGL::CEventValueFloat radius(MovementEvents::SetTerritoryRadius, rules ? rules->militaryDefendRange : 0.0f);
    SendSelf(radius);
    // Remembered so that the leader can turn back to this direction when it returns from a chase;
    // OnSetDefaultReactionType does the turning.
    defendOrientation = e->GetOrientation();
    SetCommand(CommandDefend);
}

void CLeaderBehavior::OnStand(QN::CEvent* /*event*/) {
    ReleaseAttachedTargets();
    SetCommand(CommandStand);
    usingTerritory = false;
    SendSelf(UnitEvents::GoIdle);
}

// A terrorized leader refuses the order, and so does one told to guard something missing or
// already dead. In those cases its earlier command and guard link stay as they were.
void CLeaderBehavior::OnGuard(EGL::CEvent1Entity* event) {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEEntity* guarded = EGL::GetEntityByID(event->GetEntityID());
    if (!e || IsTerrorized() || !guarded || guarded->GetHealth() < 1)
        return;
    usingTerritory = false;
    const uint32_t type = ATTACHMENT_GUARD_GUARDED.GetID();
    // The old link goes first, so that the leader guards one entity at a time. GuardCheck looks up
    // a single id and could otherwise follow the wrong one.
    if (const uint32_t old = HeldUnder(type))
        e->GetAttachable().DetachEntity(type, old);
    // The last argument names the event for a broken link. OnGuardLinkBroken answers it by holding
    // the position, so the leader does not wait for something that is gone.
    EGL::AttachEntity(&e->GetAttachable(), type, guarded->GetID(), 0, BattleEvents::GuardLinkBroken);
    GuardMove(*guarded);
}

void CLeaderBehavior::OnPatrol(EGL::CEventPosition* event) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || IsTerrorized())
        return;
    usingTerritory = false;
    // The route starts with the leader's own position as point 0, and the ordered position becomes
    // point 1. The leader already stands on point 0, so it sets out for index 1, counting upwards.
    patrolPoints.clear();
    patrolPoints.push_back(e->GetPosition());
    AddPatrolPointAt(event->GetPosition());
    // AddPatrolPointAt may refuse the position, for example because it is too close to the start.
    // The route then holds one point, and no walk or patrol command is given.
    if (patrolPoints.size() > 1) {
        nextPatrolPointIndex = 1;
        patrolIndexCountingDown = false;
        GoToPatrolPoint();
    }
}

void CLeaderBehavior::OnAddPatrolPoint(EGL::CEventPosition* event) {
    if (!IsTerrorized())
        AddPatrolPointAt(event->GetPosition());
}

// Appends a point if there is room for it. The point is taken by value, since it may be shifted to
// free ground before it is stored.
void CLeaderBehavior::AddPatrolPointAt(EGL::C2DVector point) {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLELandscape* landscape = Landscape();
    if (!e || patrolPoints.size() >= MaxPatrolPoints)
        return;
    // A blocked point is replaced by free ground within 500 units. That spot must lie in the world
    // and in the leader's own sector, or the point is dropped. A point that is not blocked is not
    // checked for its sector here; GoToPatrolPoint does that when its turn comes.
    if (landscape && landscape->IsPositionBlocked(point, EGL::CGrid::Blocked)) {
        const EGL::C2DVector free = landscape->FindFreePositionMasked(point, FreePatrolPointRadius, EGL::CGrid::Blocked);
        if (!landscape->IsInWorld(free) ||
            static_cast<int32_t>(landscape->GetSectorAt(free)) != e->GetSector())
            return;
        point = free;
    }
    // The distance is measured from the last point, or from the leader when the route is empty.
    // Points too close to it are left out, so repeated clicks on one spot add nothing.
    const EGL::C2DVector last = patrolPoints.empty() ? e->GetPosition() : patrolPoints.back();
    if (last.DistanceSquared(point) > MinPatrolStepSquared)
        patrolPoints.push_back(point);
}

// Walks to the point at nextPatrolPointIndex and sets the patrol command. It does not move the
// index on by itself; OnSetDefaultReactionType does so on arrival, and other callers use this to
// resume the same leg.
void CLeaderBehavior::GoToPatrolPoint() {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    if (nextPatrolPointIndex < 0 || static_cast<size_t>(nextPatrolPointIndex) >= patrolPoints.size()) {
        // A route broken by a saved game or a removal: hold the place instead.
        patrolPoints.clear();
        HoldPosition();
        return;
    }
    EGL::C2DVector point = patrolPoints[nextPatrolPointIndex];
    EGL::CGLELandscape* landscape = Landscape();
    // The point may lie in a sector the leader is not in, for instance after the ground has
    // changed. A free place found nearby is written back into the route, so that the search need
    // not be repeated on the next round.
    if (landscape && static_cast<int32_t>(landscape->GetSectorAt(point)) != e->GetSector()) {
        EGL::C2DVector free;
        if (GGL::FindFreePositionNear(*e, point, free)) {
            patrolPoints[nextPatrolPointIndex] = free;
            point = free;
        } else {
            // With no free place nearby the point is removed, and RemoveAt adjusts the index and
            // direction to match. When it returns false there is nothing left to walk to, and the
            // leader holds its position.
            if (!LeaderPatrol::RemoveAt(patrolPoints, nextPatrolPointIndex, patrolIndexCountingDown)) {
                HoldPosition();
                return;
            }
            point = patrolPoints[nextPatrolPointIndex];
        }
    }
    MoveTo(point);
    // Must come after MoveTo, which sets CommandMove; with that command the patrol would end at
    // this point.
    SetCommand(CommandPatrol);
}

// Lets the leader be pushed aside a limited number of times between two move orders. With a limit
// of 3, the first three nudges are followed and the fourth is ignored until another walk order
// zeroes the count. Without rules the limit is 0 and no nudge is followed. A leader ordered to
// attack does not give way.
void CLeaderBehavior::OnNudge(EGL::CEventPosition* event) {
    const CLogicProperties* rules = Rules();
    const int32_t limit = rules ? rules->leaderNudgeCount : 0;
    if (nudgeCount >= limit || GetCommand() == CommandAttack)
        return;
    ++nudgeCount;
    const int32_t kept = nudgeCount;
    // Makes the present orientation the target one, so that the small step aside does not change
    // where the leader is meant to face.
    if (auto* moving = GetMovingEntity())
        moving->SetTargetOrientation(moving->GetOrientation());
    MoveTo(event->GetPosition());
    // The move order resets the count for orders of the player; a nudge keeps counting.
    nudgeCount = kept;
}

// Giving a centre also switches the territory on. A patrolling leader is held to it only while
// this flag is set, and MoveTo clears the flag, so for a patrol the centre has to be sent after
// the walk order.
void CLeaderBehavior::OnSetTerritoryCenter(EGL::CEventPosition* event) {
    territoryCenter = event->GetPosition();
    usingTerritory = true;
}

void CLeaderBehavior::OnSetTerritoryRadius(QN::CEvent* event) {
    if (const auto* value = EGL::EventCast<const EGL::CEventValueFloat>(event))
        territoryRadius = value->GetValue();
}

// Standing order at the end of a move.
int CLeaderBehavior::OnSetDefaultReactionType(EGL::CGLETaskArgs* /*task*/) {
    // The result tells the task list what happened: 2 after another list or walk has been started,
    // 1 after a turn has been started, 0 when there is nothing more to do.
    EGL::CMovingEntity* moving = GetMovingEntity();
    switch (GetCommand()) {
    case CommandAttack:
        EnterBattleTaskList();
        return 2;
    case CommandDefend:
        // The comparison is exact, so even a tiny difference starts a turn. Without a moving
        // entity there is nothing to turn.
        if (moving && moving->GetOrientation() != defendOrientation) {
            moving->SetTargetOrientation(defendOrientation);
            RunPlainTask(TaskTurnToTargetOrientation);
            return 1;
        }
        return 0;
    case CommandPatrol:
        // The index has to be advanced before GoToPatrolPoint reads it, or the leader would be
        // sent to the point it has just reached.
        LeaderPatrol::Advance(patrolPoints.size(), nextPatrolPointIndex, patrolIndexCountingDown);
        GoToPatrolPoint();
        return 2;
    case CommandAttackMove:
    case CommandMove:
    case CommandAbility: {
        // A finished move becomes a defence of the place reached. This also means that the command
        // is CommandDefend by the time the orientation is looked at below.
        HoldPosition();
        if (!usingTargetOrientation)
            return 0;
        // Cleared before the checks, so that a requested orientation counts for one arrival, even
        // when the leader already faces the right way.
        usingTargetOrientation = false;
        float target = 0.0f;
        if (moving && moving->GetTargetOrientation(target) && moving->GetOrientation() != target) {
            RunPlainTask(TaskTurnToTargetOrientation);
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}

// Once a second.

void CLeaderBehavior::OnEverySecond(QN::CEvent* /*event*/) {
    // Drives what has to go on without an order. The commanded target is checked before looking
    // for a new one, and the command is read again after AutoEngage, since these calls may have
    // changed it.
    EGL::CGLEEntity* e = GetEntity();
    if (!e || e->GetHealth() <= 0)
        return;
    CheckCommandedTarget();
    if (MayAutoAttack())
        AutoEngage();
    if (GetCommand() == CommandGuard)
        GuardCheck();
    else if ((GetCommand() == CommandDefend || (GetCommand() == CommandPatrol && usingTerritory)) &&
             e->GetHealth() > 0)
        KeepInTerritory();
    // The counter runs even when the leader has no properties; then it is just never compared.
    // With healingSeconds at 5, Heal runs on the fifth call after the last reset.
    ++secondsSinceHealthPointRefresh;
    if (m_leaderProps && secondsSinceHealthPointRefresh >= m_leaderProps->healingSeconds)
        Heal();
}

// The counter is reset before anything else, so a leader at full health waits a whole interval
// again and is not healed in the first second after a wound.
void CLeaderBehavior::Heal() {
    secondsSinceHealthPointRefresh = 0;
    EGL::CGLEEntity* e = GetEntity();
    if (!e || !m_leaderProps)
        return;
    const int32_t health = e->GetHealth();
    const int32_t maximum = e->GetMaxHealth();
    if (health <= 0 || health >= maximum)
        return;
    // The points from the properties pass through the modifier handlers of this entity, so the
    // result can be larger, smaller or a fraction.
    const float points =
        EGL::CHandlerMap::Call(e->GetID(), HealingModifier, static_cast<float>(m_leaderProps->healingPoints));
    // Added in 64 bits so that large values cannot overflow, with the fraction of the points cut
    // off. The result stays between the present health and the maximum: health 90 of 100 with 15.7
    // points gives 105, stored as 100; with -5 points it gives 85, and the health stays at 90.
    const int64_t healed = static_cast<int64_t>(health) + static_cast<int64_t>(points);
    e->SetHealth(static_cast<int32_t>(healed > maximum ? maximum : (healed < health ? health : healed)));
}

// Brings back a leader that has strayed from its circle. A radius of 0 or less means that there is
// no circle, and nothing happens.
void CLeaderBehavior::KeepInTerritory() {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || territoryRadius <= 0.0f)
        return;
    const float r2 = territoryRadius * territoryRadius;
    const EGL::CMovingEntity* moving = GetMovingEntity();
    const EGL::C2DVector target = moving ? moving->GetTargetPosition() : e->GetPosition();
    // It is enough that either the leader or its destination is inside. With a radius of 1000, a
    // leader at distance 1200 walking to a point at distance 900 is left alone, since 810000 is
    // below 1000000; ordering it back again each second would only restart its walk.
    if (e->GetPosition().DistanceSquared(territoryCenter) <= r2 || target.DistanceSquared(territoryCenter) <= r2)
        return;
    // A patrol goes on with its route and does not head for the centre. GoToPatrolPoint sets the
    // command itself, so it needs no restoring.
    if (GetCommand() == CommandPatrol) {
        GoToPatrolPoint();
        return;
    }
    // Saved because MoveTo replaces it by CommandMove, and the leader would then no longer be
    // checked here. The check for CommandDefend does not look at usingTerritory, which MoveTo has
    // cleared too.
    const int32_t command = GetCommand();
    MoveTo(territoryCenter);
    SetCommand(command);
}

// Guarding.

EGL::C2DVector CLeaderBehavior::GuardedPlace(EGL::CGLEEntity& guarded, bool& building) {
    // Finds where the guarded one can be reached. Someone who has entered a building, or is about
    // to leave it, is reached at the building's approach position. The flag is set as soon as such
    // a link exists, because the callers choose a different distance for buildings.
    building = dynamic_cast<CBuilding*>(&guarded) != nullptr;
    for (const uint32_t type : {ATTACHMENT_DORVAIN_ENTERED_BUILDING.GetID(), ATTACHMENT_DORVAIN_BUILDING_TO_LEAVE.GetID()}) {
        const uint32_t held = EGL::GetFirst(guarded.GetAttachable().LinksToEntities(), type);
        if (held == 0)
            continue;
        building = true;
        if (auto* inside = dynamic_cast<CBuilding*>(EGL::GetEntityByID(held)))
            return inside->GetApproachPosition();
    }
    return guarded.GetPosition();
}

// Decides whether the leader may stay where it is. Without an entity it answers true, so that
// GuardCheck orders no walk.
bool CLeaderBehavior::GuardInRange(EGL::CGLEEntity& guarded) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return true;
    // The target under attack comes first, and the leader's ordered target is used only when there
    // is none.
    uint32_t targetId = HeldUnder(ATTACHMENT_ATTACKER_TARGET.GetID());
    if (targetId == 0)
        targetId = HeldUnder(ATTACHMENT_LEADER_TARGET.GetID());
    if (EGL::CGLEEntity* target = targetId ? EGL::GetEntityByID(targetId) : nullptr) {
        // A leader fighting someone who attacks the guarded one is doing its duty, whatever the
        // distance. Calling it back would break off that fight.
        if (target->GetAttachable().HasLinkToEntity(ATTACHMENT_ATTACKER_TARGET.GetID(), guarded.GetID()))
            return true;
    }
    bool building = false;
    const EGL::C2DVector place = GuardedPlace(guarded, building);
    const CLogicProperties* rules = Rules();
    const float maximum = rules ? (building ? rules->guardMaxDistanceBuilding : rules->guardMaxDistanceOther) : 0.0f;
    const EGL::CPathLength path = EGL::GetPathLength(e->GetPosition(), place);
    // Distance is measured along the path, not in a straight line. If there is no path, twice the
    // maximum is assumed: with a maximum of 3000 this gives 6000, so the leader counts as too far
    // away and GuardMove looks for a better place.
    const float length = path.found ? path.length : 2.0f * maximum;
    return length <= maximum;
}

// Walks towards the guarded one, but stops short of it by the move distance, so that the leader
// does not crowd it. If no usable ground is found, the leader holds its position instead.
void CLeaderBehavior::GuardMove(EGL::CGLEEntity& guarded) {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLELandscape* landscape = Landscape();
    if (!e)
        return;
    bool building = false;
    const EGL::C2DVector place = GuardedPlace(guarded, building);
    const CLogicProperties* rules = Rules();
    const float move = rules ? (building ? rules->guardMoveDistanceBuilding : rules->guardMoveDistanceOther) : 0.0f;
    const EGL::C2DVector own = e->GetPosition();
    const float d = own.Distance(place);
    // Already within the move distance (also on the place itself): the place is the goal.
    EGL::C2DVector q = place;
    if (d > move) {
        // Shortens the line from the leader to the place by the move distance. From (0,0) to
        // (1000,0) with a move distance of 400, k is 0.6 and the goal is (600,0). The test above
        // keeps this from running when the leader stands on the place, where d is 0.
        const float k = 1.0f - move / d;
        q = {own.x + (place.x - own.x) * k, own.y + (place.y - own.y) * k};
    }
    if (landscape) {
        // A goal close in a straight line may still be cut off, for example by a wall. If the way
        // from it to the place is missing or longer than the move distance, free ground found from
        // the place itself is taken.
        const EGL::CPathLength path = EGL::GetPathLength(q, place);
        if (!path.found || path.length > move)
            q = landscape->FindFreePosition(place, EGL::CGrid::Blocked, e);
        // The goal can still be blocked, as when it came straight from the line. The replacement
        // must be in the world and in the leader's sector, since it could not walk there
        // otherwise.
        if (landscape->IsPositionBlocked(q, EGL::CGrid::Blocked)) {
            q = landscape->FindFreePositionMasked(q, FreeGuardRadius, EGL::CGrid::Blocked);
            if (!landscape->IsInWorld(q) || static_cast<int32_t>(landscape->GetSectorAt(q)) != e->GetSector()) {
                HoldPosition();
                return;
            }
        }
    }
    MoveTo(q);
    PlayBattleWalkAnimation();
    // Set last, because the walk order has set CommandMove; GuardCheck runs each second only under
    // CommandGuard.
    SetCommand(CommandGuard);
}

// Does nothing when the link is missing, its entity is gone or the leader is near enough, so it
// can be called at any time without disturbing a leader that is in its place.
void CLeaderBehavior::GuardCheck() {
    const uint32_t id = HeldUnder(ATTACHMENT_GUARD_GUARDED.GetID());
    EGL::CGLEEntity* guarded = id ? EGL::GetEntityByID(id) : nullptr;
    if (guarded && !GuardInRange(*guarded))
        GuardMove(*guarded);
}

void CLeaderBehavior::OnGuardLinkBroken(EGL::CEvent1Entity* /*event*/) {
    HoldPosition();
}

// Resuming after the commanded target is gone.
void CLeaderBehavior::OnCommandTargetGone(EGL::CEvent1Entity* /*event*/) {
    // What follows depends on the command that was in force. Attacking leaders have no further
    // goal and settle where they are; the others take up their standing order again.
    switch (GetCommand()) {
    case CommandAttack:
    case CommandAggressive:
        HoldPosition();
        break;
    case CommandDefend:
        ReturnToTerritory();
        // ReturnToTerritory leaves CommandMove behind, so the defence is put back afterwards.
        SetCommand(CommandDefend);
        break;
    case CommandPatrol:
        GoToPatrolPoint();
        break;
    case CommandAttackMove: {
        SendSelf(UnitEvents::GoIdle);
        FreeAttackMoveTarget();
        // Sent as a fresh order, so it runs through OnAttackMove with all its steps, including the
        // refusal while terrorized.
        EGL::CEventPosition order(BattleEvents::AttackMove, attackMoveTarget);
        SendSelf(order);
        break;
    }
    case CommandGuard:
        GuardCheck();
        ReturnToTerritory();
        SetCommand(CommandGuard);
        break;
    case CommandStand:
        // The soldiers return to formation, but the leader gets no walk order: standing means that
        // it stays where the fight ended.
        SoldiersToFormation();
        break;
    default:
        break;
    }
}

int CLeaderBehavior::OnStartState(int /*thousandths*/) {
    // Runs on the first turn after SetProps, when the entity has its place in the world to defend.
    // The result -2 is the one OnTrainingState gives when it is finished, too.
    HoldPosition();
    return -2;
}

// Sets the same territory and command as OnDefend, centred on the spot where the leader fell, but
// does not send the soldiers to formation and does not make the leader idle.
void CLeaderBehavior::OnHealthReachedZero(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    QN::Log("Leader %u of player %d fell.\n", static_cast<unsigned>(e->GetID()), static_cast<int>(e->GetPlayer()));
    ReleaseAttachedTargets();
    EGL::CEventPosition centre(MovementEvents::SetTerritoryCenter, e->GetPosition());
    SendSelf(centre);
    const CLogicProperties* rules = Rules();
    EGL::CEventValueFloat radius(MovementEvents::SetTerritoryRadius, rules ? rules->militaryDefendRange : 0.0f);
    SendSelf(radius);
    defendOrientation = e->GetOrientation();
    SetCommand(CommandDefend);
}

// Training.

void CLeaderBehavior::OnStartTraining(QN::CEvent* event) {
    // The event carries the id of the task list to run. The start turn is noted before the list
    // begins, because OnTrainingState measures the time from it.
    const auto* list = EGL::EventCast<const EGL::CEventValueInt>(event);
    if (!list)
        return;
    trainingStartTurn = CurrentTurn();
    StartTaskList(static_cast<uint32_t>(list->GetValue()));
}

int CLeaderBehavior::OnGoToPos(EGL::CGLETaskArgsPosition* task) {
    EGL::CGLEEntity* barracks = Barracks();
    if (!barracks)
        return 0;
    // The position in the task is relative to the barracks, so one task list serves barracks
    // anywhere on the map. Without a barracks nothing is sent, and the result is 0 instead of 1.
    EGL::CEventPositionAndEntity walk(EGL::EventId::MoveToEntityRelative, task->position, barracks->GetID());
    SendSelf(walk);
    return 1;
}

int CLeaderBehavior::OnSetAnimAtBarracks(EGL::CGLETaskArgsSubAnim* task) {
    // The task runs in the leader's list, but the animation plays on the barracks. Without one the
    // step is skipped and the list goes on.
    if (EGL::CGLEEntity* barracks = Barracks()) {
        EGL::CEventSubAnim anim(EGL::EventId::SubAnim, task->animId, static_cast<uint32_t>(task->subAnimIdx),
                                task->isLooped, task->playBackwards);
        barracks->DispatchEvent(anim);
    }
    return 0;
}

int CLeaderBehavior::OnActivateUVAnim(EGL::CTaskArgsUVAnim* task) {
    // This too acts on the barracks, switching a texture animation there on or off for the
    // leader's list.
    if (EGL::CGLEEntity* barracks = Barracks()) {
        EGL::CEventUVAnim anim(EGL::EventId::UVAnim, static_cast<int32_t>(task->slotIndex), task->activate);
        barracks->DispatchEvent(anim);
    }
    return 0;
}

int CLeaderBehavior::OnTrain(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEGameLogic* world = World();
    EGL::CGLEEntity* e = GetEntity();
    if (!world || !e)
        return 0;
    // Takes the upper bits of the draw and reduces them to 0, 1 or 2. A draw of 0x00050000 gives 5
    // after the shift and then 2, which selects normalAttackAnim2.
    const uint32_t k = (world->RandomDraw() >> 16) % 3;
    const CBattleBehaviorProps* props = GetBattleProps();
    uint32_t anim = 0;
    if (props)
        anim = k == 0 ? props->finishingMoveAnim : (k == 1 ? props->normalAttackAnim1 : props->normalAttackAnim2);
    RunAnimationTask(anim);
    // Set after the animation has been started, so that TrainingState is the state that remains,
    // whatever the animation task has set.
    e->SetTaskState(TrainingState);
    return 1;
}

// Waits until the training time is over, then switches to the list for leaving. Both values are
// asked from the barracks on each call, so a change there takes effect during training. If the
// barracks is gone, the time is 0 and the list id is 0.
int CLeaderBehavior::OnTrainingState(int /*thousandths*/) {
    EGL::CGLEEntity* barracks = Barracks();
    float trainingTime = 0.0f;
    uint32_t leaveList = 0;
    if (barracks) {
        EGL::CEventGetValueFloat time(BattleEvents::TrainingTime);
        barracks->DispatchEvent(time);
        trainingTime = time.GetValue();
        EGL::CEventGetValueInt list(BattleEvents::LeaveTaskList);
        barracks->DispatchEvent(list);
        leaveList = static_cast<uint32_t>(list.GetValue());
    }
    // One turn counts as 0.1. After 100 turns the elapsed time is 10, which is not yet more than a
    // training time of 10, so the leader leaves on turn 101.
    const float elapsed = static_cast<float>(CurrentTurn() - trainingStartTurn) * 0.1f;
    if (elapsed <= trainingTime)
        return -1;
    StartTaskList(leaveList);
    return -2;
}

int CLeaderBehavior::OnLeaveBarracks(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return 0;
    EGL::CGLEEntity* barracks = Barracks();
    // The id is kept, because Barracks can no longer find the building once the link has been
    // removed below.
    const uint32_t barracksId = barracks ? barracks->GetID() : 0;
    if (barracksId != 0) {
        // The leader's own detach tells nobody: it takes the notice of the broken link itself.
        e->GetAttachable().DetachEntity(ATTACHMENT_FIGHTER_BARRACKS.GetID(), barracksId);
        // OnBarracksLinkBroken answers this by making the leader idle. It has to happen before the
        // walk that follows, not after it.
        SendSelf(BattleEvents::LeftBarracks);
    }
    if (EGL::CGLELandscape* landscape = Landscape())
        MoveTo(landscape->FindFreePosition(e->GetPosition(), EGL::CGrid::Blocked, e));
    const int32_t n = SoldierAttachmentLimit();
    // Looked up again by id: the events sent since then may have removed the building, and the
    // earlier pointer must not be used any more.
    barracks = barracksId ? EGL::GetEntityByID(barracksId) : nullptr;
    if (barracks && n > 0 && Ask(*barracks, BuildingEvents::AutoFillActive)) {
        for (int32_t i = 0; i < n; ++i) {
            // The barracks may go while it sells.
            EGL::CGLEEntity* seller = EGL::GetEntityByID(barracksId);
            if (!seller)
                break;
            // Each request asks for one soldier for this leader, so a limit of 4 leads to four
            // requests. Whether a soldier is sold is up to the barracks.
            EGL::CEvent1Entity buy(BattleEvents::BuySoldier, e->GetID());
            seller->DispatchEvent(buy);
        }
    }
    return 1;
}

void CLeaderBehavior::OnBarracksLinkBroken(QN::CEvent* /*event*/) {
    SendSelf(UnitEvents::GoIdle);
}

// Queries.

uint32_t CLeaderBehavior::NearestBarracks() {
    // Returns the id of the closest barracks of the same player, or 0 when there is none or the
    // properties name no barracks category.
    EGL::CGLEEntity* e = GetEntity();
    if (!e || !m_leaderProps || m_leaderProps->barrackUpgradeCategory == 0)
        return 0;
    // Only buildings in the leader's own sector count, so it is not sent to one it cannot walk to,
    // however near that may be.
    const CBarracksPredicate predicate(m_leaderProps->barrackUpgradeCategory, e->GetSector());
    uint32_t id = 0;
    const float r = m_leaderProps->homeRadius;
    // A radius of 0 would mean no limit to the search.
    if (r <= 0.0f)
        return 0;
    // The search takes the square of the radius: a home radius of 3000 is passed as 9000000. It is
    // asked for a single entity, so one id is enough room.
    const int found =
        EGL::FindNearestEntitiesOfPlayer(e->GetPlayer(), &id, e->GetPosition(), r * r, 0, 1, &predicate, false);
    return found > 0 ? id : 0;
}

void CLeaderBehavior::OnSectorQuery(QN::CEvent* event) {
    auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event);
    EGL::CGLEEntity* e = GetEntity();
    if (!query || !e)
        return;
    // A leader in this state or in water belongs to no sector. It gets a value that no sector is
    // expected to have, so comparisons with a real one fail.
    if (e->GetEntityState() == ResourceEvents::PileGone || e->IsInWater()) {
        query->SetValue(NoSector);
        return;
    }
    // Inside a barracks the leader stands on blocked ground, so the sector of the barracks is
    // answered. Without one the query is left as it is, and its preset value stands.
    if (EGL::CGLEEntity* barracks = Barracks())
        query->SetValue(barracks->GetSector());
}

void CLeaderBehavior::OnIgnored(QN::CEvent* /*event*/) {}

void CLeaderBehavior::OnGetCommand(QN::CEvent* event) {
    // As in the other queries here, an event of another type is left unanswered and keeps its
    // value.
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(GetCommand());
}

void CLeaderBehavior::OnGetSoldierType(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(m_leaderProps ? static_cast<int>(m_leaderProps->soldierType) : 0);
}

void CLeaderBehavior::OnGetNearestBarracks(QN::CEvent* event) {
    // The answer 0 means that no barracks was found.
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(static_cast<int>(NearestBarracks()));
}

void CLeaderBehavior::OnGetBehavior(QN::CEvent* event) {
    // Hands out a plain pointer to this object. CopyStateFrom uses it at once and does not keep
    // it; a holder must not outlast the entity.
    if (auto* query = EGL::EventCast<CEventGetValueLeader>(event))
        query->SetValue(this);
}

void CLeaderBehavior::OnGetExperience(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(experiencePoints);
}

void CLeaderBehavior::OnSetExperience(QN::CEvent* event) {
    if (const auto* value = EGL::EventCast<const EGL::CEventValueInt>(event))
        experiencePoints = value->GetValue();
}

void CLeaderBehavior::OnSetUsingTargetOrientation(QN::CEvent* event) {
    // Holds until the end of the next move, where OnSetDefaultReactionType uses it once and clears
    // it.
    if (const auto* value = EGL::EventCast<const EGL::CEventValueBool>(event))
        usingTargetOrientation = value->GetValue();
}

void CLeaderBehavior::OnGetFormationType(QN::CEvent* event) {
    // A soldier's formation behaviour may read the type straight from this object without sending
    // the event. The answer must therefore stay the plain field, or the two ways would disagree.
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(formationType);
}

void CLeaderBehavior::OnSetFormationType(QN::CEvent* event) {
    if (const auto* value = EGL::EventCast<const EGL::CEventValueInt>(event))
        formationType = value->GetValue();
}

void CLeaderBehavior::OnGetUpkeepCost(QN::CEvent* event) {
    // Without leader properties the upkeep is answered as 0, not left open.
    if (auto* query = EGL::EventCast<EGL::CEventGetValueFloat>(event))
        query->SetValue(m_leaderProps ? m_leaderProps->upkeepCost : 0.0f);
}

void CLeaderBehavior::OnIsLeader(QN::CEvent* event) {
    // Entities without this behaviour do not answer through it, so for them the query keeps its
    // preset value.
    if (auto* query = EGL::EventCast<EGL::CEventGetValueBool>(event))
        query->SetValue(true);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CLeaderBehavior);
