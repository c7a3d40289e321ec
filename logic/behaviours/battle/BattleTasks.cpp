// The tasks of the battle task list and the battle's two task states.
#include "logic/behaviours/battle/BattleBehavior.h"

#include "logic/behaviours/battle/BattleBehaviorProps.h"
#include "logic/behaviours/battle/BattleSupport.h"
#include "logic/behaviours/battle/DamageOfHit.h"
#include "logic/behaviours/effects/ProjectileEffectCreator.h"
#include "logic/engine/AnimProps.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/entities/Building.h"
#include "logic/game/DamageRule.h"
#include "logic/game/LogicProperties.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <cmath>

namespace GGL {

namespace {

using namespace BattleSupport;

constexpr int ResolveCollisionTask = 119;
// Handed to the follow event as its failure distance.
constexpr float FollowFailureDistance = 1000000.0f;
constexpr float StandOffSearchRadius = 500.0f;
constexpr int32_t UnknownHitAnimationLength = 1000;

// Null without a world; callers then skip their landscape checks and use the position as it is.
EGL::CGLELandscape* Landscape() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? world->GetLandscape() : nullptr;
}

}  // namespace

// Decides between standing still, walking to a building and following a unit, and leaves the
// outcome in two flags for OnCheckRange: noMoveNecessary skips the check, and
// normalRangeCheckNecessary chooses between measuring the distance and asking for the follow
// status.
int CBattleBehavior::OnMoveToTarget(EGL::CGLETaskArgs* /*task*/) {
    battleStatus = StatusMoving;
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEEntity* target = GetCurrentTarget();
    if (!e || !target) {
        PostTargetLost();
        return 2;
    }
    noMoveNecessary = false;
    normalRangeCheckNecessary = true;
    // Tested before the range, so a target outside the command's zone is dropped even if the unit
    // could hit it from where it stands.
    if (!IsTargetInCommandZone(target)) {
        DropTarget(*target);
        return 2;
    }
    if (CBuilding* building = CBuilding::FromEntity(target)) {
        if (IsTargetInRange(target)) {
            noMoveNecessary = true;
            return 0;
        }
        EGL::C2DVector p = building->GetAttackPosition(false);
        const float range = GetAttackRange();
        // An attack position nearer to the centre than the attack range would bring the unit
        // closer than it needs to be. With range 800, a position 500 from the centre is replaced
        // by the stand-off point, while one at 900 is kept. A stand-off point outside the world is
        // not used.
        if (p.Distance(building->GetPosition()) < range) {
            const EGL::C2DVector q = StandOffPosition(*building);
            const EGL::CGLELandscape* landscape = Landscape();
            if (!landscape || landscape->IsInWorld(q))
                p = q;
        }
        PlayBattleWalkAnimation();
        EGL::CEventPosition move(EGL::EventId::MoveToPosition, p);
        e->DispatchEvent(move);
        normalRangeCheckNecessary = true;
        noMoveNecessary = false;
        // Walking to a building turns the standing command into an attack; a building already in
        // range returns earlier and leaves the command alone.
        SetCommand(CommandAttack);
        return 0;
    }
    if (IsPersonUnit(*target)) {
        if (IsTargetInRange(target)) {
            noMoveNecessary = true;
            return 0;
        }
        // A standing unit does not chase.
        if (GetCommand() == CommandStand) {
            DropTarget(*target);
            return 2;
        }
        PlayBattleWalkAnimation();
        // The attack range is the distance at which the follow counts as reached, so a ranged unit
        // stops farther away than a melee one.
        CEventFollowInfo follow(MovementEvents::Follow, target->GetID(), GetAttackRange(), FollowFailureDistance, 0);
        e->DispatchEvent(follow);
        e->SetTaskState(BattleFollowState);
        // From here the follow part judges the distance, so OnCheckRange must read its status
        // instead of measuring.
        normalRangeCheckNecessary = false;
        noMoveNecessary = false;
        return 0;
    }
    // Neither a building nor a person unit: there is no way to approach it, so it is given up.
    DropTarget(*target);
    return 2;
}

