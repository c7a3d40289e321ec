/*
 * Makes an entity fight as a member of a leader's group. AddHandlers ties events, tasks and two
 * states to the methods, many of which first find the leader through the link under which it holds
 * the soldier. Group damage, attack notices and questions about the command target are handed on
 * to that leader. Orders and lost targets go through ChooseTarget, which picks a unit at or around
 * the commanded one. A soldier left without a target by an order waits in WaitForTargetState,
 * whose handler asks the leader again until there is a target or no command.
 */
#include "logic/behaviours/leaders/SoldierBehavior.h"

#include "core/ClassFactory.h"
#include "core/Log.h"
#include "logic/behaviours/leaders/LeaderShared.h"
#include "logic/behaviours/leaders/SoldierBehaviorProps.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/TaskArgs.h"
#include "logic/engine/TaskList.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Dorvain.h"
#include "logic/game/LogicProperties.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "logic/interfaces/events/UnitEventIds.h"

#include <vector>

namespace GGL {

using namespace LeaderShared;

namespace {

constexpr int TaskGoToPos = 2;
constexpr int TaskLeaveBarracks = 118;
// Task state in which OnTargetLost cancels following before it looks for another target.
constexpr int FollowState = 4;
// Answer of OnSectorQuery for a soldier that belongs to no sector, such as one in water.
constexpr int32_t NoSector = 0x7FFFFFFF;
constexpr const char* LeaveBarracksList = "TL_SOLDIER_LEAVE_BARRACKS";

template <uint32_t Id, class Payload = QN::CEvent>
using TSoldierHandler = EGL::TEventHandler<Id, Payload, CSoldierBehavior>;

// Sends a yes-or-no query to the entity and returns what its handlers have set.
bool AskBool(EGL::CGLEEntity& entity, uint32_t eventId) {
    EGL::CEventGetValueBool query(eventId);
    entity.DispatchEvent(query);
    return query.GetValue();
}

// At least `cap` melee units hold the entity as their attack target. Soldiers
// waiting for a target ask this of the same few units turn after turn, and
// their attackers change seldom: the entity keeps the count until its links
// from entities change (an attacker keeps its type while it is linked).
bool HasMeleeAttackers(EGL::CGLEEntity& entity, int32_t cap) {
    // A cap of 0 or less counts as reached, so ChooseTarget without rules offers a melee soldier
    // no CDorvain at all.
    if (cap <= 0)
        return true;
    const uint32_t type = ATTACHMENT_ATTACKER_TARGET.GetID();
    const uint32_t count = entity.GetAttachable().CountFromEntities(
        CSoldierBehavior::ClassId, [type](const EGL::CAttachmentMap& links) {
            uint32_t melee = 0;
            const auto range = links.equal_range(type);
            for (auto it = range.first; it != range.second; ++it)
                melee += CBattleBehavior::IsMelee(EGL::GetEntityByID(it->second.id)) ? 1 : 0;
            return melee;
        });
    return count >= static_cast<uint32_t>(cap);
}

}  // namespace

// The class lists no fields beyond those of its base. m_soldierProps is not in the table, which is
// why SetPropsAfterLoad has to set it again.
const QN::CFieldInfo* CSoldierBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CBattleBehavior), CBattleBehavior::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

