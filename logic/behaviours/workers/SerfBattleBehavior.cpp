/*
 * Runs a serf's side of a fight as a set of event handlers around one battle command and two
 * links, the command target and the current target. Orders set the command and links, a hit at
 * peace sets the command target and the territory centre, and a lost target leads through
 * OnTargetLost to OnCommandTargetLost, which picks what comes next from the command. Several
 * handlers send events to the serf itself, which reach other handlers here and change the command,
 * so the command is set after such a send.
 */
#include "logic/behaviours/workers/SerfBattleBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/battle/BattleBehaviorProps.h"
#include "logic/behaviours/battle/BattleSupport.h"
#include "logic/behaviours/workers/SerfBattleBehaviorProps.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/GridPredicates.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/game/LogicProperties.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "logic/interfaces/events/SerfEventIds.h"
#include "logic/interfaces/events/UnitEventIds.h"

namespace GGL {

namespace {

using namespace BattleSupport;

constexpr int SetDefaultReactionTypeTask = 112;
// How far from the territory centre a serf that lost its sector looks for a new one.
constexpr float NewCenterRadius = 1000.0f;
// Walking only: the blocking bit a free position must not have.
constexpr uint8_t WalkBlocked = 1;

const QN::CPropsRegistration s_serfBattleBehaviorProps(CSerfBattleBehavior::ClassId, CSerfBattleBehaviorProps::ClassId);

uint32_t CommandTargetType() { return ATTACHMENT_ATTACKER_COMMAND_TARGET.GetID(); }
uint32_t CurrentTargetType() { return ATTACHMENT_ATTACKER_TARGET.GetID(); }

// Handlers whose event names an entity use CEvent1Entity as payload and get the typed pointer; the
// others take the plain event.
template <uint32_t Id, class Payload = QN::CEvent>
using TSerfBattleHandler = EGL::TEventHandler<Id, Payload, CSerfBattleBehavior>;

// Null while no game logic or no landscape exists; the caller then skips its sector check.
EGL::CGLELandscape* Landscape() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? world->GetLandscape() : nullptr;
}

}  // namespace

void CSerfBattleBehavior::AddHandlers(uint32_t id) {
    CBattleBehavior::AddHandlers(id);
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    using Self = CSerfBattleBehavior;
    using E1 = EGL::CEvent1Entity;
    using BattleEvents::StopFighting;
    e->AddTaskHandler(SetDefaultReactionTypeTask,
                      new EGL::TTaskHandler<SetDefaultReactionTypeTask, EGL::CGLETaskArgs, Self>(
                          this, &Self::OnSetDefaultReactionType));
    e->AddEventHandler(MovementEvents::WalkOrder,
                       new TSerfBattleHandler<MovementEvents::WalkOrder>(this, &Self::OnWalkOrder));
    e->AddEventHandler(UnitEvents::GoIdle, new TSerfBattleHandler<UnitEvents::GoIdle>(this, &Self::OnIdle));
    // Both kinds of job share one handler, because only the change of command matters here.
    e->AddEventHandler(SerfEvents::WorkAtSlot, new TSerfBattleHandler<SerfEvents::WorkAtSlot>(this, &Self::OnJobOrder));
    e->AddEventHandler(ResourceEvents::WorkResource,
                       new TSerfBattleHandler<ResourceEvents::WorkResource>(this, &Self::OnJobOrder));
    e->AddEventHandler(BattleEvents::Attack,
                       new TSerfBattleHandler<BattleEvents::Attack, E1>(this, &Self::OnAttackOrder));
    e->AddEventHandler(BattleEvents::CommandTargetGone,
                       new TSerfBattleHandler<BattleEvents::CommandTargetGone, E1>(this, &Self::OnCommandTargetLost));
    e->AddEventHandler(BattleEvents::TargetGone,
                       new TSerfBattleHandler<BattleEvents::TargetGone, E1>(this, &Self::OnTargetLost));
    e->AddEventHandler(BattleEvents::AttackedBy,
                       new TSerfBattleHandler<BattleEvents::AttackedBy, E1>(this, &Self::OnAttacked));
    e->AddEventHandler(StopFighting, new TSerfBattleHandler<StopFighting>(this, &Self::OnStopFighting));
    e->AddEventHandler(EGL::EventId::EverySecond,
                       new TSerfBattleHandler<EGL::EventId::EverySecond>(this, &Self::OnEverySecond));
    // The battle behaviour's AddHandlers does not know these, so they have to be added here.
    AddCivilianHandlers(*e);
}

void CSerfBattleBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    // Shares the storing of the props with the load path; only a newly made serf goes on to get a
    // starting command.
    SetPropsAfterLoad(props);
    SetCommand(CommandCivilianDefense);
}

void CSerfBattleBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CBattleBehavior::SetProps(props);
    m_serfBattleProps = dynamic_cast<const CSerfBattleBehaviorProps*>(props);
}

bool CSerfBattleBehavior::IsInsideBuilding() const {
    EGL::CGLEEntity* e = GetEntity();
    return e && (Holding(*e, ATTACHMENT_DORVAIN_ENTERED_BUILDING.GetFixedID()) != 0 ||
                 Holding(*e, ATTACHMENT_DORVAIN_BUILDING_TO_LEAVE.GetFixedID()) != 0);
}

void CSerfBattleBehavior::StartBattleList(EGL::CGLEEntity& serf) {
    // Entering the list again would restart a fight that is under way. Without battle props there
    // is nothing to compare with, and the list is entered.
    if (!m_battleProps || serf.GetTaskListID() != m_battleProps->battleTaskList)
        EnterBattleTaskList();
}

// The order goes to the serf itself and so also reaches OnWalkOrder, which drops both targets and
// sets CommandMove. A caller that wants another command has to set it after this call.
void CSerfBattleBehavior::SendWalkOrder(EGL::CGLEEntity& serf, const EGL::C2DVector& position) {
    EGL::CEventPosition walk(MovementEvents::WalkOrder, position);
    serf.DispatchEvent(walk);
}

int CSerfBattleBehavior::OnSetDefaultReactionType(EGL::CGLETaskArgs* /*task*/) {
    // Only the current target is dropped here; the command target link is not touched.
    DetachAllUnder(CurrentTargetType());
    SetCommand(CommandCivilianDefense);
    return 0;
}

void CSerfBattleBehavior::OnWalkOrder(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || IsInsideBuilding())
        return;
    EGL::CGLEAttachableBase& links = e->GetAttachable();
    // A walk order ends the fight: both links go, so that OnEverySecond, which needs a command
    // target, does not send the serf back from where it was told to go.
    if (const uint32_t commandTarget = HeldUnder(CommandTargetType()))
        links.DetachEntity(CommandTargetType(), commandTarget, false);
    if (const uint32_t target = HeldUnder(CurrentTargetType()))
        links.DetachEntity(CurrentTargetType(), target, false);
    EGL::CEventValueInt status(BattleEvents::SetBattleStatus, StatusMoving);
    e->DispatchEvent(status);
    SetCommand(CommandMove);
}

// An idle serf is ready to defend itself again, since OnAttacked reacts only under this command.
void CSerfBattleBehavior::OnIdle(QN::CEvent* /*event*/) {
    SetCommand(CommandCivilianDefense);
}

void CSerfBattleBehavior::OnJobOrder(QN::CEvent* /*event*/) {
    SetCommand(CommandAbility);
}

void CSerfBattleBehavior::OnAttackOrder(EGL::CEvent1Entity* event) {
    EGL::CGLEEntity* e = GetEntity();
    // A terrorized serf takes no attack order either, and its present targets stay as they are.
    if (!e || !event || HeldBy(*e, ATTACHMENT_INFLICTOR_TERRORIZED.GetID()) != 0 || IsInsideBuilding())
        return;
    uint32_t target = event->GetEntityID();
    // The order repeats the present command target. If the battle list already runs, nothing is
    // done; otherwise the command and the list are set again while the links stay.
    if (target != 0 && e->GetAttachable().HasLinkToEntity(CommandTargetType(), target)) {
        if (m_battleProps && e->GetTaskListID() == m_battleProps->battleTaskList)
            return;
        SetCommand(CommandAttack);
        StartBattleList(*e);
        return;
    }
    // The old links go before the new target is checked, so an order that names 0 or an entity
    // that is gone leaves the serf without a target.
    DetachAllUnder(CommandTargetType());
    DetachAllUnder(CurrentTargetType());
    EGL::CGLEEntity* named = target ? EGL::GetEntityByID(target) : nullptr;
    if (!named)
        return;
    named = &AttackedInsteadOf(*named);
    // The id is read again because a soldier may have been swapped for its leader; sector test and
    // links must use the one really attacked.
    target = named->GetID();
    if (named->GetSector() != e->GetSector())
        return;
    // The link carries the event that OnCommandTargetLost handles, which is how the serf learns
    // that its target is gone.
    EGL::AttachEntity(&e->GetAttachable(), CommandTargetType(), target, 0, BattleEvents::CommandTargetGone);
    SetAttackTarget(target);
    SetCommand(CommandAttack);
    StartBattleList(*e);
}