// Takes the point of the inner circle that faces the unit and goes back from it toward the unit by
// 0.9 of the attack range. With the centre at (0,0), inner radius 300, the unit at (1000,0) and
// range 500, the circle point is (300,0), k is 450/700 and the result is (750,0). The missing
// tenth leaves some slack for the range check.
EGL::C2DVector CBattleBehavior::StandOffPosition(EGL::CGLEEntity& building) {
    EGL::CGLEEntity* e = GetEntity();
    CBuilding* b = CBuilding::FromEntity(&building);
    if (!e || !b)
        return building.GetPosition();
    const EGL::C2DVector own = e->GetPosition();
    const EGL::C2DVector centre = b->GetPosition();
    const float toOwn = centre.Distance(own);
    EGL::C2DVector c = centre;
    // A unit exactly on the centre has no direction to use; skipping this avoids a division by
    // zero.
    if (toOwn > 0.0f) {
        const float inner = b->GetInnerRadius();
        c = {centre.x + (own.x - centre.x) / toOwn * inner, centre.y + (own.y - centre.y) / toOwn * inner};
    }
    const EGL::C2DVector w{own.x - c.x, own.y - c.y};
    const float length = std::sqrt(w.x * w.x + w.y * w.y);
    EGL::C2DVector point = own;
    if (length > 0.0f) {
        // With k at 1 or more the unit is already near enough, and its own position stays the
        // starting point for the free-position search.
        const float k = 0.9f * GetAttackRange() / length;
        if (k < 1.0f)
            point = {c.x + k * w.x, c.y + k * w.y};
    }
    const EGL::CGLELandscape* landscape = Landscape();
    return landscape ? landscape->FindFreePositionMasked(point, StandOffSearchRadius, EGL::CGrid::Blocked) : point;
}

int CBattleBehavior::OnCheckRange(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return 0;
    if (noMoveNecessary)
        return 0;
    bool reached = false;
    if (!normalRangeCheckNecessary) {
        const int32_t status = AskInt(*e, ResourceEvents::FollowStatus);
        if (status == StatusFollowing && !GetCurrentTarget()) {
            // Following a target that is gone: restarting the list would find no
            // target again and come back here for ever.
            PostTargetLost();
            return 2;
        }
        // Still on the way: the same task list is started again instead of letting the unit strike
        // too early.
        if (status == StatusFollowing) {
            e->SetTaskListByID(e->GetTaskListID(), true);
            return 2;
        }
        // Any other status, a failed follow included, counts as not reached and leads to the
        // target being dropped below.
        reached = status == StatusReached;
    } else {
        EGL::CGLEEntity* target = GetCurrentTarget();
        reached = target && IsTargetInRange(target);
    }
    int result = 0;
    if (reached) {
        noMoveNecessary = true;
    } else {
        EGL::CGLEEntity* target = GetCurrentTarget();
        if (!target) {
            PostTargetLost();
            return 2;
        }
        DropTarget(*target);
        noMoveNecessary = false;
        result = 2;
    }
    // Back to measuring for the next check; only a new follow in OnMoveToTarget switches it off
    // again.
    normalRangeCheckNecessary = true;
    return result;
}

int CBattleBehavior::OnSetOrientationToTarget(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* target = GetCurrentTarget();
    EGL::CMovingEntity* moving = GetMovingEntity();
    if (target && moving)
        moving->SetTargetOrientation(moving->GetPosition().AngleTo(target->GetPosition()));
    return 0;
}

int CBattleBehavior::OnSetAttackAnim(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEEntity* target = GetCurrentTarget();
    if (!e || !target) {
        PostTargetLost();
        return 0;
    }
    if (!m_battleProps)
        return 0;
    uint32_t animation = 0;
    // A factor above 1 means this unit's damage class is strong against the target, which selects
    // the counter animation. Otherwise bit 16 of a random draw picks one of the two normal ones:
    // 0x10000 gives the second, 0x0FFFF the first. The draw is made only in this branch, so moving
    // it would shift the world's random sequence.
    if (GetDamageClassFactor(*target) <= 1.0f) {
        EGL::CGLEGameLogic* world = e->GetWorld();
        const uint32_t seed = world ? world->RandomDraw() : 0;
        animation = (seed & 0x10000u) != 0 ? m_battleProps->normalAttackAnim2 : m_battleProps->normalAttackAnim1;
    } else {
        animation = m_battleProps->counterAttackAnim;
    }
    // Id 0 means no animation is set; the target is then not told of a swing either.
    if (animation != 0) {
        RunAnimationTask(animation);
        SendEntity(*target, BattleEvents::AttackAnimation, e->GetID());
    }
    return 0;
}