// The base registers its handlers first, then the soldier adds its own. Each handler's template id
// has to match the id it is registered under, so change both together. Without an entity nothing
// of the soldier's own is registered.
void CSoldierBehavior::AddHandlers(uint32_t id) {
    CBattleBehavior::AddHandlers(id);
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    using Self = CSoldierBehavior;
    using E1 = EGL::CEvent1Entity;
    e->AddTaskHandler(TaskGoToPos, new EGL::TTaskHandler<TaskGoToPos, EGL::CGLETaskArgsPosition, Self>(
                                       this, &Self::OnGoToPos));
    e->AddTaskHandler(TaskLeaveBarracks, new EGL::TTaskHandler<TaskLeaveBarracks, EGL::CGLETaskArgs, Self>(
                                             this, &Self::OnLeaveBarracks));
    e->AddEventHandler(BattleEvents::SoldierLinked,
                       new TSoldierHandler<BattleEvents::SoldierLinked>(this, &Self::OnIgnored));
    e->AddEventHandler(BattleEvents::GroupDamage,
                       new TSoldierHandler<BattleEvents::GroupDamage>(this, &Self::OnGroupDamage));
    e->AddEventHandler(BattleEvents::AttackedBy,
                       new TSoldierHandler<BattleEvents::AttackedBy, E1>(this, &Self::OnAttacked));
    e->AddEventHandler(BattleEvents::SoldierAttack,
                       new TSoldierHandler<BattleEvents::SoldierAttack, E1>(this, &Self::OnAttackOrder));
    e->AddEventHandler(BattleEvents::TargetGone,
                       new TSoldierHandler<BattleEvents::TargetGone, E1>(this, &Self::OnTargetLost));
    e->AddEventHandler(BattleEvents::CommandTarget,
                       new TSoldierHandler<BattleEvents::CommandTarget>(this, &Self::OnGetCommandTarget));
    e->AddEventHandler(BattleEvents::AttackAnimation,
                       new TSoldierHandler<BattleEvents::AttackAnimation, E1>(this, &Self::OnAttackBegins));
    e->AddEventHandler(EGL::EventId::HealthReachedZero,
                       new TSoldierHandler<EGL::EventId::HealthReachedZero>(this, &Self::OnHealthReachedZero));
    e->AddEventHandler(BattleEvents::GetSoldierBehavior,
                       new TSoldierHandler<BattleEvents::GetSoldierBehavior>(this, &Self::OnGetBehavior));
    e->AddEventHandler(EGL::EventId::SectorOnBlockedCell,
                       new TSoldierHandler<EGL::EventId::SectorOnBlockedCell>(this, &Self::OnSectorQuery));
    e->AddEventHandler(KindQueries::IsSoldier, new TSoldierHandler<KindQueries::IsSoldier>(this, &Self::OnIsSoldier));
    e->AddEventHandler(BattleEvents::GetLeaderId,
                       new TSoldierHandler<BattleEvents::GetLeaderId>(this, &Self::OnGetLeader));
    e->AddStateHandler(StartState, new EGL::TStateHandler<Self>(this, &Self::OnStartState));
    e->AddStateHandler(WaitForTargetState, new EGL::TStateHandler<Self>(this, &Self::OnWaitForTargetState));
}

// Fresh properties also put the soldier into StartState. Properties of another class leave
// m_soldierProps null.
void CSoldierBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    CBattleBehavior::SetProps(props);
    m_soldierProps = dynamic_cast<const CSoldierBehaviorProps*>(props);
    if (EGL::CGLEEntity* e = GetEntity())
        e->SetTaskState(StartState);
}

// Sets the same pointers as SetProps but leaves the task state alone, so a loaded soldier is not
// sent back to StartState.
void CSoldierBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CBattleBehavior::SetPropsAfterLoad(props);
    m_soldierProps = dynamic_cast<const CSoldierBehaviorProps*>(props);
}

// Of the soldier's own tasks, the way out of the barracks is carried over, so that a replaced
// soldier goes on leaving. The id 0 is excluded because TaskListId returns it for an unknown list.
void CSoldierBehavior::CopyStateFrom(EGL::CGLEEntity* oldEntity) {
    CBattleBehavior::CopyStateFrom(oldEntity);
    EGL::CGLEEntity* e = GetEntity();
    if (!e || !oldEntity)
        return;
    const EGL::CGLETaskList* list = oldEntity->GetCurrentTaskList();
    const uint32_t leave = TaskListId(LeaveBarracksList);
    if (list && leave != 0 && list->GetID() == leave)
        e->CopyTaskState(*oldEntity);
}

// The leader holds the soldier, so the link is read from the held side. Null when there is no link
// or when the linked leader can no longer be found; callers have to handle both alike.
EGL::CGLEEntity* CSoldierBehavior::Leader() const {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return nullptr;
    const uint32_t leader = HeldBy(*e, ATTACHMENT_LEADER_SOLDIER.GetID());
    return leader ? EGL::GetEntityByID(leader) : nullptr;
}

