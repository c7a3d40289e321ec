/*
 * Keeps a civilian in its defence command and reacts to orders, hits and lost targets. A hit fills
 * the command target link, and the same link then decides whether a later hit counts and whether
 * the once-a-second territory check runs. Losing the attack target drops both links and passes the
 * loss on as CommandTargetGone, which under civilian defence sends the worker back to its work
 * cycle. Orders from outside replace the command, and the handlers read it first, so a unit under
 * a move or attack order ignores hits and the territory.
 */
#include "logic/behaviours/workers/WorkerBattleBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/battle/BattleSupport.h"
#include "logic/behaviours/workers/WorkerBattleBehaviorProps.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/MovingEntity.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/game/LogicProperties.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/UnitEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

namespace GGL {

namespace {

using namespace BattleSupport;

constexpr int SetDefaultReactionTypeTask = 112;

// Pairs the behaviour's class id with the props class that SetProps and SetPropsAfterLoad expect
// in their dynamic_cast.
const QN::CPropsRegistration s_workerBattleBehaviorProps(CWorkerBattleBehavior::ClassId,
                                                         CWorkerBattleBehaviorProps::ClassId);

uint32_t CommandTargetType() {
    return ATTACHMENT_ATTACKER_COMMAND_TARGET.GetID();
}

template <uint32_t Id, class Payload = QN::CEvent>
using TWorkerBattleHandler = EGL::TEventHandler<Id, Payload, CWorkerBattleBehavior>;

}  // namespace

void CWorkerBattleBehavior::AddHandlers(uint32_t id) {
    // Goes straight to CBattleBehavior, past the direct base class; the civilian handlers are
    // added separately at the end by AddCivilianHandlers.
    CBattleBehavior::AddHandlers(id);
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    using Self = CWorkerBattleBehavior;
    using E1 = EGL::CEvent1Entity;
    e->AddTaskHandler(SetDefaultReactionTypeTask,
                      new EGL::TTaskHandler<SetDefaultReactionTypeTask, EGL::CGLETaskArgs, Self>(
                          this, &Self::OnSetDefaultReactionType));
    using BattleEvents::StopFighting;
    e->AddEventHandler(MovementEvents::WalkOrder,
                       new TWorkerBattleHandler<MovementEvents::WalkOrder>(this, &Self::OnMoveOrder));
    e->AddEventHandler(BattleEvents::Attack,
                       new TWorkerBattleHandler<BattleEvents::Attack, E1>(this, &Self::OnAttackOrder));
    e->AddEventHandler(StopFighting, new TWorkerBattleHandler<StopFighting>(this, &Self::OnStopFighting));
    e->AddEventHandler(BattleEvents::CommandTargetGone,
                       new TWorkerBattleHandler<BattleEvents::CommandTargetGone, E1>(this, &Self::OnCommandTargetLost));
    e->AddEventHandler(BattleEvents::TargetGone,
                       new TWorkerBattleHandler<BattleEvents::TargetGone, E1>(this, &Self::OnTargetLost));
    e->AddEventHandler(BattleEvents::AttackedBy,
                       new TWorkerBattleHandler<BattleEvents::AttackedBy, E1>(this, &Self::OnAttacked));
    e->AddEventHandler(EGL::EventId::EverySecond,
                       new TWorkerBattleHandler<EGL::EventId::EverySecond>(this, &Self::OnEverySecond));
    AddCivilianHandlers(*e);
}

void CWorkerBattleBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    CBattleBehavior::SetProps(props);
    m_workerBattleProps = dynamic_cast<const CWorkerBattleBehaviorProps*>(props);
    SetCommand(CommandCivilianDefense);
}

void CWorkerBattleBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CBattleBehavior::SetProps(props);
    m_workerBattleProps = dynamic_cast<const CWorkerBattleBehaviorProps*>(props);
}

int CWorkerBattleBehavior::OnSetDefaultReactionType(EGL::CGLETaskArgs* /*task*/) {
    SetCommand(CommandCivilianDefense);
    return 0;
}

// Runs for walk orders from outside and also for the one OnEverySecond sends, so going home drops
// the targets too.
void CWorkerBattleBehavior::OnMoveOrder(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    if (const uint32_t commandTarget = HeldUnder(CommandTargetType()))
        e->GetAttachable().DetachEntity(CommandTargetType(), commandTarget);
    if (const uint32_t target = HeldUnder(ATTACHMENT_ATTACKER_TARGET.GetID()))
        e->GetAttachable().DetachEntity(ATTACHMENT_ATTACKER_TARGET.GetID(), target);
    EGL::CEventValueInt status(BattleEvents::SetBattleStatus, StatusMoving);
    e->DispatchEvent(status);
    SetCommand(CommandMove);
}