int CBattleBehavior::OnHurt(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEEntity* target = GetCurrentTarget();
    if (!e || !target) {
        PostTargetLost();
        return 2;
    }
    // The target may have died since the swing began, so it is released before any damage is
    // worked out.
    if (target->GetHealth() < 1) {
        DropTarget(*target);
        return 0;
    }
    battleStatus = StatusHitting;
    const int32_t damage = ComputeDamage(*target);
    // Posted for every swing at a living target, even one that misses or does no damage.
    // DoesHitLand is asked only when the damage is above 0.
    EGL::CGlobalEventPoster::GetInstance().Post(CFeedbackEventBattling(
        FeedbackEvents::Battling, e->GetPlayer(), e->GetID(), e->GetPosition(), target->GetPlayer()));
    if (damage > 0 && DoesHitLand(*target))
        HurtEntity(e, target, damage);
    return 0;
}

int CBattleBehavior::OnFireProjectile(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEEntity* target = GetCurrentTarget();
    if (!e || !target) {
        PostTargetLost();
        return 2;
    }
    if (target->GetHealth() < 1) {
        DropTarget(*target);
        return 0;
    }
    EGL::CGLEGameLogic* world = e->GetWorld();
    if (!m_battleProps || !world)
        return 0;
    // No damage is dealt here; the record carries what the effect needs, and the world creates the
    // projectile from it.
    CProjectileEffectCreator record;
    FillProjectile(*m_battleProps, *e, *target, record);
    world->CreateEffect(record);
    return 0;
}

int CBattleBehavior::OnSetBattleIdleAnim(EGL::CGLETaskArgs* /*task*/) {
    if (m_battleProps)
        RunAnimationTask(m_battleProps->battleIdleAnim);
    return 0;
}

int CBattleBehavior::OnBattleWaitUntil(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return 0;
    // Start minus now, so the value falls as turns pass and shortens the wait. With a setting of
    // 2000, a list begun on turn 100 and now turn 107, it is -7 and the wait is 2000 - 700 = 1300
    // ms. The 64-bit sums keep the products from overflowing.
    const int64_t elapsed = static_cast<int64_t>(e->GetTaskListStart()) - CurrentTurn();
    const int64_t wait = static_cast<int64_t>(m_battleProps ? m_battleProps->battleWaitUntil : 0) + elapsed * 100;
    milliSecondsToWait = wait < 0 ? 0 : static_cast<int32_t>(wait > INT32_MAX ? INT32_MAX : wait);
    // Entered even with a wait of 0, which then ends on the state's first step.
    e->SetTaskState(WaitState);
    return 1;
}

int CBattleBehavior::OnSetLatestAttackTurn(EGL::CGLETaskArgs* /*task*/) {
    latestAttackTurn = CurrentTurn();
    return 0;
}

// Counts from the last recorded attack rather than from the start of the task list, so restarting
// the list does not shorten the pause. With a setting of 2000 and an attack on turn 100, turn 115
// still waits 500 ms and turn 120 goes straight on. The value -1 means no attack has been
// recorded.
int CBattleBehavior::OnWaitForLatestAttack(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || latestAttackTurn == -1)
        return 0;
    const int64_t wait = static_cast<int64_t>(m_battleProps ? m_battleProps->battleWaitUntil : 0) +
                         (static_cast<int64_t>(latestAttackTurn) - CurrentTurn()) * 100;
    if (wait > 0) {
        milliSecondsToWait = static_cast<int32_t>(wait > INT32_MAX ? INT32_MAX : wait);
        if (m_battleProps)
            RunAnimationTask(m_battleProps->battleIdleAnim);
        e->SetTaskState(WaitState);
        return 1;
    }
    milliSecondsToWait = 0;
    return 0;
}

