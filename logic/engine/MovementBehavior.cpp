/*
 * Carries an entity to its target step by step and turns it, in answer to the events, tasks and
 * state handlers that AddHandlers hangs on the entity. Move events lead to StartMoving, which sets
 * the target, task state and movement state; from then on MovingStateHandler spends the budget it
 * is given on waypoints from the derived class, with Step making the single moves. Turning in
 * place runs apart from that, through TurningStateHandler. The methods share the turn-start
 * record, whose position is also copied into the entity, and the two pause flags, which hold a
 * move without dropping its target.
 */
#include "logic/engine/MovementBehavior.h"

#include "core/TypeHandler.h"
#include "logic/engine/EntityLandscape.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/HandlerMap.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/RegionLists.h"
#include "logic/engine/TaskArgs.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/EngineEventIds.h"

#include <cmath>

namespace EGL {

namespace {

// Tolerance for positions and angles meant to be equal. Step holds it against a squared distance,
// so there it stands for 1e-5 world units.
constexpr float Epsilon = 1e-10f;
constexpr float TurnDegreesToRadians = 0.017453292f;
constexpr int TurnToTargetOrientationTask = 13;
constexpr int SetTargetOrientationRelativeTask = 15;
// A step that covers nothing ends the call; this bounds the steps of one call
// over waypoints that lie very close together.
constexpr int MaxStepsPerCall = 4096;

bool SameWithin(const C2DVector& a, const C2DVector& b, float tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

template <uint32_t Id, class Payload>
using THandlerOf = TEventHandler<Id, Payload, CMovementBehavior>;

}  // namespace

// Hands out a copy of the record, so the caller cannot change the behaviour's own; a null pointer
// is ignored.
void CMovementBehavior::CSlotMovingEntity::GetArgs(SSlotArgsMovingEntity* args) {
    if (args)
        *args = m_owner.m_turnStart;
}

CMovementBehavior::CMovementBehavior() : m_slot(std::make_unique<CSlotMovingEntity>(*this)) {}

CMovementBehavior::~CMovementBehavior() = default;

// Without a current game logic the turn is 0, the value m_lastTurn starts with, so a fresh
// behaviour then sees no new turn.
uint32_t CMovementBehavior::CurrentTurn() const {
    const CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    return world ? world->GetCurrentTurn() : 0;
}

// The entity must be reachable by now, or only the base's handlers are added. The handlers are
// bound to this object, so it has to live as long as they can be called.
void CMovementBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    entity->AddEventHandler(EventId::MoveToEntity, new THandlerOf<EventId::MoveToEntity, CEvent1Entity>(
                                                       this, &CMovementBehavior::OnMoveToEntity));
    entity->AddEventHandler(EventId::MoveToEntityRelative,
                            new THandlerOf<EventId::MoveToEntityRelative, CEventPositionAndEntity>(
                                this, &CMovementBehavior::OnMoveToEntityRelative));
    entity->AddEventHandler(EventId::MoveToPosition, new THandlerOf<EventId::MoveToPosition, QN::CEvent>(
                                                         this, &CMovementBehavior::OnMoveToPosition));
    entity->AddEventHandler(EventId::MoveToPositionInState,
                            new THandlerOf<EventId::MoveToPositionInState, CEventPositionAndTaskState>(
                                this, &CMovementBehavior::OnMoveToPositionInState));
    entity->AddEventHandler(EventId::AdvanceMovement,
                            new THandlerOf<EventId::AdvanceMovement, CEventThousandthsGetInteger>(
                                this, &CMovementBehavior::OnAdvanceMovement));
    entity->AddEventHandler(EventId::AdvanceTurning,
                            new THandlerOf<EventId::AdvanceTurning, CEventThousandthsGetInteger>(
                                this, &CMovementBehavior::OnAdvanceTurning));
    // These methods take the event base and cast it themselves or ignore it, so one loop can
    // register them. The template id is 0 for them all; the real id is the one given to
    // AddEventHandler.
    const struct {
        uint32_t eventId;
        void (CMovementBehavior::*method)(QN::CEvent*);
    } plain[] = {
        {EventId::HasLeftStartPosition, &CMovementBehavior::OnHasLeftStartPosition},
        {EventId::GetMovementSpeed, &CMovementBehavior::OnGetSpeed},
        {EventId::GetMoveTaskList, &CMovementBehavior::OnGetMoveTaskList},
        {EventId::StopMoving, &CMovementBehavior::OnStop},
        {EventId::SetSpeedFactor, &CMovementBehavior::OnSetSpeedFactor},
        {EventId::GetSpeedFactor, &CMovementBehavior::OnGetSpeedFactor},
        {EventId::TurnTo, &CMovementBehavior::OnTurnTo},
        {EventId::GetMovementBehavior, &CMovementBehavior::OnGetMovementBehavior},
        {EventId::Suspending, &CMovementBehavior::OnSuspending},
        {EventId::PauseMovement, &CMovementBehavior::OnPause},
        {EventId::ResumeMovement, &CMovementBehavior::OnResume},
        {EventId::KeepsToBlockingGrid, &CMovementBehavior::OnKeepsToBlocking},
    };
    for (const auto& entry : plain)
        entity->AddEventHandler(entry.eventId, new THandlerOf<0, QN::CEvent>(this, entry.method));
    entity->SetMovementBehavior(this, {m_turnStart.x, m_turnStart.y});
    RefreshHasLeftInRegions(*entity);
    entity->AddTaskHandler(TurnToTargetOrientationTask,
                           new TTaskHandler<TurnToTargetOrientationTask, CGLETaskArgs, CMovementBehavior>(
                               this, &CMovementBehavior::OnTurnToTargetOrientation));
    entity->AddTaskHandler(SetTargetOrientationRelativeTask,
                           new TTaskHandler<SetTargetOrientationRelativeTask, CGLETaskArgs, CMovementBehavior>(
                               this, &CMovementBehavior::OnSetTargetOrientationRelative));
    entity->AddStateHandler(MovingState,
                            new TStateHandler<CMovementBehavior>(this, &CMovementBehavior::MovingStateHandler));
    entity->AddStateHandler(TurningState,
                            new TStateHandler<CMovementBehavior>(this, &CMovementBehavior::TurningStateHandler));
    // Only the raw pointer is passed on. m_slot keeps the ownership, so the slot lives no longer
    // than this behaviour.
    entity->SetBehaviorSlot(m_slot.get(), slotIndex);
    // A last turn of 0 means that no move has been handled in a numbered turn yet, so waypoint,
    // orientation and turn start are taken from where the entity stands. Any other value keeps the
    // state already held, which would otherwise be lost halfway through a move.
    if (m_lastTurn == 0) {
        m_nextWaypoint = entity->GetPosition();
        m_currentOrientation = entity->GetOrientation();
        RecordTurnStart();
    }
}

// Null props or props of another class fail the cast and give the fallback values, the same as the
// member initialisers. The pointer is kept but not owned, and GetIdleAnimation reads it later, so
// the props must outlive the behaviour.
void CMovementBehavior::SetProps(const CGLEBehaviorProps* props) {
    m_props = props;
    if (const auto* movement = dynamic_cast<const CMovementBehaviorProps*>(props)) {
        m_speed = movement->speed;
        m_rotationSpeed = movement->rotationSpeed;
        m_moveTaskList = movement->moveTaskList;
    } else {
        m_speed = 60.0f;
        m_rotationSpeed = 18.0f;
        m_moveTaskList = 0;
    }
}

// Finds the old entity's movement behaviour by an event, which OnGetMovementBehavior answers with
// `this`, and takes over its running state. The props pointer and the move task list are not
// copied; they stay as SetProps left them.
void CMovementBehavior::CopyStateFrom(CGLEEntity* oldEntity) {
    if (!oldEntity)
        return;
    CEventGetValueMovementBehavior query(EventId::GetMovementBehavior);
    oldEntity->DispatchEvent(query);
    const CMovementBehavior* old = query.GetValue();
    if (!old || old == this)
        return;
    m_lastTurn = old->m_lastTurn;
    m_speed = old->m_speed;
    m_rotationSpeed = old->m_rotationSpeed;
    m_speedFactor = old->m_speedFactor;
    m_nextWaypoint = old->m_nextWaypoint;
    m_currentOrientation = old->m_currentOrientation;
    // Goes through SetTurnStart instead of a plain assignment, so that the new entity's copy of
    // the position and the region lists follow the record.
    SetTurnStart(GetEntity(), old->m_turnStart);
    m_keepToBlocking = old->m_keepToBlocking;
    m_waypointValid = old->m_waypointValid;
    m_savedModel = old->m_savedModel;
    m_pauseRequested = old->m_pauseRequested;
    m_pauseInEffect = old->m_pauseInEffect;
    m_blockedAtWaypoint = old->m_blockedAtWaypoint;
    // Only the moving state is carried over; an old entity in another state, turning included,
    // leaves the new one's task state alone.
    if (oldEntity->GetTaskState() == MovingState) {
        if (CGLEEntity* entity = GetEntity())
            entity->SetTaskState(MovingState);
    }
}

// Passes the plain speed through the handler map. m_speedFactor plays no part in the result.
float CMovementBehavior::GetModifiedSpeed() const {
    return CHandlerMap::Call(entityId, 0, m_speed);
}

uint32_t CMovementBehavior::GetIdleAnimation() const {
    const auto* movement = dynamic_cast<const CMovementBehaviorProps*>(m_props);
    return movement ? movement->moveIdleAnim : 0;
}

void CMovementBehavior::RecordTurnStart() {
    if (CGLEEntity* entity = GetEntity())
        RecordTurnStart(*entity);
}

void CMovementBehavior::RecordTurnStart(CGLEEntity& entity) {
    SetTurnStart(&entity, {entity.GetPosition().x, entity.GetPosition().y, entity.GetOrientation()});
}

// Keeps the record and the entity's copy of its position in step, then refreshes the region lists.
// With a null entity only the record changes.
void CMovementBehavior::SetTurnStart(CGLEEntity* entity, const SSlotArgsMovingEntity& turnStart) {
    m_turnStart = turnStart;
    if (entity) {
        entity->SetTurnStart(this, {turnStart.x, turnStart.y});
        RefreshHasLeftInRegions(*entity);
    }
}

bool CMovementBehavior::HasLeftStartPosition() const {
    const CGLEEntity* entity = GetEntity();
    return entity && HasLeftStartPosition(*entity);
}

bool CMovementBehavior::HasLeftStartPosition(const CGLEEntity& entity) const {
    return IsOffTurnStart(entity.GetPosition(), {m_turnStart.x, m_turnStart.y});
}

// One axis is enough: (10, 5) against a turn start of (10, 4.5) counts as off it.
bool CMovementBehavior::IsOffTurnStart(const C2DVector& position, const C2DVector& turnStart) {
    return std::fabs(position.x - turnStart.x) > Epsilon || std::fabs(position.y - turnStart.y) > Epsilon;
}

// The common end of the move events. It replaces a move under way, as target, waypoint and path
// are all set anew; without a moving entity nothing changes.
void CMovementBehavior::StartMoving(const C2DVector& target, bool keepToBlocking, int state) {
    CMovingEntity* entity = GetMovingEntity();
    if (!entity)
        return;
    m_keepToBlocking = keepToBlocking;
    // The task state first: a moving entity marks every state change as arrived,
    // and the move must leave it marked as moving.
    entity->SetTaskState(state);
    // A pause requested while the entity stood still has not taken effect yet. With the turn start
    // at (-1, -1), HasLeftStartPosition holds for an entity standing anywhere else, so OnPause
    // puts the pause into effect and records the real position again. A pause already in effect is
    // skipped, since a second pass would save model 0 over the real one.
    if (m_pauseRequested && !m_pauseInEffect) {
        SetTurnStart(entity, {-1.0f, -1.0f, m_turnStart.orientation});
        QN::CEvent pause(EventId::PauseMovement);
        OnPause(&pause);
    }
    // The old waypoint belongs to the former target. Clearing the flag makes MovingStateHandler
    // ask for a new one even where ResetPath is the empty base version, and the target is set
    // before ResetPath so that a derived class already sees the new one there.
    m_waypointValid = false;
    entity->SetTargetPosition(target);
    ResetPath();
    entity->SetEntityState(CGLEEntity::StateMoving);
    entity->SetMovementState(CMovingEntity::MovementMoving);
}

// The approach point is an offset in the goal's own frame, so it turns with the goal; the target
// is then drawn from it towards the mover by the approach radius. For a goal at (100, 100) with no
// offset and a radius of 20, a mover at (200, 100) is sent to (120, 100). A mover already on the
// point has no direction to it, so the radius is left out.
void CMovementBehavior::OnMoveToEntity(CEvent1Entity* event) {
    CGLEEntity* mover = GetEntity();
    CGLEEntity* goal = GetEntityByID(event->GetEntityID());
    if (!mover || !goal)
        return;
    const C2DVector approach = goal->GetApproachPos().Rotated(goal->GetOrientation());
    C2DVector target{goal->GetPosition().x + approach.x, goal->GetPosition().y + approach.y};
    if (!SameWithin(mover->GetPosition(), target, Epsilon)) {
        const C2DVector towardsMover = (mover->GetPosition() - target).Normalized();
        const float radius = goal->GetApproachR();
        target = {target.x + towardsMover.x * radius, target.y + towardsMover.y * radius};
    }
    StartMoving(target, true, MovingState);
}

// The position is an offset in the named entity's frame: (10, 0) from an entity at (50, 50) with
// orientation 0 gives (60, 50). When the id finds no entity, the position is used as a point on
// the map. Unlike the other moves, this one does not keep to the blocking grid.
void CMovementBehavior::OnMoveToEntityRelative(CEventPositionAndEntity* event) {
    C2DVector target = event->GetPosition();
    if (const CGLEEntity* relativeTo = GetEntityByID(event->GetEntityID())) {
        const C2DVector offset = target.Rotated(relativeTo->GetOrientation());
        target = {relativeTo->GetPosition().x + offset.x, relativeTo->GetPosition().y + offset.y};
    }
    StartMoving(target, false, MovingState);
}

void CMovementBehavior::OnMoveToPosition(QN::CEvent* event) {
    // Serfs name the building they walk to beside the position.
    if (const auto* withEntity = dynamic_cast<const CEventPositionAndEntity*>(event))
        StartMoving(withEntity->GetPosition(), true, MovingState);
    else if (const auto* position = dynamic_cast<const CEventPosition*>(event))
        StartMoving(position->GetPosition(), true, MovingState);
}

// The sender picks the task state. MovingStateHandler is registered for MovingState alone, so in
// another state the movement has to be driven through AdvanceMovement, which reaches the same
// code.
void CMovementBehavior::OnMoveToPositionInState(CEventPositionAndTaskState* event) {
    StartMoving(event->GetPosition(), true, event->GetTaskState());
}

void CMovementBehavior::OnAdvanceMovement(CEventThousandthsGetInteger* event) {
    event->SetValue(MovingStateHandler(event->GetThousandths()));
}

void CMovementBehavior::OnAdvanceTurning(CEventThousandthsGetInteger* event) {
    event->SetValue(TurningStateHandler(event->GetThousandths()));
}

// The static casts in this and the other query handlers rely on the sender: the event id must come
// with the payload class named here, as nothing checks it at run time.
void CMovementBehavior::OnHasLeftStartPosition(QN::CEvent* event) {
    static_cast<CEventGetValueBool*>(event)->SetValue(HasLeftStartPosition());
}

void CMovementBehavior::OnGetSpeed(QN::CEvent* event) {
    static_cast<CEventGetValueFloat*>(event)->SetValue(GetModifiedSpeed());
}

void CMovementBehavior::OnGetMoveTaskList(QN::CEvent* event) {
    static_cast<CEventGetValueInt*>(event)->SetValue(static_cast<int>(m_moveTaskList));
}

// Stops by making the present position the target. If MovingStateHandler runs in a later turn with
// no pause requested, it finds the entity at its target and ends the moving state.
void CMovementBehavior::OnStop(QN::CEvent* /*event*/) {
    CMovingEntity* entity = GetMovingEntity();
    if (!entity)
        return;
    entity->SetTargetPosition(entity->GetPosition());
    RecordTurnStart();
    entity->SetMovementState(CMovingEntity::MovementArrived);
    m_pauseInEffect = false;
}

void CMovementBehavior::OnSetSpeedFactor(QN::CEvent* event) {
    SetSpeedFactor(static_cast<CEventValueFloat*>(event)->GetValue());
}

void CMovementBehavior::OnGetSpeedFactor(QN::CEvent* event) {
    static_cast<CEventGetValueFloat*>(event)->SetValue(m_speedFactor);
}

void CMovementBehavior::OnTurnTo(QN::CEvent* event) {
    CMovingEntity* entity = GetMovingEntity();
    if (!entity)
        return;
    entity->SetTargetOrientation(static_cast<CEventValueFloat*>(event)->GetValue());
    // Shares the task's code; null will do because that method does not read its argument.
    OnTurnToTargetOrientation(nullptr);
}

void CMovementBehavior::OnGetMovementBehavior(QN::CEvent* event) {
    static_cast<CEventGetValueMovementBehavior*>(event)->SetValue(this);
}

void CMovementBehavior::OnSuspending(QN::CEvent* /*event*/) {
    RecordTurnStart();
}

void CMovementBehavior::OnKeepsToBlocking(QN::CEvent* event) {
    static_cast<CEventGetValueBool*>(event)->SetValue(m_keepToBlocking);
}

// A pause takes effect at once only when the entity has moved since its turn start. Otherwise the
// request is just noted, and StartMoving puts it into effect when a move begins. Either way
// MovingStateHandler moves nothing while the request is set.
void CMovementBehavior::OnPause(QN::CEvent* /*event*/) {
    CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    if (HasLeftStartPosition()) {
        // Has to come after the test above, because recording the present position makes
        // HasLeftStartPosition false.
        RecordTurnStart();
        m_savedModel = entity->GetModel();
        entity->SetModel(0);
        if (const uint32_t idle = GetIdleAnimation()) {
            CEventAnimation play(EventId::PlayAnimation, idle);
            entity->DispatchEvent(play);
        }
        m_pauseInEffect = true;
    } else {
        m_pauseInEffect = false;
    }
    m_pauseRequested = true;
}

// Restores the model only if the pause took effect; a mere request saved none, and m_savedModel
// could hold an old one. Target and task state were not touched by the pause, so a held move goes
// on from where it stood.
void CMovementBehavior::OnResume(QN::CEvent* /*event*/) {
    CGLEEntity* entity = GetEntity();
    if (m_pauseInEffect && entity) {
        entity->SetModel(m_savedModel);
        if (GetIdleAnimation() != 0) {
            QN::CEvent end(EventId::EndAnimation);
            entity->DispatchEvent(end);
        }
    }
    // A second resume has nothing left to restore.
    m_pauseInEffect = false;
    m_pauseRequested = false;
}

// Answers 1 when turning has begun, with the rotation itself left to TurningStateHandler, and 0
// when there is nothing to turn.
int CMovementBehavior::OnTurnToTargetOrientation(CGLETaskArgs* /*task*/) {
    CMovingEntity* entity = GetMovingEntity();
    if (!entity)
        return 0;
    float target = 0.0f;
    entity->GetTargetOrientation(target);
    if (std::fabs(target - entity->GetOrientation()) > Epsilon) {
        entity->SetTaskState(TurningState);
        return 1;
    }
    m_currentOrientation = target;
    return 0;
}

// The task's angle is in degrees and counts from the present orientation: 90 with the entity at 0
// sets about 1.5708. It only sets the target; the turn itself needs the other task. Arguments of
// another class change nothing.
int CMovementBehavior::OnSetTargetOrientationRelative(CGLETaskArgs* task) {
    CMovingEntity* entity = GetMovingEntity();
    const auto* arguments = dynamic_cast<const CTaskArgsFloat*>(task);
    if (entity && arguments)
        entity->SetTargetOrientation(entity->GetOrientation() + arguments->value * TurnDegreesToRadians);
    return 0;
}

// Turns the budget into a distance and walks it off over as many waypoints as it covers. With
// GetSpeed() at 20, a budget of 1000 gives 20 units; if the target is met after 15, the 5 left
// over come back as 250 thousandths.
int CMovementBehavior::MovingStateHandler(int thousandths) {
    if (m_pauseRequested)
        return -1;
    CMovingEntity* entity = GetMovingEntity();
    if (!entity)
        return -1;
    const uint32_t turn = CurrentTurn();
    // Entered by the first call of a turn only, so the turn start holds still when more calls
    // follow in that turn. The movement state is set after SetTaskState, which would put it back
    // to arrived.
    if (turn != m_lastTurn) {
        RecordTurnStart(*entity);
        m_lastTurn = turn;
        if (entity->IsAtTarget()) {
            entity->SetTaskState(0);
            entity->SetMovementState(CMovingEntity::MovementStanding);
            m_currentOrientation = m_turnStart.orientation;
            return -2;
        }
    }
    float distance = static_cast<float>(thousandths) * 0.001f * GetSpeed();
    C2DVector from = entity->GetPosition();
    for (int steps = 0; steps < MaxStepsPerCall; ++steps) {
        if (!m_waypointValid)
            GetNextWaypoint(m_nextWaypoint);
        // Asking for a waypoint runs the derived class's code, so the pause flag and the entity
        // are looked at again before anything moves.
        if (m_pauseRequested || entity->IsDestroyed())
            return -1;
        if (SameWithin(entity->GetTargetPosition(), entity->GetPosition(), Epsilon)) {
            entity->SetMovementState(CMovingEntity::MovementArrived);
            return -2;
        }
        const float orientation = entity->GetPosition().AngleTo(m_nextWaypoint);
        if (std::fabs(orientation - m_currentOrientation) > Epsilon) {
            m_currentOrientation = orientation;
            OnOrientationChanged();
        }
        // Turns once per call, since TurnTowards grants a whole turn's rotation; later waypoints
        // of the same call are walked without waiting for the entity to face them. While it may
        // not move on yet, the call goes to turning alone.
        if (steps == 0 && !TurnTowards(orientation))
            return -1;
        bool reached = false;
        const C2DVector waypoint = m_nextWaypoint;
        const float covered = Step(*entity, distance, from, reached);
        distance -= covered;
        if (reached) {
            // The distance left is turned back into thousandths and cut to a whole number. A
            // result below 1, or a speed of 0, becomes 1, so that an arrival cannot be taken for
            // one of the negative answers.
            const float speed = GetSpeed();
            const int left = speed > 0.0f ? static_cast<int>(distance * 1000.0f / speed) : 0;
            return left < 1 ? 1 : left;
        }
        // Nothing covered (blocked, or a waypoint on the spot): the next turn tries again.
        if (covered <= 0.0f || distance < Epsilon)
            return -1;
        // Getting here means that the waypoint was met, as a step that falls short uses up the
        // whole distance and has returned above.
        from = waypoint;
    }
    return -1;
}

// A waypoint that is met puts the entity exactly on it and answers the way there. A step that
// falls short answers the full distance, even if the entity was pushed aside or put back. A
// blocked waypoint, or one on the spot, answers 0 and moves nothing. From (0, 0) towards (10, 0),
// a distance of 4 makes the candidate (4, 0).
float CMovementBehavior::Step(CMovingEntity& entity, float distance, const C2DVector& from, bool& reached) {
    m_blockedAtWaypoint = false;
    reached = false;
    const C2DVector waypoint = m_nextWaypoint;
    if (from.DistanceSquared(waypoint) <= Epsilon)
        return 0.0f;
    const IEntityLandscape& landscape = GetEntityLandscape();
    const C2DVector direction = (waypoint - from).Normalized();
    const C2DVector candidate{from.x + direction.x * distance, from.y + direction.y * distance};
    // Looked up even when the waypoint is out of reach in this step, so that a path with a blocked
    // next point is dropped before the entity walks up to it.
    const bool waypointBlocked = m_keepToBlocking && landscape.IsBlockedForWalking(waypoint);
    if (!HasReached(waypoint, from, candidate)) {
        if (waypointBlocked) {
            ResetPath();
            return 0.0f;
        }
        const C2DVector before = entity.GetPosition();
        // The entity is put on the candidate first, because the push below works from the entity's
        // own position; if the push fails, it goes back to where it stood.
        entity.SetPosition(candidate);
        if (m_keepToBlocking && landscape.IsBlockedForWalking(candidate)) {
            if (!entity.PushAwayFromBlockedCells(false))
                entity.SetPosition(before);
            m_blockedAtWaypoint = true;
        }
        return distance;
    }
    if (waypointBlocked) {
        ResetPath();
        return 0.0f;
    }
    entity.SetPosition(waypoint);
    // The path's next point is asked for before the next step.
    m_waypointValid = false;
    // Waypoints along the way leave `reached` false; it is set only when the waypoint is also the
    // target, within IsAtTarget's tolerance.
    if (entity.IsAtTarget())
        reached = true;
    return from.Distance(waypoint);
}

// Takes no account of the budget and never hands any back: the answer is -1 while turning and -2
// when done or when no target orientation is set.
int CMovementBehavior::TurningStateHandler(int /*thousandths*/) {
    CMovingEntity* entity = GetMovingEntity();
    float target = 0.0f;
    if (!entity || !entity->GetTargetOrientation(target))
        return -2;
    // MovingStateHandler sets m_lastTurn, so outside the turn of the last movement
    // m_currentOrientation may be out of date and is taken from the entity again.
    if (CurrentTurn() != m_lastTurn)
        m_currentOrientation = entity->GetOrientation();
    TurnTowards(target);
    if (std::fabs(entity->GetOrientation() - target) <= Epsilon) {
        entity->SetOrientation(target);
        entity->StopTurning();
        return -2;
    }
    return -1;
}

const QN::CFieldInfo* CMovementBehavior::GetFieldTable() {
    using QN::CFieldInfo;
#define QN_MOVE_OFFSET(member) QN_FIELD_OFFSET(CMovementBehavior, member)
    // Offsets here count from the start of SSlotArgsMovingEntity; the embedded entry below adds
    // the place of m_turnStart.
    static const CFieldInfo turnStartTable[] = {
        CFieldInfo::Member("X", QN_FIELD_OFFSET(SSlotArgsMovingEntity, x), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("Y", QN_FIELD_OFFSET(SSlotArgsMovingEntity, y), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("Orientation", QN_FIELD_OFFSET(SSlotArgsMovingEntity, orientation), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    // Size and handler must match the member's type, so a changed type needs a change here too.
    // The props pointer and the slot are not listed, as SetProps and the constructor set them.
    // LastTurn matters beyond its own value: while it is 0, AddHandlers overwrites waypoint,
    // orientation and turn start.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CGLEBehavior), CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("LastTurn", QN_MOVE_OFFSET(m_lastTurn), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("Speed", QN_MOVE_OFFSET(m_speed), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("RotationSpeed", QN_MOVE_OFFSET(m_rotationSpeed), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("SpeedFactor", QN_MOVE_OFFSET(m_speedFactor), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("MoveTaskList", QN_MOVE_OFFSET(m_moveTaskList), 4, &QN::UIntFieldHandler),
        CFieldInfo::Embedded("NextWaypoint", QN_MOVE_OFFSET(m_nextWaypoint), sizeof(C2DVector),
                             GetPositionFieldTable()),
        CFieldInfo::Member("CurrentOrientation", QN_MOVE_OFFSET(m_currentOrientation), 4, &QN::FloatFieldHandler),
        CFieldInfo::Embedded("TurnStart", QN_MOVE_OFFSET(m_turnStart), sizeof(SSlotArgsMovingEntity),
                             turnStartTable),
        CFieldInfo::Member("KeepToBlocking", QN_MOVE_OFFSET(m_keepToBlocking), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("WaypointValid", QN_MOVE_OFFSET(m_waypointValid), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("SavedModelID", QN_MOVE_OFFSET(m_savedModel), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("PauseRequested", QN_MOVE_OFFSET(m_pauseRequested), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("PauseInEffect", QN_MOVE_OFFSET(m_pauseInEffect), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("BlockedAtWaypoint", QN_MOVE_OFFSET(m_blockedAtWaypoint), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
#undef QN_MOVE_OFFSET
    return table;
}

}  // namespace EGL