// Returns the nearest unit the soldier may attack: the commanded one or, if that is a leader, one
// of its soldiers as well. 0 means that the id was 0, the unit is gone or no candidate passed the
// checks.
uint32_t CSoldierBehavior::ChooseTarget(uint32_t x) {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEEntity* commanded = x ? EGL::GetEntityByID(x) : nullptr;
    if (!e || !commanded)
        return 0;
    const bool melee = IsOwnerMelee();
    const CLogicProperties* rules = Rules();
    const int32_t maxAttackers = rules ? rules->militaryMaxAttackersPerEntity : 0;
    uint32_t best = 0;
    float bestDistance = 0.0f;
    auto consider = [&](EGL::CGLEEntity* candidate) {
        if (!candidate)
            return;
        const float d = e->GetPosition().DistanceSquared(candidate->GetPosition());
        // Squared distances are enough for comparing. With the commanded unit at 100, one soldier
        // at 36 and another at 16 whose melee places are taken, the one at 36 wins. On a tie the
        // earlier candidate stays.
        if (best != 0 && !(d < bestDistance))
            return;
        // The limit on attackers concerns melee soldiers attacking CDorvains; ranged soldiers and
        // other kinds of target skip it. It comes after the distance check, so farther candidates
        // are dropped without counting.
        if (melee && CDorvain::FromEntity(candidate) && HasMeleeAttackers(*candidate, maxAttackers))
            return;
        if (!IsTargetInCommandZone(candidate))
            return;
        best = candidate->GetID();
        bestDistance = d;
    };
    consider(commanded);
    // Enemy soldiers are linked to their leader, so an order against the leader can be met by
    // attacking any of them.
    if (AskBool(*commanded, KindQueries::IsLeader)) {
        const EGL::CAttachmentMap& links = commanded->GetAttachable().LinksToEntities();
        const auto range = links.equal_range(ATTACHMENT_LEADER_SOLDIER.GetID());
        for (auto it = range.first; it != range.second; ++it)
            consider(EGL::GetEntityByID(it->second.id));
    }
    return best;
}

// Shared steps.

void CSoldierBehavior::SendSelf(QN::CEvent& event) {
    if (EGL::CGLEEntity* e = GetEntity())
        e->DispatchEvent(event);
}

void CSoldierBehavior::SendSelf(uint32_t eventId) {
    QN::CEvent event(eventId);
    SendSelf(event);
}

// The leader gets the same event object, so an answer it writes is there for whoever asked the
// soldier. True means that a leader was found, not that it handled the event.
bool CSoldierBehavior::HandOn(QN::CEvent& event) {
    EGL::CGLEEntity* leader = Leader();
    if (!leader)
        return false;
    leader->DispatchEvent(event);
    return true;
}

// Stops the soldier and leaves it in WaitForTargetState, where OnWaitForTargetState looks for a
// target again.
void CSoldierBehavior::HoldInBattle() {
    SendSelf(EGL::EventId::StopMoving);
    PlayBattleIdleAnimation();
    if (EGL::CGLEEntity* e = GetEntity())
        e->SetTaskState(WaitForTargetState);
}

// Tells the soldier that it has joined the group again and sets its battle status to moving. Used
// when there is nothing more to fight for.
void CSoldierBehavior::BackToFormation() {
    SendSelf(BattleEvents::SoldierJoined);
    EGL::CEventValueInt status(BattleEvents::SetBattleStatus, StatusMoving);
    SendSelf(status);
}

// Tasks.

int CSoldierBehavior::OnGoToPos(EGL::CGLETaskArgsPosition* task) {
    EGL::CGLEEntity* e = GetEntity();
    const uint32_t barracks = e ? Holds(*e, ATTACHMENT_FIGHTER_BARRACKS.GetID()) : 0;
    if (barracks == 0)
        return 0;
    EGL::CEventPositionAndEntity walk(EGL::EventId::MoveToEntityRelative, task->position, barracks);
    e->DispatchEvent(walk);
    return 1;
}

int CSoldierBehavior::OnLeaveBarracks(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return 1;
    // This link must go before TakeSoldier is sent: the leader's SyncSoldier skips a soldier that
    // still holds its barracks, and the soldier would come out without the group's command.
    if (const uint32_t barracks = Holds(*e, ATTACHMENT_FIGHTER_BARRACKS.GetID()))
        e->GetAttachable().DetachEntity(ATTACHMENT_FIGHTER_BARRACKS.GetID(), barracks);
    EGL::CGLEEntity* leader = Leader();
    if (!leader) {
        // No group to join: a soldier never stands about on its own.
        e->Kill(false);
        return 1;
    }
    // The leader was found through its soldier link, so OnTakeSoldier finds that link in place
    // and, for a soldier of the right type, only passes on the current command.
    EGL::CEvent1Entity join(BattleEvents::TakeSoldier, e->GetID());
    leader->DispatchEvent(join);
    SendSelf(BattleEvents::SoldierJoined);
    return 1;
}