void CSerfBattleBehavior::OnCommandTargetLost(EGL::CEvent1Entity* /*event*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    switch (GetCommand()) {
    case CommandAbility:
        // A serf on a job goes on with it; losing a target must not pull it away.
        return;
    case CommandCivilianDefense: {
        EGL::CGLELandscape* landscape = Landscape();
        const uint32_t sector = static_cast<uint32_t>(e->GetSector());
        // The serf may have ended the fight in another sector than its centre, where no walk could
        // reach it. The centre then moves to an unblocked spot of the serf's sector near the old
        // one, or to the serf's own position if none is found.
        if (landscape && landscape->GetSectorAt(territoryCenter) != sector) {
            EGL::CUnblockedInSectorPredicate inSector(WalkBlocked, sector, *landscape);
            EGL::C2DVector found;
            territoryCenter = landscape->FindFreePositionNear(territoryCenter, NewCenterRadius, inSector, found)
                                  ? found
                                  : e->GetPosition();
        }
        SendWalkOrder(*e, territoryCenter);
        // The walk order has just set CommandMove; without this line the serf would not defend
        // itself on the way home.
        SetCommand(CommandCivilianDefense);
        return;
    }
    default:
        Send(*e, UnitEvents::GoIdle);
        SetCommand(CommandCivilianDefense);
        return;
    }
}

void CSerfBattleBehavior::OnTargetLost(EGL::CEvent1Entity* /*event*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    // The follow movement is cancelled first, while the link to the target is still held.
    if (e->GetTaskState() == FollowState)
        Send(*e, MovementEvents::CancelFollow);
    EGL::CGLEAttachableBase& links = e->GetAttachable();
    if (const uint32_t target = HeldUnder(CurrentTargetType()))
        links.DetachEntity(CurrentTargetType(), target, false);
    // Read before the link is cut, because the id is still needed for the event below.
    const uint32_t commandTarget = HeldUnder(CommandTargetType());
    if (commandTarget != 0)
        links.DetachEntity(CommandTargetType(), commandTarget, false);
    // Sent even when no command target was held, with id 0. OnCommandTargetLost ignores the id and
    // decides by the command, so it serves both cases.
    SendEntity(*e, BattleEvents::CommandTargetGone, commandTarget);
}

void CSerfBattleBehavior::OnAttacked(EGL::CEvent1Entity* event) {
    EGL::CGLEEntity* e = GetEntity();
    // A command target already held blocks this, so further hits during a fight move neither the
    // target nor the centre.
    if (!e || !event || IsInsideBuilding() || GetCommand() != CommandCivilianDefense ||
        HeldUnder(CommandTargetType()) != 0 || e->GetTaskState() != 0)
        return;
    const uint32_t attacker = event->GetEntityID();
    if (attacker == 0 || !EGL::GetEntityByID(attacker))
        return;
    // The spot is taken before the serf gives chase, so the allowed distance is measured from
    // where it was hit.
    territoryCenter = e->GetPosition();
    EGL::AttachEntity(&e->GetAttachable(), CommandTargetType(), attacker, 0, BattleEvents::CommandTargetGone);
}

void CSerfBattleBehavior::OnStopFighting(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || IsInsideBuilding())
        return;
    DetachAllUnder(CurrentTargetType());
    Send(*e, UnitEvents::GoIdle);
    SetCommand(CommandCivilianDefense);
}

void CSerfBattleBehavior::OnEverySecond(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* e = GetEntity();
    // Only a serf that defends itself is called back; one attacking on order may go as far as it
    // must.
    if (!e || GetCommand() != CommandCivilianDefense || HeldUnder(CommandTargetType()) == 0 ||
        e->GetTaskState() != 0 || e->GetHealth() <= 0 || IsInsideBuilding())
        return;
    if (!IsOutsideTerritory(e->GetPosition()))
        return;
    const EGL::CMovingEntity* moving = GetMovingEntity();
    // The serf is outside but its walk ends inside the territory, so a new order would only
    // disturb it.
    if (moving && !IsOutsideTerritory(moving->GetTargetPosition()))
        return;
    // The walk order replaces the command, so it is kept and put back. The same order drops the
    // command target, which makes the next second's call return early.
    const int32_t remembered = GetCommand();
    SendWalkOrder(*e, territoryCenter);
    SetCommand(remembered);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CSerfBattleBehaviorProps);
QN_REGISTER_CLASS(GGL::CSerfBattleBehavior);