void CWorkerBattleBehavior::OnAttackOrder(EGL::CEvent1Entity* event) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || !event)
        return;
    uint32_t target = event->GetEntityID();
    // Repeating the order for the target already held changes nothing, so the running attack is
    // not started over.
    if (target != 0 && e->GetAttachable().HasLinkToEntity(CommandTargetType(), target))
        return;
    // The old link goes before the new target is looked up. An order naming 0 or an entity that no
    // longer exists therefore leaves the unit without a command target, and its command stays as
    // it was.
    if (const uint32_t held = HeldUnder(CommandTargetType()))
        e->GetAttachable().DetachEntity(CommandTargetType(), held);
    EGL::CGLEEntity* named = target ? EGL::GetEntityByID(target) : nullptr;
    if (!named)
        return;
    // From here on the id may differ from the one in the event; the link, the attack target and
    // the battle list all use the replacement.
    target = AttackedInsteadOf(*named).GetID();
    EGL::AttachEntity(&e->GetAttachable(), CommandTargetType(), target, 0, BattleEvents::CommandTargetGone);
    SetAttackTarget(target);
    EnterBattleTaskList();
    SetCommand(CommandAttack);
}

void CWorkerBattleBehavior::OnStopFighting(QN::CEvent* /*event*/) {
    if (EGL::CGLEEntity* e = GetEntity())
        Send(*e, UnitEvents::GoIdle);
    SetCommand(CommandCivilianDefense);
}

void CWorkerBattleBehavior::OnCommandTargetLost(EGL::CEvent1Entity* /*event*/) {
    EGL::CGLEEntity* e = GetEntity();
    // Under a move or attack order the loss is ignored here, so only a unit defending itself
    // returns to work. RestartCycle has to come before Advance: the first sets the place in the
    // cycle, the second starts from it.
    if (!e || GetCommand() != CommandCivilianDefense)
        return;
    Send(*e, WorkerEvents::RestartCycle);
    Send(*e, WorkerEvents::Advance);
    SetCommand(CommandCivilianDefense);
}

void CWorkerBattleBehavior::OnTargetLost(EGL::CEvent1Entity* /*event*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    // A unit still following the lost target is stopped first, before the links are dropped.
    if (e->GetTaskState() == FollowState)
        Send(*e, MovementEvents::CancelFollow);
    EGL::CGLEAttachableBase& links = e->GetAttachable();
    if (const uint32_t target = HeldUnder(ATTACHMENT_ATTACKER_TARGET.GetID()))
        links.DetachEntity(ATTACHMENT_ATTACKER_TARGET.GetID(), target);
    // The id is kept before detaching because the event below still needs it; it is 0 when no
    // command target was held, and the event is sent even then.
    const uint32_t commandTarget = HeldUnder(CommandTargetType());
    if (commandTarget != 0)
        links.DetachEntity(CommandTargetType(), commandTarget);
    SendEntity(*e, BattleEvents::CommandTargetGone, commandTarget);
}

void CWorkerBattleBehavior::OnAttacked(EGL::CEvent1Entity* event) {
    EGL::CGLEEntity* e = GetEntity();
    // Only the first attacker counts. While a command target is held, further hits change neither
    // the target nor the territory centre, so the distance is measured from where the fight began.
    if (!e || !event || GetCommand() != CommandCivilianDefense || HeldUnder(CommandTargetType()) != 0)
        return;
    const uint32_t attacker = event->GetEntityID();
    if (attacker == 0 || !EGL::GetEntityByID(attacker))
        return;
    territoryCenter = e->GetPosition();
    EGL::AttachEntity(&e->GetAttachable(), CommandTargetType(), attacker, 0, BattleEvents::CommandTargetGone);
}

void CWorkerBattleBehavior::OnEverySecond(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || GetCommand() != CommandCivilianDefense || HeldUnder(CommandTargetType()) == 0 || e->GetHealth() <= 0)
        return;
    // Position and walking goal must both lie outside. With a radius of 1000 around (0, 0), a unit
    // at (1200, 0) walking to (500, 0) is left alone, while one walking to (1500, 0) is sent home.
    if (!IsOutsideTerritory(e->GetPosition()))
        return;
    const EGL::CMovingEntity* moving = GetMovingEntity();
    if (!moving || !IsOutsideTerritory(moving->GetTargetPosition()))
        return;
    // The walk order runs OnMoveOrder, which sets CommandMove and drops the command target.
    // Restoring the command afterwards keeps the unit ready to answer the next hit, and the
    // missing target keeps this check quiet until then.
    const int32_t remembered = GetCommand();
    EGL::CEventPosition home(MovementEvents::WalkOrder, territoryCenter);
    e->DispatchEvent(home);
    SetCommand(remembered);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CWorkerBattleBehavior);
