/*
 * Runs a cannon that stands on a foundation entity, from finding a target to its own end. The
 * tasks of its battle list check the target, turn the gun, fire and wait; those that take time set
 * a task state, whose handler runs turn by turn and then sets state 0 so that the list goes on.
 * The target is kept as an attachment link, which orders, hits and lost targets replace or remove.
 * latestAttackTurn joins firing to both reload waits. A lost foundation or the last shot ends the
 * cannon.
 */
#include "logic/behaviours/effects/AutoCannonBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Event.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/battle/BattleSupport.h"
#include "logic/behaviours/effects/AutoCannonBehaviorProps.h"
#include "logic/behaviours/effects/ProjectileEffectCreator.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/RotatedArea.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/game/DamageRule.h"
#include "logic/game/LogicUtilities.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"

#include <climits>
#include <cmath>

namespace GGL {

namespace {

using namespace BattleSupport;

constexpr int SetOrientationToTargetTask = 96;
constexpr int CheckRangeTask = 104;
constexpr int FireProjectileTask = 110;
constexpr int BattleWaitUntilTask = 129;
constexpr int SetLatestAttackTurnTask = 174;
constexpr int WaitForLatestAttackTask = 175;

constexpr float TwoPi = 6.28318530717958647692f;
constexpr double Epsilon = 1e-10;

const QN::CPropsRegistration s_autoCannonBehaviorProps(CAutoCannonBehavior::ClassId, CAutoCannonBehaviorProps::ClassId);

template <uint32_t Id>
using TAutoCannonHandler = EGL::TEventHandler<Id, QN::CEvent, CAutoCannonBehavior>;
template <int Id>
using TAutoCannonTask = EGL::TTaskHandler<Id, EGL::CGLETaskArgs, CAutoCannonBehavior>;

// 0 stands for no entity, and also for an event of another type; the callers treat both alike.
uint32_t EntityOf(QN::CEvent* event) {
    const auto* named = EGL::EventCast<const EGL::CEvent1Entity>(event);
    return named ? named->GetEntityID() : 0;
}

// An event that is not an integer query is left as it is.
void AnswerInt(QN::CEvent* event, int32_t value) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(value);
}

// Turn differences times 100 and shifted turn numbers are worked out in 64 bits and brought back
// here, so an extreme value stops at the limit instead of wrapping to the other sign.
int32_t Saturated(int64_t value) {
    return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : (value < INT32_MIN ? INT32_MIN : value));
}

float IntoFullCircle(float angle) {
    // fmod keeps the sign of its input, so a negative angle needs a full circle added: -0.5
    // becomes about 5.78.
    float a = std::fmod(angle, TwoPi);
    if (a < 0.0f)
        a += TwoPi;
    return a;
}

// A reload wait: counts down by the turn's share; false (and the wait done) when it would not stay positive.
bool CountDown(int32_t& ms, int thousandths, bool clearWhenDone) {
    // A full turn of 1000 thousandths is worth 100 ms, so a tenth of the share is the time to take
    // off.
    const int32_t step = Truncate(static_cast<float>(thousandths) * 0.1f);
    // The wait must stay above zero to go on: 250 goes to 150 and 50, and the third step ends it.
    // The 64-bit difference cannot overflow.
    if (ms - static_cast<int64_t>(step) > 0) {
        ms -= step;
        return true;
    }
    // The reload wait needs the 0, because SearchAndRestart reads waitMS == 0 as no reload
    // running.
    if (clearWhenDone)
        ms = 0;
    return false;
}

}  // namespace

