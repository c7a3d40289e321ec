/*
 * Keeps one entity walking after another. A follow event stores the limits, attaches the followed
 * entity and switches the task state; from then on FollowStep runs once per step, through the
 * state handler or the FollowStep event, and decides whether to go on, steer to a new point or
 * end. Walking itself is left to whatever handles the move and advance events on the same entity.
 * Cancelling only raises a flag, which the next step turns into the real end. The attachment, not
 * a field, says who is followed, so it has to be in place before the first step.
 */
#include "logic/behaviours/battle/BehaviorFollow.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/ResourceEventIds.h"

#include <cmath>
#include <limits>

namespace GGL {

namespace {

// Radians. A walker heading at 1.0 keeps its point while the followed entity lies at 1.3, and gets
// a new one at 1.5.
constexpr float NewPointAngle = 0.4f;
constexpr float FreeRadiusAtTarget = 100.0f;
constexpr float FreeRadiusAhead = 500.0f;
constexpr float AheadDistance = 5.0f;
// Budget for a step asked for by event, which carries none of its own; the state handler passes on
// the one it receives.
constexpr int FullBudget = 1000;
// Bounds the detach loops should a link refuse to go.
constexpr int MaxDetaches = 1024;

uint32_t FollowedType() {
    return ATTACHMENT_FOLLOWER_FOLLOWED.GetID();
}

int32_t FollowCurrentTurn() {
    const EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? static_cast<int32_t>(world->GetCurrentTurn()) : 0;
}

// Null without a world. The three helpers below then treat the map as open: nothing is blocked,
// every point is inside, and a search for a free position hands back the point it was given.
EGL::CGLELandscape* Landscape() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? world->GetLandscape() : nullptr;
}

bool IsBlocked(const EGL::C2DVector& p) {
    const EGL::CGLELandscape* landscape = Landscape();
    return landscape && landscape->IsPositionBlocked(p, EGL::CGrid::Blocked);
}

bool IsInWorld(const EGL::C2DVector& p) {
    const EGL::CGLELandscape* landscape = Landscape();
    return !landscape || landscape->IsInWorld(p);
}

EGL::C2DVector FreePositionNear(const EGL::C2DVector& p, float radius) {
    const EGL::CGLELandscape* landscape = Landscape();
    return landscape ? landscape->FindFreePositionMasked(p, radius, EGL::CGrid::Blocked) : p;
}

// Handlers are registered for the plain event type, so the methods that need a payload cast it
// themselves and ignore one of another class.
template <uint32_t Id, class Payload = QN::CEvent>
using TBehaviorFollowHandler = EGL::TEventHandler<Id, Payload, CBehaviorFollow>;

}  // namespace