// Events.

void CSoldierBehavior::OnIgnored(QN::CEvent* /*event*/) {}

// Damage to the group is worked out by the leader. A soldier without one loses all its remaining
// health, whatever the amount in the event.
void CSoldierBehavior::OnGroupDamage(QN::CEvent* event) {
    if (HandOn(*event))
        return;
    if (EGL::CGLEEntity* e = GetEntity())
        e->Hurt(e->GetHealth());
}

// A soldier that no leader holds is killed instead of fighting back alone. Otherwise the leader
// hears of the attacker, provided that attacker still exists.
void CSoldierBehavior::OnAttacked(EGL::CEvent1Entity* event) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    if (HeldBy(*e, ATTACHMENT_LEADER_SOLDIER.GetID()) == 0) {
        e->Kill(false);
        return;
    }
    if (EGL::GetEntityByID(event->GetEntityID()))
        HandOn(*event);
}

// Changes over to a new target near the ordered one. A soldier without health ignores the order.
void CSoldierBehavior::OnAttackOrder(EGL::CEvent1Entity* event) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || e->GetHealth() < 1)
        return;
    const uint32_t target = ChooseTarget(event->GetEntityID());
    // The old link is cut before the new target is set, and the soldier gets the same TargetGone
    // notice as for a target that died, so OnTargetLost runs within this call.
    if (const uint32_t old = HeldUnder(ATTACHMENT_ATTACKER_TARGET.GetID())) {
        e->GetAttachable().DetachEntity(ATTACHMENT_ATTACKER_TARGET.GetID(), old);
        EGL::CEvent1Entity lost(BattleEvents::TargetGone, old);
        SendSelf(lost);
    }
    if (target == 0) {
        HoldInBattle();
        return;
    }
    EGL::CEvent1Entity set(BattleEvents::SetTarget, target);
    SendSelf(set);
    const EGL::CGLETaskList* list = e->GetCurrentTaskList();
    // A soldier in WaitForTargetState does not count as fighting even though it may be in the
    // battle task list; it needs EnterBattle to get going again.
    const bool fighting = m_battleProps && list && list->GetID() == m_battleProps->battleTaskList &&
                          e->GetTaskState() != WaitForTargetState;
    if (!fighting)
        SendSelf(BattleEvents::EnterBattle);
}

void CSoldierBehavior::OnTargetLost(EGL::CEvent1Entity* event) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    // Cut first, so the lost target is no longer held when a new one is set below.
    DetachAllUnder(ATTACHMENT_ATTACKER_TARGET.GetID());
    if (e->GetTaskState() == FollowState)
        SendSelf(MovementEvents::CancelFollow);
    EGL::CGLEEntity* leader = Leader();
    // A dead soldier, one still linked to its barracks or one without a leader looks for no new
    // target.
    if (e->GetHealth() == 0 || Holds(*e, ATTACHMENT_FIGHTER_BARRACKS.GetID()) != 0 || !leader)
        return;
    EGL::CEventGetValueInt commanded(BattleEvents::CommandTarget);
    leader->DispatchEvent(commanded);
    if (commanded.GetValue() != 0) {
        const uint32_t target = ChooseTarget(static_cast<uint32_t>(commanded.GetValue()));
        // The unit just reported as lost may still be found and still be the nearest, so it is not
        // taken again.
        if (target != 0 && target != event->GetEntityID()) {
            EGL::CEvent1Entity set(BattleEvents::SetTarget, target);
            SendSelf(set);
            SendSelf(BattleEvents::EnterBattle);
            return;
        }
        if (target == 0)
            HoldInBattle();
    }
    BackToFormation();
}

// The leader fills in the answer on the same event. Without a leader the event stays as it came.
void CSoldierBehavior::OnGetCommandTarget(QN::CEvent* event) {
    HandOn(*event);
}

// The leader is told when its soldier starts an attack. A living soldier without a leader is
// killed here, as in OnAttacked.
void CSoldierBehavior::OnAttackBegins(EGL::CEvent1Entity* event) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || e->GetHealth() < 1)
        return;
    if (!HandOn(*event))
        e->Kill(false);
}