const QN::CFieldInfo* CAutoCannonBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CAutoCannonBehavior;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("LatestHitTurn", QN_FIELD_OFFSET(Self, latestHitTurn), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("LatestAttackerID", QN_FIELD_OFFSET(Self, latestAttackerId), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("WaitMS", QN_FIELD_OFFSET(Self, waitMS), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("LastTargetCheckTurn", QN_FIELD_OFFSET(Self, lastTargetCheckTurn), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("ShotsLeft", QN_FIELD_OFFSET(Self, shotsLeft), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("LastTurnOrientation", QN_FIELD_OFFSET(Self, lastTurnOrientation), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("LatestAttackTurn", QN_FIELD_OFFSET(Self, latestAttackTurn), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("MilliSecondsToWait", QN_FIELD_OFFSET(Self, milliSecondsToWait), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Connects the cannon to its entity in three ways: events that may come at any time, tasks that
// the task list calls, and states that run while a task waits. A task and the state it sets belong
// together, such as SetOrientationToTargetTask with TurnState, so both must be registered.
void CAutoCannonBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    using Self = CAutoCannonBehavior;
    e->AddEventHandler(BattleEvents::Attack, new TAutoCannonHandler<BattleEvents::Attack>(this, &Self::OnAttackOrder));
    e->AddEventHandler(HeroEvents::FoundationLinkDropped,
                       new TAutoCannonHandler<HeroEvents::FoundationLinkDropped>(this, &Self::OnFoundationGone));
    e->AddEventHandler(BattleEvents::AttackedBy, new TAutoCannonHandler<BattleEvents::AttackedBy>(this, &Self::OnHurt));
    e->AddEventHandler(BattleEvents::SetTarget,
                       new TAutoCannonHandler<BattleEvents::SetTarget>(this, &Self::OnSetTarget));
    e->AddEventHandler(BattleEvents::TargetGone,
                       new TAutoCannonHandler<BattleEvents::TargetGone>(this, &Self::OnTargetLost));
    e->AddEventHandler(BattleEvents::DamageClass,
                       new TAutoCannonHandler<BattleEvents::DamageClass>(this, &Self::OnGetDamageClass));
    e->AddEventHandler(BattleEvents::EnterBattle,
                       new TAutoCannonHandler<BattleEvents::EnterBattle>(this, &Self::OnEnterBattle));
    e->AddEventHandler(BattleEvents::GetLatestAttacker,
                       new TAutoCannonHandler<BattleEvents::GetLatestAttacker>(this, &Self::OnGetLatestAttacker));
    e->AddEventHandler(BattleEvents::GetLatestHitTurn,
                       new TAutoCannonHandler<BattleEvents::GetLatestHitTurn>(this, &Self::OnGetLatestHitTurn));
    e->AddEventHandler(EGL::EventId::Resumed, new TAutoCannonHandler<EGL::EventId::Resumed>(this, &Self::OnShiftTurns));
    e->AddEventHandler(BattleEvents::Damage, new TAutoCannonHandler<BattleEvents::Damage>(this, &Self::OnGetDamage));
    e->AddEventHandler(KindQueries::HasBattleBehavior,
                       new TAutoCannonHandler<KindQueries::HasBattleBehavior>(this, &Self::OnIsFighter));
    e->AddTaskHandler(SetOrientationToTargetTask,
                      new TAutoCannonTask<SetOrientationToTargetTask>(this, &Self::OnSetOrientationToTarget));
    e->AddTaskHandler(CheckRangeTask, new TAutoCannonTask<CheckRangeTask>(this, &Self::OnCheckRange));
    e->AddTaskHandler(FireProjectileTask, new TAutoCannonTask<FireProjectileTask>(this, &Self::OnFireProjectile));
    e->AddTaskHandler(BattleWaitUntilTask, new TAutoCannonTask<BattleWaitUntilTask>(this, &Self::OnBattleWaitUntil));
    e->AddTaskHandler(SetLatestAttackTurnTask,
                      new TAutoCannonTask<SetLatestAttackTurnTask>(this, &Self::OnSetLatestAttackTurn));
    e->AddTaskHandler(WaitForLatestAttackTask,
                      new TAutoCannonTask<WaitForLatestAttackTask>(this, &Self::OnWaitForLatestAttack));
    e->AddStateHandler(IdleState, new EGL::TStateHandler<Self>(this, &Self::OnIdleState));
    e->AddStateHandler(ReloadState, new EGL::TStateHandler<Self>(this, &Self::OnReloadState));
    e->AddStateHandler(TurnState, new EGL::TStateHandler<Self>(this, &Self::OnTurnState));
    e->AddStateHandler(LatestAttackState, new EGL::TStateHandler<Self>(this, &Self::OnLatestAttackState));
    e->SetBehaviorSlot(static_cast<EGL::ISlot*>(this), GetSlotIndex());
}

// A new cannon starts with its full number of shots. Props of another type leave m_props null and
// no shots.
void CAutoCannonBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CAutoCannonBehaviorProps*>(props);
    shotsLeft = m_props ? m_props->numberOfShots : 0;
}

// shotsLeft is a saved field, so it is not refilled here; doing so would give a loaded cannon all
// its shots back.
void CAutoCannonBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CAutoCannonBehaviorProps*>(props);
}

void CAutoCannonBehavior::GetArgs(EGL::SSlotArgsMovingEntity* args) {
    const EGL::CGLEEntity* e = GetEntity();
    if (!args || !e)
        return;
    args->x = e->GetPosition().x;
    args->y = e->GetPosition().y;
    // Hands out the orientation from before the latest turning step, not the present one. While
    // the gun turns, this value is one step behind.
    args->orientation = lastTurnOrientation;
}

// Null when the cannon holds no foundation link, or when the linked entity no longer exists.
// OnHurt and OnFireProjectile both take that as the end of the cannon.
EGL::CGLEEntity* CAutoCannonBehavior::GetFoundation() const {
    EGL::CGLEEntity* e = GetEntity();
    const uint32_t foundation = e ? Holding(*e, ATTACHMENT_TOP_ENTITY_FOUNDATION.GetID()) : 0;
    return foundation != 0 ? EGL::GetEntityByID(foundation) : nullptr;
}

// Does nothing when the props name no battle list, so the target may be set while the cannon stays
// in its present task.
void CAutoCannonBehavior::StartBattleList() {
    EGL::CGLEEntity* e = GetEntity();
    if (e && m_props && m_props->battleTaskList != 0)
        e->SetTaskListByID(m_props->battleTaskList, true);
}

void CAutoCannonBehavior::DropTargets() {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    const uint32_t link = ATTACHMENT_ATTACKER_TARGET.GetID();
    // Each pass removes one link; a cannon holds few.
    for (uint32_t held = Holding(*e, link); held != 0; held = Holding(*e, link))
        e->GetAttachable().DetachEntity(link, held);
}

// Expects the old target link to be gone already, as both callers drop it first. Without a new
// target the cannon goes idle, where OnIdleState keeps looking.
void CAutoCannonBehavior::SearchAndRestart() {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    const uint32_t found = SearchTarget();
    if (found == 0) {
        lastTurnOrientation = e->GetOrientation();
        e->SetTaskState(IdleState);
        return;
    }
    SetTarget(found);
    // While a reload wait is running the list is not restarted, since that would cut the wait
    // short. The new target is then used when the list goes on after it.
    if (waitMS == 0)
        StartBattleList();
}

void CAutoCannonBehavior::DestroySelf() {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    // Each step below may remove the entity, so its id is kept and the pointer is fetched anew
    // before it is used again.
    const uint32_t id = e->GetID();
    HurtEntity(nullptr, e, e->GetHealth());
    // Types the damage rule may not hurt still fall, and one without a dying behaviour is removed.
    e = EGL::GetEntityByID(id);
    if (e && !e->IsDestroyed() && e->GetHealth() > 0)
        e->Hurt(e->GetHealth());
    // Kill is the last resort, for a cannon that neither died nor began to die from the damage.
    // One already dying is left to finish.
    e = EGL::GetEntityByID(id);
    if (e && !e->IsDestroyed() && e->GetEntityState() != EGL::CGLEEntity::StateDying &&
        e->GetEntityState() != EGL::CGLEEntity::StateDead)
        e->Kill(false);
}

// Events.

void CAutoCannonBehavior::OnAttackOrder(QN::CEvent* event) {
    // Replaces the target by the one the order names and starts the battle list. An order for the
    // present target changes nothing, so repeating it does not restart the list and its waits.
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    uint32_t t = EntityOf(event);
    EGL::CGLEEntity* current = GetTarget();
    if (current && current->GetID() == t)
        return;
    // The old link goes before the new target is examined. An order that names no existing entity
    // therefore still takes the present target away.
    if (current)
        e->GetAttachable().DetachEntity(ATTACHMENT_ATTACKER_TARGET.GetID(), current->GetID());
    EGL::CGLEEntity* target = t != 0 ? EGL::GetEntityByID(t) : nullptr;
    if (!target)
        return;
    // An order against a single soldier is redirected to its leader, if it has one that still
    // exists; otherwise the soldier itself stays the target.
    if (AskBool(*target, KindQueries::IsSoldier)) {
        if (const uint32_t leader = HeldBy(*target, ATTACHMENT_LEADER_SOLDIER.GetID()))
            if (EGL::CGLEEntity* found = EGL::GetEntityByID(leader))
                target = found;
    }
    // Tested after the redirection, so it is the leader's health that counts. With a dead target
    // the cannon goes idle and searches for itself.
    if (target->GetHealth() < 1) {
        e->SetTaskState(IdleState);
        return;
    }
    SetTarget(target->GetID());
    StartBattleList();
}

// The link is removed before the cannon destroys itself, so the lost foundation is no longer
// attached while the dying code runs.
void CAutoCannonBehavior::OnFoundationGone(QN::CEvent* event) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    e->GetAttachable().DetachEntity(ATTACHMENT_TOP_ENTITY_FOUNDATION.GetID(), EntityOf(event), false);
    QN::Log("Auto cannon %u of player %d lost its foundation.\n", static_cast<unsigned>(e->GetID()),
            e->GetPlayer());
    DestroySelf();
}

void CAutoCannonBehavior::OnHurt(QN::CEvent* event) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    // A cannon hit without a foundation under it cannot go on and is killed at once, before the
    // hit is recorded.
    EGL::CGLEEntity* foundation = GetFoundation();
    if (!foundation) {
        e->Kill(false);
        return;
    }
    if (e->GetEntityState() == EGL::CGLEEntity::StateDying || foundation->GetHealth() == 0)
        return;
    const uint32_t attackerId = EntityOf(event);
    // The hit is recorded before the target is looked at, so the latest attacker and hit turn stay
    // current even while the cannon fights someone else.
    latestHitTurn = CurrentTurn();
    latestAttackerId = attackerId;
    if (GetTarget() || !m_props)
        return;
    EGL::CGLEEntity* attacker = attackerId != 0 ? EGL::GetEntityByID(attackerId) : nullptr;
    if (!attacker || !ArePlayersHostile(e->GetPlayer(), attacker->GetPlayer()))
        return;
    // Strikes back only when it has no target yet and the attacker is nearer than maxAttackRange.
    // Both sides are squared: a range of 1000 is compared as 1000000, and an attacker exactly at
    // the range is left alone.
    if (e->GetPosition().DistanceSquared(attacker->GetPosition()) < m_props->maxAttackRange * m_props->maxAttackRange) {
        SetTarget(attackerId);
        StartBattleList();
    }
}

// Only sets the target. The battle list is started separately, by the EnterBattle event.
void CAutoCannonBehavior::OnSetTarget(QN::CEvent* event) {
    SetTarget(EntityOf(event));
}

// The links are removed first, so that the search does not start with the lost target still
// attached. OnCheckRange raises this event itself when its target is no longer valid.
void CAutoCannonBehavior::OnTargetLost(QN::CEvent* /*event*/) {
    DropTargets();
    SearchAndRestart();
}

void CAutoCannonBehavior::OnGetDamageClass(QN::CEvent* event) {
    AnswerInt(event, m_props ? static_cast<int32_t>(m_props->damageClass) : 0);
}

void CAutoCannonBehavior::OnEnterBattle(QN::CEvent* /*event*/) {
    StartBattleList();
}

void CAutoCannonBehavior::OnGetLatestAttacker(QN::CEvent* event) {
    AnswerInt(event, static_cast<int32_t>(latestAttackerId));
}

void CAutoCannonBehavior::OnGetLatestHitTurn(QN::CEvent* event) {
    AnswerInt(event, latestHitTurn);
}

// Moves both stored turn numbers by the same amount, so that later differences from the current
// turn, such as the reload waits, are reckoned from the shifted numbers.
void CAutoCannonBehavior::OnShiftTurns(QN::CEvent* event) {
    const auto* shift = EGL::EventCast<const EGL::CEventValueInt>(event);
    if (!shift)
        return;
    latestHitTurn = Saturated(static_cast<int64_t>(latestHitTurn) + shift->GetValue());
    latestAttackTurn = Saturated(static_cast<int64_t>(latestAttackTurn) + shift->GetValue());
}

void CAutoCannonBehavior::OnGetDamage(QN::CEvent* event) {
    AnswerInt(event, m_props ? m_props->damageAmount : 0);
}

void CAutoCannonBehavior::OnIsFighter(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueBool>(event))
        query->SetValue(true);
}

// Tasks.

int CAutoCannonBehavior::OnSetOrientationToTarget(EGL::CGLETaskArgs* /*task*/) {
    // Only starts the turning; the movement happens in OnTurnState, which sets state 0 when the
    // gun faces the target.
    if (EGL::CGLEEntity* e = GetEntity())
        e->SetTaskState(TurnState);
    return 1;
}

int CAutoCannonBehavior::OnCheckRange(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEEntity* target = GetTarget();
    if (!e || IsTargetValid(target))
        return 0;
    // The id is read before the link is cut, because the event below still has to name the lost
    // target. It is 0 when there was none.
    const uint32_t targetId = target ? target->GetID() : 0;
    if (targetId != 0)
        e->GetAttachable().DetachEntity(ATTACHMENT_ATTACKER_TARGET.GetID(), targetId);
    EGL::CEvent1Entity lost(BattleEvents::TargetGone, targetId);
    e->DispatchEvent(lost);
    // The handler of that event may have started the battle list anew or sent the cannon to idle,
    // so the result is the one OnFireProjectile gives after it has set another list.
    return 2;
}

int CAutoCannonBehavior::OnFireProjectile(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return 1;
    EGL::CGLEEntity* foundation = GetFoundation();
    // Neither a dead cannon nor one on a dead or vanished foundation may fire. It falls here, even
    // if no event has told it of the loss.
    if (!foundation || e->GetHealth() == 0 || foundation->GetHealth() == 0) {
        DestroySelf();
        return 1;
    }
    EGL::CGLEEntity* target = GetTarget();
    EGL::CGLEGameLogic* world = e->GetWorld();
    // No shot is used up when there is nothing to fire at.
    if (!target || !m_props || !world)
        return 0;
    // Without a ball type the damage strikes at once around the cannon's own position. The target
    // is then needed only for the test above, not as the centre of the blast.
    if (m_props->cannonBallEffectType == 0) {
        HurtEntitiesInArea(e, e->GetPosition(), m_props->damageRange, m_props->damageAmount, e->GetPlayer(),
                           m_props->damageClass);
        if (m_props->impactEffectType != 0) {
            EGL::CGLEEffectCreator impact;
            impact.effectType = m_props->impactEffectType;
            impact.position = e->GetPosition();
            world->CreateEffect(impact);
        }
    } else {
        // The offset is given in the gun's own frame, with right as negative y, and is turned with
        // the gun. At orientation 0, a front of 100 and a right of 20 put the muzzle at (100, -20)
        // from the cannon.
        const EGL::C2DVector offset =
            EGL::C2DVector{m_props->projectileOffsetFront, -m_props->projectileOffsetRight}.Rotated(
                e->GetOrientation());
        CProjectileEffectCreator ball;
        ball.effectType = m_props->cannonBallEffectType;
        ball.startPosition = {e->GetPosition().x + offset.x, e->GetPosition().y + offset.y};
        ball.position = ball.startPosition;
        ball.targetPosition = target->GetPosition();
        ball.firingEntityId = e->GetID();
        ball.targetEntityId = target->GetID();
        // Zero values in the props leave the record's defaults in place. Writing a 0 would itself
        // be an override, which an effect like CArrowEffect takes as no damage.
        if (m_props->damageAmount != 0)
            ball.overrideDamage = m_props->damageAmount;
        if (m_props->damageRange > 0.0f)
            ball.overrideDamageRange = m_props->damageRange;
        ball.damageClass = m_props->damageClass;
        // The ball's player: it may land after its cannon is gone and must still spare the cannon's side.
        ball.playerId = e->GetPlayer();
        ball.shooterPlayerId = e->GetPlayer();
        world->CreateEffect(ball);
    }
    // 0 means an unlimited number of shots, and shotsLeft is then not counted at all.
    if (m_props->numberOfShots == 0)
        return 0;
    --shotsLeft;
    // With 3 shots the counter goes to 2 and 1 and the list goes on; the third shot brings it to 0
    // and the cannon ends below.
    if (shotsLeft >= 1)
        return 0;
    QN::Log("Auto cannon %u of player %d fired its last shot.\n", static_cast<unsigned>(e->GetID()), e->GetPlayer());
    // The dying state is set before the last list starts. OnIdleState tests it and then no longer
    // looks for targets, so the self-destruct list is not replaced by the battle list.
    e->SetHealth(0);
    e->SetEntityState(EGL::CGLEEntity::StateDying);
    if (m_props->selfDestructTaskList == 0) {
        e->Kill(false);
        return 1;
    }
    e->SetTaskListByID(m_props->selfDestructTaskList, false);
    return 2;
}

int CAutoCannonBehavior::OnBattleWaitUntil(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return 0;
    // The reload time less the time since the last shot, at 100 ms a turn. With a reload of 3000,
    // a shot in turn 50 and turn 60 now, (50 - 60) * 100 + 3000 leaves 2000 ms. From turn 80 on
    // nothing is left and the list goes straight on.
    const int64_t wait = (static_cast<int64_t>(latestAttackTurn) - CurrentTurn()) * 100 +
                         (m_props ? m_props->reloadTime : 0);
    if (wait <= 0)
        return 0;
    waitMS = Saturated(wait);
    e->SetTaskState(ReloadState);
    return 1;
}

int CAutoCannonBehavior::OnSetLatestAttackTurn(EGL::CGLETaskArgs* /*task*/) {
    // Both reload waits count from this turn, so the task list has to run this task with the shot
    // for them to be right.
    latestAttackTurn = CurrentTurn();
    return 0;
}

// The same reckoning as OnBattleWaitUntil, but with a counter and a state of its own, so waitMS
// stays untouched. A latestAttackTurn of -1 means there is no shot to wait for.
int CAutoCannonBehavior::OnWaitForLatestAttack(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || latestAttackTurn == -1)
        return 0;
    milliSecondsToWait = Saturated((static_cast<int64_t>(latestAttackTurn) - CurrentTurn()) * 100 +
                                   (m_props ? m_props->reloadTime : 0));
    if (milliSecondsToWait <= 0)
        return 0;
    e->SetTaskState(LatestAttackState);
    return 1;
}

// States: -1 stays (or the handler set the task list itself), -2 lets the list go on.

int CAutoCannonBehavior::OnIdleState(int /*thousandths*/) {
    // A self-destructing cannon runs its last list and looks for nothing.
    const EGL::CGLEEntity* e = GetEntity();
    if (!e || e->GetEntityState() == EGL::CGLEEntity::StateDying)
        return -2;
    // Searches at most every tenth turn: after a check in turn 100, turn 109 still waits and turn
    // 110 searches. The cast makes the difference 64-bit, so it cannot overflow.
    if (CurrentTurn() - static_cast<int64_t>(lastTargetCheckTurn) <= 9)
        return -1;
    const uint32_t found = SearchTarget();
    if (found != 0) {
        SetTarget(found);
        StartBattleList();
    }
    return -1;
}

int CAutoCannonBehavior::OnReloadState(int thousandths) {
    // Stays until the wait is used up, and waitMS is then 0. State 0 and -2 hand control back to
    // the task list that was waiting.
    if (CountDown(waitMS, thousandths, true))
        return -1;
    if (EGL::CGLEEntity* e = GetEntity())
        e->SetTaskState(0);
    return -2;
}

int CAutoCannonBehavior::OnLatestAttackState(int thousandths) {
    // Counts on a copy and stores it only while time is left. After the last step the field keeps
    // its previous value, which does no harm, since OnWaitForLatestAttack works it out anew before
    // this state is set again.
    int32_t left = milliSecondsToWait;
    if (CountDown(left, thousandths, false)) {
        milliSecondsToWait = left;
        return -1;
    }
    if (EGL::CGLEEntity* e = GetEntity())
        e->SetTaskState(0);
    return -2;
}

int CAutoCannonBehavior::OnTurnState(int /*thousandths*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return -2;
    if (const EGL::CGLEEntityProps* type = e->GetTypeProps())
        e->SetHealth(type->maxHealth);
    EGL::CGLEEntity* target = GetTarget();
    if (!IsTargetValid(target)) {
        // The orientation is noted before the search, so GetArgs reports where the gun stopped.
        // SearchAndRestart then picks the next state or list, hence the -1.
        lastTurnOrientation = e->GetOrientation();
        DropTargets();
        SearchAndRestart();
        return -1;
    }
    const float old = e->GetOrientation();
    const float w = e->GetPosition().AngleTo(target->GetPosition());
    const float d = EGL::AngleDifference(old, w);
    const float speed = m_props ? m_props->rotationSpeed : 0.0f;
    // Turns by at most rotationSpeed and takes the exact rest when less is left. From 1.0 to 2.0
    // at a speed of 0.3 the gun passes 1.3, 1.6 and 1.9, then takes the last 0.1.
    const float step = std::fabs(d) < speed ? d : (d <= 0.0f ? -speed : speed);
    const float turned = IntoFullCircle(old + step);
    lastTurnOrientation = old;
    // Done when the wanted angle is reached, or when the step changed nothing. The second case
    // covers a gun that already faces its target, and a rotation speed of 0, where the gun takes
    // the wanted angle at once instead of waiting forever.
    if (std::fabs(static_cast<double>(turned) - w) < Epsilon || std::fabs(static_cast<double>(turned) - old) < Epsilon) {
        // Sets the exact angle to remove rounding left over from the steps, and brings
        // lastTurnOrientation level with it so that GetArgs no longer lags behind.
        e->SetOrientation(w);
        lastTurnOrientation = w;
        e->SetTaskState(0);
        return -2;
    }
    e->SetOrientation(turned);
    return -1;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CAutoCannonBehavior);