const QN::CFieldInfo* CBehaviorFollow::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CBehaviorFollow;
    // m_props is not listed, as it is set through SetProps. Each size must match its member: 4 for
    // the floats and 32-bit integers, 1 for the flags.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("SuccessDistance", QN_FIELD_OFFSET(Self, successDistance), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("FailureDistance", QN_FIELD_OFFSET(Self, failureDistance), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("TimeOutTime", QN_FIELD_OFFSET(Self, timeOutTime), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("StartTurn", QN_FIELD_OFFSET(Self, startTurn), 4, &QN::IntFieldHandler),
        CFieldInfo::Embedded("Target", QN_FIELD_OFFSET(Self, target), sizeof(EGL::C2DVector),
                             EGL::GetPositionFieldTable()),
        CFieldInfo::Member("StartFollowing", QN_FIELD_OFFSET(Self, startFollowing), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("StopFollowing", QN_FIELD_OFFSET(Self, stopFollowing), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("FollowStatus", QN_FIELD_OFFSET(Self, followStatus), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CBehaviorFollow::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    entity->AddEventHandler(MovementEvents::Follow,
                            new TBehaviorFollowHandler<MovementEvents::Follow>(this, &CBehaviorFollow::OnStart));
    entity->AddEventHandler(MovementEvents::CancelFollow,
                            new TBehaviorFollowHandler<MovementEvents::CancelFollow>(this, &CBehaviorFollow::OnCancel));
    entity->AddEventHandler(
        MovementEvents::FollowCancelled,
        new TBehaviorFollowHandler<MovementEvents::FollowCancelled>(this, &CBehaviorFollow::OnFollowedVanished));
    entity->AddEventHandler(ResourceEvents::FollowStatus, new TBehaviorFollowHandler<ResourceEvents::FollowStatus>(
                                                              this, &CBehaviorFollow::OnGetStatus));
    entity->AddEventHandler(EGL::EventId::Resumed,
                            new TBehaviorFollowHandler<EGL::EventId::Resumed>(this, &CBehaviorFollow::OnResumed));
    entity->AddEventHandler(MovementEvents::FollowStep,
                            new TBehaviorFollowHandler<MovementEvents::FollowStep>(this, &CBehaviorFollow::OnStep));
    entity->AddEventHandler(
        MovementEvents::GetFollowBehavior,
        new TBehaviorFollowHandler<MovementEvents::GetFollowBehavior>(this, &CBehaviorFollow::OnGetBehavior));
    // Ties task state 4 to this behaviour: the value FollowStep returns goes straight back as the
    // state's result.
    entity->AddStateHandler(FollowState, new EGL::TStateHandler<CBehaviorFollow>(this, &CBehaviorFollow::OnFollowState));
}

// Finds the old behaviour by asking the old entity with an event, and returns before writing any
// field if there is none, if it is this one, or if that entity is in another state. The link to
// the followed entity is not copied here; without one on the new entity, the first FollowStep
// fails the follow.
void CBehaviorFollow::CopyStateFrom(EGL::CGLEEntity* oldEntity) {
    if (!oldEntity)
        return;
    CEventGetValueFollow query(MovementEvents::GetFollowBehavior);
    oldEntity->DispatchEvent(query);
    const CBehaviorFollow* old = query.GetValue();
    const int state = oldEntity->GetTaskState();
    if (!old || old == this || (state != FollowState && state != 22 && state != 23))
        return;
    successDistance = old->successDistance;
    failureDistance = old->failureDistance;
    timeOutTime = old->timeOutTime;
    startTurn = old->startTurn;
    target = old->target;
    startFollowing = old->startFollowing;
    stopFollowing = old->stopFollowing;
}

uint32_t CBehaviorFollow::GetFollowedID() const {
    EGL::CGLEEntity* entity = GetEntity();
    return entity ? EGL::GetFirst(entity->GetAttachable().LinksToEntities(), FollowedType()) : 0;
}

// Starts a follow or replaces the running one. The status is set to starting first, so an order
// that is refused further down leaves it there; only a complete start reaches StatusFollowing.
void CBehaviorFollow::OnStart(QN::CEvent* event) {
    const auto* info = EGL::EventCast<const CEventFollowInfo>(event);
    EGL::CGLEEntity* entity = GetEntity();
    followStatus = StatusStarting;
    if (!info || !entity || info->entityId == 0)
        return;
    EGL::CGLEAttachableBase& links = entity->GetAttachable();
    // Old links go before the new one is made, because GetFollowedID returns just the first link
    // of this type and could otherwise still name the former entity. The first link is looked up
    // afresh on each pass, since detaching changes the map.
    for (int i = 0; i < MaxDetaches; ++i) {
        const uint32_t held = EGL::GetFirst(links.LinksToEntities(), FollowedType());
        if (held == 0)
            break;
        links.DetachEntity(FollowedType(), held);
    }
    const EGL::CGLEEntity* followed = EGL::GetEntityByID(info->entityId);
    if (!followed)
        return;
    successDistance = info->successDistance;
    failureDistance = info->failureDistance;
    startTurn = FollowCurrentTurn();
    // Milliseconds to turns, rounded down: 2500 gives 25, while 99 gives 0, which means no
    // time-out.
    timeOutTime = info->timeOutMs / 100;
    // Forces the first step to send a point whatever the angles are, so the zero target set below
    // is never compared.
    startFollowing = true;
    stopFollowing = false;
    // The last argument is the event that AddHandlers routes to OnFollowedVanished.
    EGL::AttachEntity(&links, FollowedType(), info->entityId, 0, MovementEvents::FollowCancelled);
    target = {0.0f, 0.0f};
    // With a failure distance of 500 and a gap of 600, the limit becomes the next float above 600,
    // so the follow survives its first check but fails once the gap widens.
    const float distance = entity->GetPosition().Distance(followed->GetPosition());
    // Raised just past the current distance: exactly the failure distance
    // fails, and a follower that has not yet fallen behind must not fail at once.
    if (distance >= failureDistance)
        failureDistance = std::nextafter(distance, std::numeric_limits<float>::infinity());
    entity->SetTaskState(FollowState);
    followStatus = StatusFollowing;
}

// Does not stop the entity itself. It sets the flag that makes the next FollowStep call End and
// return -2, and that path leaves the status at cancelled.
void CBehaviorFollow::CancelFollow() {
    if (EGL::CGLEEntity* entity = GetEntity()) {
        EGL::CGLEAttachableBase& links = entity->GetAttachable();
        for (int i = 0; i < MaxDetaches; ++i) {
            const uint32_t held = EGL::GetFirst(links.LinksToEntities(), FollowedType());
            // A link whose entity can no longer be found ends the loop; End detaches by id alone
            // and needs no lookup.
            if (held == 0 || !EGL::GetEntityByID(held))
                break;
            links.DetachEntity(FollowedType(), held);
        }
    }
    stopFollowing = true;
    followStatus = StatusCancelled;
}

void CBehaviorFollow::OnCancel(QN::CEvent* /*event*/) {
    CancelFollow();
}

// Compared with the link held now, so a late event about an entity followed earlier cannot cancel
// the current follow.
void CBehaviorFollow::OnFollowedVanished(QN::CEvent* event) {
    const auto* vanished = EGL::EventCast<const EGL::CEvent1Entity>(event);
    if (vanished && vanished->GetEntityID() != 0 && vanished->GetEntityID() == GetFollowedID())
        CancelFollow();
}

void CBehaviorFollow::OnGetStatus(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(followStatus);
}

void CBehaviorFollow::OnResumed(QN::CEvent* event) {
    // Moves the start forward so that these turns do not count towards the time-out: start 100
    // plus 30 gives 130. The sum is made unsigned because signed overflow would be undefined.
    if (const auto* turns = EGL::EventCast<const EGL::CEventValueInt>(event))
        startTurn = static_cast<int32_t>(static_cast<uint32_t>(startTurn) + static_cast<uint32_t>(turns->GetValue()));
}

void CBehaviorFollow::OnStep(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(FollowStep(FullBudget));
}

void CBehaviorFollow::OnGetBehavior(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<CEventGetValueFollow>(event))
        query->SetValue(this);
}

int CBehaviorFollow::OnFollowState(int thousandths) {
    return FollowStep(thousandths);
}

// Common exit of a follow. It leaves followStatus alone, so callers set the outcome beforehand and
// a handler of the stop event that asks for the status already sees it. Clearing the flag keeps
// this cancel from ending a later follow.
void CBehaviorFollow::End() {
    if (EGL::CGLEEntity* entity = GetEntity()) {
        const uint32_t held = GetFollowedID();
        if (held != 0)
            entity->GetAttachable().DetachEntity(FollowedType(), held);
        QN::CEvent stop(EGL::EventId::StopMoving);
        entity->DispatchEvent(stop);
    }
    stopFollowing = false;
}

void CBehaviorFollow::SendTo(const EGL::C2DVector& point) {
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    // Carries the task state the entity is in now rather than FollowState, since FollowStep may
    // also run under another state.
    EGL::CEventPositionAndTaskState move(EGL::EventId::MoveToPositionInState, point, entity->GetTaskState());
    entity->DispatchEvent(move);
    // Remembered for the angle test in FollowStep, which compares the followed entity's direction
    // with that of the last point sent.
    target = point;
}

int CBehaviorFollow::Advance(int thousandths) {
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return 0;
    EGL::CEventThousandthsGetInteger advance(EGL::EventId::AdvanceMovement, thousandths);
    entity->DispatchEvent(advance);
    return advance.GetValue();
}

// Checks come in a fixed order: cancel, lost link, distances and time-out, and only then steering
// and walking. Each path that returns -2 with an entity present has gone through End.
int CBehaviorFollow::FollowStep(int thousandths) {
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return -2;
    if (stopFollowing) {
        End();
        return -2;
    }
    const uint32_t held = GetFollowedID();
    if (held == 0) {
        followStatus = StatusFailed;
        End();
        return -2;
    }
    const EGL::CGLEEntity* followed = EGL::GetEntityByID(held);
    if (!followed) {
        End();
        return -2;
    }
    // In 64 bits: a saved game may hold any start turn.
    const bool timedOut =
        timeOutTime >= 1 && static_cast<int64_t>(FollowCurrentTurn()) - static_cast<int64_t>(startTurn) > timeOutTime;
    const EGL::C2DVector own = entity->GetPosition();
    const EGL::C2DVector goal = followed->GetPosition();
    const float distance = own.Distance(goal);
    // Failure outranks success: a follower within the success distance on a step that has timed
    // out ends as failed.
    if (distance <= successDistance || distance >= failureDistance || timedOut) {
        followStatus = distance < failureDistance && !timedOut ? StatusReached : StatusFailed;
        End();
        return -2;
    }
    // Angles in (0, 2 pi], compared without wrapping: a target crossing angle 0 always gets a new point.
    // A followed entity still on the point sent makes no angle with it.
    if (startFollowing ||
        (!EGL::SameBits(goal, target) && std::fabs(own.AngleTo(goal) - own.AngleTo(target)) > NewPointAngle)) {
        // Reached on the first step or after a large enough change of direction. Between such
        // changes the old point stands, which spares a new move order per step.
        EGL::C2DVector point = goal;
        if (IsBlocked(point)) {
            point = FreePositionNear(point, FreeRadiusAtTarget);
            // A search result outside the world is taken as no free place, and the follow fails.
            if (!IsInWorld(point)) {
                followStatus = StatusFailed;
                End();
                return -2;
            }
        }
        SendTo(point);
        startFollowing = false;
    }
    // -1 means still walking, so the follow goes on next step. Any other answer counts as arrival
    // and falls through to the point ahead.
    if (Advance(thousandths) == -1)
        return -1;
    // Arrived at the point: walk on to just ahead of the followed entity.
    const EGL::C2DVector ahead = EGL::C2DVector{AheadDistance, 0.0f}.Rotated(followed->GetOrientation());
    // For a followed entity at (10, 20) with orientation 0 this is (15, 20).
    EGL::C2DVector point{goal.x + ahead.x, goal.y + ahead.y};
    if (!IsInWorld(point) || IsBlocked(point))
        point = FreePositionNear(point, FreeRadiusAhead);
    SendTo(point);
    if (Advance(thousandths) == -1)
        return -1;
    // Arrived there too: a fast follower may stand within the success distance by now.
    const float now = entity->GetPosition().Distance(followed->GetPosition());
    // No third point is tried: arriving here outside the success distance ends the follow as
    // failed.
    followStatus = now <= successDistance ? StatusReached : StatusFailed;
    End();
    return -2;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CBehaviorFollow);