// Takes the fallen soldier out of all fighting: first out of its group, then off its attackers,
// and last away from its own target.
void CSoldierBehavior::OnHealthReachedZero(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    const uint32_t id = e->GetID();
    QN::Log("Soldier %u of player %d falls.\n", static_cast<unsigned>(id), e->GetPlayer());
    // Leaving the group comes before the notices. An attacker that looks for a new target walks
    // the leader's soldier links in ChooseTarget and must not be offered this soldier again.
    if (EGL::CGLEEntity* leader = Leader())
        leader->GetAttachable().DetachEntity(ATTACHMENT_LEADER_SOLDIER.GetID(), id, false);
    // Copied first: the notices change the links.
    std::vector<uint32_t> attackers;
    const EGL::CAttachmentMap& links = e->GetAttachable().LinksFromEntities();
    const auto range = links.equal_range(ATTACHMENT_ATTACKER_TARGET.GetID());
    for (auto it = range.first; it != range.second; ++it)
        attackers.push_back(it->second.id);
    for (const uint32_t attackerId : attackers) {
        // Each id is looked up again, because an earlier notice may have removed a later attacker.
        if (EGL::CGLEEntity* attacker = EGL::GetEntityByID(attackerId)) {
            EGL::CEvent1Entity lost(BattleEvents::TargetGone, id);
            attacker->DispatchEvent(lost);
        }
    }
    // The notices can also have cost this behaviour its entity, so it is checked once more.
    if (GetEntity())
        DetachAllUnder(ATTACHMENT_ATTACKER_TARGET.GetID());
}

// Hands out a plain pointer to this behaviour. An event of another type is left unanswered.
void CSoldierBehavior::OnGetBehavior(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<CEventGetValueSoldier>(event))
        query->SetValue(this);
}

void CSoldierBehavior::OnSectorQuery(QN::CEvent* event) {
    auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event);
    EGL::CGLEEntity* e = GetEntity();
    if (!query || !e)
        return;
    if (e->GetEntityState() == ResourceEvents::PileGone || e->IsInWater()) {
        query->SetValue(NoSector);
        return;
    }
    const uint32_t barracksId = HeldUnder(ATTACHMENT_FIGHTER_BARRACKS.GetID());
    if (EGL::CGLEEntity* barracks = barracksId ? EGL::GetEntityByID(barracksId) : nullptr)
        query->SetValue(barracks->GetSector());
}

void CSoldierBehavior::OnIsSoldier(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueBool>(event))
        query->SetValue(true);
}

// Answers 0 when there is no leader or when it can no longer be found.
void CSoldierBehavior::OnGetLeader(QN::CEvent* event) {
    auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event);
    EGL::CGLEEntity* leader = Leader();
    if (query)
        query->SetValue(leader ? static_cast<int>(leader->GetID()) : 0);
}

// States.

int CSoldierBehavior::OnStartState(int /*thousandths*/) {
    SendSelf(UnitEvents::GoIdle);
    return -2;
}

// Returns -2 once the soldier has a target, whether it was already held or has just been chosen,
// and -1 in the other cases.
int CSoldierBehavior::OnWaitForTargetState(int /*thousandths*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return -1;
    if (HeldUnder(ATTACHMENT_ATTACKER_TARGET.GetID()) != 0)
        return -2;
    EGL::CGLEEntity* leader = Leader();
    // Without a leader there is nobody to name a target, so the soldier does not wait on.
    if (!leader) {
        e->Kill(false);
        return -1;
    }
    EGL::CEventGetValueInt commanded(BattleEvents::CommandTarget);
    leader->DispatchEvent(commanded);
    // The leader has no command target any more, so waiting ends and the soldier goes back to its
    // place.
    if (commanded.GetValue() == 0) {
        BackToFormation();
        return -1;
    }
    const uint32_t target = ChooseTarget(static_cast<uint32_t>(commanded.GetValue()));
    // The commanded unit exists for the leader but nothing near it can be attacked now, for
    // instance because all melee places are taken. The soldier keeps its state.
    if (target == 0)
        return -1;
    // The target is set before the battle task list is entered, so the list starts with something
    // to attack.
    SetAttackTarget(target);
    EnterBattleTaskList();
    return -2;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CSoldierBehavior);