int CBattleBehavior::OnResolveBattleCollision(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* target = GetCurrentTarget();
    if (!target) {
        PostTargetLost();
        return 2;
    }
    // Skipped only for a melee unit at a building; ranged units, and melee units facing other
    // targets, still resolve collisions.
    if (!(IsOwnerMelee() && CBuilding::FromEntity(target)))
        RunPlainTask(ResolveCollisionTask);
    return 0;
}

// States.

int CBattleBehavior::OnBattleFollowState(int thousandths) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return -2;
    EGL::CGLEEntity* target = GetCurrentTarget();
    // -1 keeps the state running and anything else leaves it. A target standing on blocked ground
    // keeps this -2, so the chase ends without a follow step.
    int result = -2;
    if (!target) {
        PostTargetLost();
    } else {
        const EGL::CGLELandscape* landscape = Landscape();
        if (!landscape || !landscape->IsPositionBlocked(target->GetPosition(), EGL::CGrid::Blocked)) {
            // Read before the step, so that the event afterwards does not need the target pointer.
            const uint32_t id = target->GetID();
            result = FollowStep(thousandths);
            if (followStatus == StatusFailed)
                SendEntity(*e, BattleEvents::TargetGone, id);
        }
    }
    // Leaving the state: the task list goes on from its next task.
    if (result != -1 && e->GetTaskState() == BattleFollowState)
        e->SetTaskState(0);
    return result;
}

int CBattleBehavior::OnWaitState(int thousandths) {
    // A full turn is 1000 thousandths and gives 100 ms. A wait of 250 thus falls to 150, then to
    // 50, and ends on the third step.
    const int32_t ms = Truncate(static_cast<float>(thousandths) * 0.1f);
    if (milliSecondsToWait <= ms) {
        // Only the end of the wait reads the entity.
        EGL::CGLEEntity* e = GetEntity();
        // Cleared only if the unit is still waiting, so a state set by something else in the
        // meantime survives.
        if (e && e->GetTaskState() == WaitState)
            e->SetTaskState(0);
        return -2;
    }
    // Runs before the subtraction, so the hit animation is compared with the wait that includes
    // this step.
    PlayHitAnimationStep(ms);
    milliSecondsToWait -= ms;
    return -1;
}

int32_t CBattleBehavior::HitAnimationLength() const {
    if (!m_battleProps || m_battleProps->hitAnim == 0)
        return 0;
    const EGL::CGLEAnimProps* anim = EGL::GetAnimProps(m_battleProps->hitAnim);
    // Without a usable length the fixed fallback applies; otherwise the length is scaled by 100,
    // so 12 gives 1200 ms.
    if (!anim || anim->length <= 0)
        return UnknownHitAnimationLength;
    return anim->length * 100;
}

void CBattleBehavior::PlayHitAnimationStep(int32_t ms) {
    if (msToPlayHitAnimation > 0) {
        const bool ends = msToPlayHitAnimation < ms;
        msToPlayHitAnimation = ends ? 0 : msToPlayHitAnimation - ms;
        if (ends)
            PlayBattleIdleAnimation();
        return;
    }
    if (!m_battleProps || m_battleProps->hitAnim == 0 || hitPlayed)
        return;
    const int64_t sinceHit = (static_cast<int64_t>(CurrentTurn()) - latestHitTurn) * 100;
    const int32_t length = HitAnimationLength();
    // Starts only after a recent hit and only if the whole animation fits into the remaining wait:
    // one of 800 ms needs at least 800 left. hitPlayed then keeps it from starting again.
    if (sinceHit < Rules().militaryRecentlyAttackedTime && milliSecondsToWait >= length) {
        RunAnimationTask(m_battleProps->hitAnim);
        msToPlayHitAnimation = length;
        hitPlayed = true;
    }
}

}  // namespace GGL
