/*
 * Keeps a soldier at its place in a leader's group. Joining starts a task list; the
 * assume-position task sends the soldier off in the walking state, the idle task puts it in the
 * standing state, and both states ask FindPlace where to be. FindPlace combines the leader's way
 * point, the soldier's index and the formation type, then adjusts the result for blocked ground.
 * Where one handler alone would answer an event, it is called directly through a cached pointer,
 * with dispatch as the fallback. A walking step also hands its place on, so that the movement need
 * not search again.
 */
#include "logic/behaviours/leaders/FormationBehavior.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/leaders/Formation.h"
#include "logic/behaviours/leaders/FormationBehaviorProps.h"
#include "logic/behaviours/leaders/LeaderBehavior.h"
#include "logic/behaviours/leaders/LeaderShared.h"
#include "logic/engine/AnimProps.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovementBehavior.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/TaskArgs.h"
#include "logic/engine/TaskList.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/movement/MovementKinds.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"

#include <cmath>

namespace GGL {

using namespace LeaderShared;

namespace {

constexpr int TaskAssumePosition = 99;
constexpr int TaskIdleInFormation = 100;
constexpr int TaskSetAnim = 3;
constexpr uint32_t WalkingEntityState = 0x10001;
constexpr uint32_t IdleEntityState = 0x10000;
constexpr int LeaderWalkState = 6;
constexpr float NudgeDistance = 200.0f;
constexpr float BlockedPlaceDistance = 100.0f;
// The square of 25 units, because it is compared with DistanceSquared.
constexpr float StayDistanceSquared = 625.0f;
constexpr float SameEpsilon = 1e-10f;

template <uint32_t Id, class Payload = QN::CEvent>
using TFormationHandler = EGL::TEventHandler<Id, Payload, CFormationBehavior>;
template <int Id>
using TFormationTask = EGL::TTaskHandler<Id, EGL::CGLETaskArgs, CFormationBehavior>;

bool IsBlocked(const EGL::C2DVector& position) {
    const EGL::CGLELandscape* landscape = Landscape();
    return landscape && landscape->IsPositionBlocked(position, EGL::CGrid::Blocked);
}

bool Runs(const EGL::CGLEEntity& entity, const char* listName) {
    const EGL::CGLETaskList* list = entity.GetCurrentTaskList();
    const uint32_t wanted = TaskListId(listName);
    // An id of 0 never counts as a match, even if the running list's id were 0 too.
    return list && wanted != 0 && list->GetID() == wanted;
}

// The soldier's index among the leader's soldier links and their number,
// without copying the links; index -1 when it is not among them.
void IndexInGroup(EGL::CGLEEntity& leader, uint32_t soldierId, int& index, int& count) {
    // The index is the number of links ahead of the soldier's own, so it can change when another
    // soldier's link goes. The count is set even when the soldier is not found.
    index = -1;
    const EGL::CAttachmentMap& links = leader.GetAttachable().LinksToEntities();
    const auto [first, last] = links.equal_range(ATTACHMENT_LEADER_SOLDIER.GetID());
    count = static_cast<int>(last - first);
    for (auto it = first; it != last; ++it) {
        if (it->second.id == soldierId) {
            index = static_cast<int>(it - first);
            return;
        }
    }
}

}  // namespace

const QN::CFieldInfo* CFormationBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    // Just the timing of the idle animation is listed. The cached pointers and handler counts are
    // not, as they are found again from the live entities.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("AnimStartTurn", QN_FIELD_OFFSET(CFormationBehavior, animStartTurn), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("AnimDuration", QN_FIELD_OFFSET(CFormationBehavior, animDuration), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CFormationBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    using Self = CFormationBehavior;
    e->AddTaskHandler(TaskAssumePosition, new TFormationTask<TaskAssumePosition>(this, &Self::OnAssumePosition));
    e->AddTaskHandler(TaskIdleInFormation, new TFormationTask<TaskIdleInFormation>(this, &Self::OnIdleInFormation));
    e->AddEventHandler(BattleEvents::SoldierJoined,
                       new TFormationHandler<BattleEvents::SoldierJoined>(this, &Self::OnTakeUpFormation));
    e->AddEventHandler(MovementEvents::GetFormationPlace,
                       new TFormationHandler<MovementEvents::GetFormationPlace>(this, &Self::OnGetPlace));
    e->AddStateHandler(StandingState, new EGL::TStateHandler<Self>(this, &Self::OnStandingState));
    e->AddStateHandler(WalkingState, new EGL::TStateHandler<Self>(this, &Self::OnWalkingState));
}

void CFormationBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    CGLEBehavior::SetProps(props);
    // Props of another type give null here, and PlayIdleAnimation then does nothing.
    m_props = dynamic_cast<const CFormationBehaviorProperties*>(props);
}

// The new entity takes up the formation list only if the old one was running it; otherwise its own
// task list is left alone.
void CFormationBehavior::CopyStateFrom(EGL::CGLEEntity* oldEntity) {
    EGL::CGLEEntity* e = GetEntity();
    if (e && oldEntity && Runs(*oldEntity, TaskListName))
        e->SetTaskListByID(TaskListId(TaskListName), true);
}

EGL::CGLEEntity* CFormationBehavior::Leader() const {
    EGL::CGLEEntity* e = GetEntity();
    return e ? LeaderOf(*e) : nullptr;
}

EGL::CGLEEntity* CFormationBehavior::LeaderOf(EGL::CGLEEntity& soldier) {
    const uint32_t leader = HeldBy(soldier, ATTACHMENT_LEADER_SOLDIER.GetID());
    return leader ? EGL::GetEntityByID(leader) : nullptr;
}

EGL::CMovementBehavior* CFormationBehavior::SoleMovement() {
    EGL::CGLEEntity* e = GetEntity();
    return e ? SoleMovement(*e) : nullptr;
}

// Gives the one movement behaviour that may be called directly. Null does not mean that the
// soldier cannot move: it tells the caller to dispatch the event instead.
EGL::CMovementBehavior* CFormationBehavior::SoleMovement(EGL::CGLEEntity& soldier) {
    // A dispatch reaches no handler of an unregistered or suspended entity.
    if (!soldier.IsRegistered() || soldier.IsSuspended())
        return nullptr;
    const EGL::CEventHandlerTable& handlers = soldier.GetEventHandlers();
    if (!handlers.IsEnabled())
        return nullptr;
    // Handlers are only ever added: the same number is the same table.
    if (handlers.Size() != m_checkedHandlers)
        FindSoleMovement(soldier);
    return m_movement;
}

void CFormationBehavior::FindSoleMovement(EGL::CGLEEntity& soldier) {
    const EGL::CEventHandlerTable& handlers = soldier.GetEventHandlers();
    m_checkedHandlers = handlers.Size();
    // Cleared before the counts are tested, so a soldier with several handlers, or none, ends up
    // with null pointers and goes by events.
    m_movement = nullptr;
    m_soldierMovement = nullptr;
    // These two flags are kept apart from the pointer because other behaviours can handle these
    // events too; OnWalkingState skips a dispatch only when its flag is set.
    m_soleGetPlace = handlers.Count(MovementEvents::GetFormationPlace) == 1;
    m_soleStep = handlers.Count(EGL::EventId::AdvanceMovement) == 1;
    // Every movement behaviour registers these events: one handler each
    // means one movement behaviour, the one that answers 0x20012.
    namespace Id = EGL::EventId;
    if (handlers.Count(Id::GetMovementBehavior) == 1 && handlers.Count(Id::GetSpeedFactor) == 1 &&
        handlers.Count(Id::SetSpeedFactor) == 1) {
        EGL::CEventGetValueMovementBehavior query(Id::GetMovementBehavior);
        soldier.DispatchEvent(query);
        m_movement = query.GetValue();
        // Its own entity is asked about by pointer: kept only when that is this soldier.
        if (m_movement && m_movement->GetEntityID() == soldier.GetID())
            m_soldierMovement = dynamic_cast<CSoldierMovement*>(m_movement);
    }
}

float CFormationBehavior::SpeedFactor(EGL::CGLEEntity& e, const EGL::CMovementBehavior* movement) {
    if (movement)
        return movement->GetSpeedFactor();
    EGL::CEventGetValueFloat speed(EGL::EventId::GetSpeedFactor);
    e.DispatchEvent(speed);
    return speed.GetValue();
}

void CFormationBehavior::SetSpeedFactor(EGL::CGLEEntity& e, EGL::CMovementBehavior* movement, float factor) {
    if (movement) {
        movement->SetSpeedFactor(factor);
        return;
    }
    EGL::CEventValueFloat event(EGL::EventId::SetSpeedFactor, factor);
    e.DispatchEvent(event);
}

CDorvain* CFormationBehavior::Person() {
    EGL::CGLEEntity* e = GetEntity();
    // The behaviour lives and dies with its entity: the same pointer is the same object.
    if (e != m_castFor) {
        m_castFor = e;
        m_person = dynamic_cast<CDorvain*>(e);
    }
    return m_person;
}

// For callers that do not care how the place was found: the notes are dropped, but the side
// effects of FindPlace still happen.
EGL::C2DVector CFormationBehavior::FormationPlace(EGL::CGLEEntity& leader) {
    SPlaceNotes notes;
    return FindPlace(leader, Person(), notes);
}

// True means that the leader can receive events and the cached pointers are up to date; they may
// still be null, so callers test the one they need. On false the old pointers stay and must not be
// used.
bool CFormationBehavior::FindLeaderAnswerers(EGL::CGLEEntity& leader) {
    // A dispatch reaches no handler of an unregistered or suspended entity.
    const EGL::CEventHandlerTable& handlers = leader.GetEventHandlers();
    if (!leader.IsRegistered() || leader.IsSuspended() || !handlers.IsEnabled())
        return false;
    // Handlers are only ever added: the same number is the same table.
    if (&leader != m_typeLeader || leader.GetID() != m_typeLeaderId || handlers.Size() != m_typeLeaderHandlers)
        NoteLeaderAnswerers(leader);
    return true;
}

void CFormationBehavior::NoteLeaderAnswerers(EGL::CGLEEntity& leader) {
    const EGL::CEventHandlerTable& handlers = leader.GetEventHandlers();
    m_typeLeader = &leader;
    m_typeLeaderId = leader.GetID();
    m_typeLeaderHandlers = handlers.Size();
    m_leaderBehavior = nullptr;
    m_leaderMovement = nullptr;
    m_leaderMoving = nullptr;
    // A leader behaviour registers both: one handler each means it alone answers the type.
    if (handlers.Count(BattleEvents::GetLeaderBehavior) == 1 && handlers.Count(BattleEvents::GetFormationType) == 1) {
        CEventGetValueLeader query(BattleEvents::GetLeaderBehavior);
        leader.DispatchEvent(query);
        m_leaderBehavior = query.GetValue();
    }
    // Every movement behaviour answers 0x20012 and this kind also 0x1100E:
    // one handler each means it alone answers the way point.
    namespace Id = EGL::EventId;
    if (handlers.Count(Id::GetMovementBehavior) == 1 && handlers.Count(MovementEvents::GetWayPoint) == 1) {
        EGL::CEventGetValueMovementBehavior query(Id::GetMovementBehavior);
        leader.DispatchEvent(query);
        m_leaderMovement = dynamic_cast<const CBehaviorDefaultMovement*>(query.GetValue());
        // It answers for the entity of its id: the leader, unless it belongs to another.
        m_leaderMoving = leader.AsMovingEntity();
        // A movement that belongs to another entity, or a leader that is no moving entity, drops
        // the shortcut, so WayPointOf asks by event.
        if (m_leaderMovement && (m_leaderMovement->GetEntityID() != leader.GetID() || !m_leaderMoving))
            m_leaderMovement = nullptr;
    }
}

EGL::C2DVector CFormationBehavior::WayPointOf(EGL::CGLEEntity& leader, bool& answerersFound) {
    EGL::C2DVector position = leader.GetPosition();
    answerersFound = FindLeaderAnswerers(leader) && m_leaderMovement;
    // Both ways begin with the leader's own position, which therefore remains the answer when no
    // handler sets another.
    if (answerersFound) {
        m_leaderMovement->AnswerWayPoint(*m_leaderMoving, position);
        return position;
    }
    EGL::CEventGetPosition wayPoint(MovementEvents::GetWayPoint);
    wayPoint.SetPosition(position);
    leader.DispatchEvent(wayPoint);
    return wayPoint.GetPosition();
}

int32_t CFormationBehavior::FormationTypeOf(EGL::CGLEEntity& leader, bool answerersFound) {
    // A true answerersFound means that WayPointOf has just checked the cache, so the check is not
    // repeated. Otherwise it is made here, because the leader behaviour may be known even when the
    // movement is not.
    if ((answerersFound || FindLeaderAnswerers(leader)) && m_leaderBehavior)
        return m_leaderBehavior->formationType;
    EGL::CEventGetValueInt type(BattleEvents::GetFormationType);
    leader.DispatchEvent(type);
    return type.GetValue();
}

// More than a question: it sets the soldier's target orientation and may nudge the leader. The
// notes tell the caller which of the special paths were taken, and OnWalkingState needs them to
// decide whether a second call would give the same place.
EGL::C2DVector CFormationBehavior::FindPlace(EGL::CGLEEntity& leader, CDorvain* soldier, SPlaceNotes& notes) {
    bool answerersFound = false;
    const EGL::C2DVector base = WayPointOf(leader, answerersFound);
    if (!soldier)
        return base;

    int index = 0;
    int count = 0;
    IndexInGroup(leader, soldier->GetID(), index, count);
    EGL::C2DVector place = base;
    // A soldier without a link to this leader gets the way point itself, and its target
    // orientation is not touched.
    if (index >= 0) {
        const int32_t type = FormationTypeOf(leader, answerersFound);
        float facing = leader.GetOrientation();
        place = m_place.Place(type, index, count, base, leader.GetOrientation(), leader.GetID(), facing);
        soldier->SetTargetOrientation(facing);
    }

    const EGL::C2DVector wanted = place;
    // The landscape call may change this copy; wanted keeps the formation's own place, and the gap
    // between the two shows how far blocked ground has pushed it.
    EGL::C2DVector free = place;
    if (const EGL::CGLELandscape* landscape = Landscape())
        landscape->GetLastFreePositionOnLine(base, free, m_freeLine);

    // A blocked place pushes a standing leader a little towards it.
    // Compared squared: the rounded root exceeds 100 exactly when the square exceeds 10000.
    const bool placeBlocked = free.DistanceSquared(wanted) > BlockedPlaceDistance * BlockedPlaceDistance;
    EGL::CMovingEntity* moving = placeBlocked ? leader.AsMovingEntity() : nullptr;
    // Only a leader that neither moves nor is in its walking state is nudged, so an ordered march
    // is not diverted.
    if (moving && moving->GetMovementState() != EGL::CMovingEntity::MovementMoving &&
        leader.GetTaskState() != LeaderWalkState) {
        // With the base at (0, 0) and the wanted place at (300, 400), the direction is (0.6, 0.8)
        // and the nudge goes to (120, 160).
        const EGL::C2DVector away = (wanted - base).Normalized();
        const EGL::C2DVector nudge{base.x + NudgeDistance * away.x, base.y + NudgeDistance * away.y};
        if (!IsBlocked(nudge)) {
            EGL::CEventPosition event(MovementEvents::Nudge, nudge);
            leader.DispatchEvent(event);
            notes.nudged = true;
            if (soldier->GetTaskState() == WalkingState &&
                soldier->GetMovementState() == EGL::CMovingEntity::MovementMoving)
                soldier->SetTaskState(WalkingState);
        }
    }

    // Far from a place that moved little, the soldier keeps its old goal.
    const EGL::C2DVector goal = soldier->GetTargetPosition();
    // Distances are in hundreds of units here. If the place moved 50, moved is 0.5: a soldier 400
    // from the new place and more than 100 from the old goal keeps that goal. If it moved 300, the
    // soldier must be more than 600 from the old goal. This spares a distant soldier a new path
    // for each small shift.
    const float moved = free.Distance(goal) * 0.01f;
    if (moved > 0.0f && soldier->GetPosition().Distance(free) * 0.01f > 3.0f &&
        soldier->GetPosition().Distance(goal) * 0.01f > 2.0f * moved) {
        free = goal;
        notes.keptGoal = true;
    }

    // Within 25 units the soldier's own position is returned, unless it is blocked. Callers rely
    // on getting exactly this position: OnStandingState compares the coordinates for equality.
    if (soldier->GetPosition().DistanceSquared(free) <= StayDistanceSquared && !IsBlocked(soldier->GetPosition())) {
        notes.stayed = true;
        return soldier->GetPosition();
    }
    return free;
}

// Tasks.

int CFormationBehavior::OnAssumePosition(EGL::CGLETaskArgs* /*task*/) {
    auto* e = GetMovingEntity();
    EGL::CGLEEntity* leader = Leader();
    if (!e || !leader || e->IsInWater())
        return 1;
    // A soldier already on its way needs no new order, because OnWalkingState follows the place
    // each time it runs.
    if (e->GetTaskState() == WalkingState && e->GetMovementState() == EGL::CMovingEntity::MovementMoving)
        return 1;
    if (IsBlocked(e->GetPosition())) {
        e->PushAwayFromBlockedCells(true);
        // The push can end the entity or detach this behaviour, so both are tested before the
        // entity is used again. The place is found only afterwards, since FindPlace measures from
        // the soldier's position.
        if (e->IsDestroyed() || !GetEntity())
            return 1;
    }
    EGL::CEventPositionAndTaskState move(EGL::EventId::MoveToPositionInState, FormationPlace(*leader), WalkingState);
    e->DispatchEvent(move);
    return 1;
}

int CFormationBehavior::OnIdleInFormation(EGL::CGLETaskArgs* /*task*/) {
    if (EGL::CGLEEntity* e = GetEntity()) {
        e->SetTaskState(StandingState);
        e->SetEntityState(IdleEntityState);
    }
    return 1;
}

// Events.

void CFormationBehavior::OnTakeUpFormation(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    if (Runs(*e, TaskListName)) {
        // Leaving the walking state first matters: OnAssumePosition returns early for a soldier
        // that is walking and moving, and the restarted list would then give no new move.
        e->SetTaskState(StandingState);
        e->StartTaskList();
    } else {
        e->SetTaskListByID(TaskListId(TaskListName), true);
    }
}

void CFormationBehavior::OnGetPlace(QN::CEvent* event) {
    auto* query = EGL::EventCast<EGL::CEventGetPosition>(event);
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEEntity* leader = e ? LeaderOf(*e) : nullptr;
    if (!query || !leader)
        return;
    // Answers the question asked during a step with the place OnWalkingState has just found. It
    // holds for one answer only, and only while the leader and the soldier's exact position are
    // unchanged; otherwise the place is searched for again.
    if (m_stepPlace.valid && m_stepPlace.leaderId == leader->GetID() &&
        e->GetPosition().x == m_stepPlace.from.x && e->GetPosition().y == m_stepPlace.from.y) {
        m_stepPlace.valid = false;
        query->SetPosition(m_stepPlace.place);
        return;
    }
    query->SetPosition(FormationPlace(*leader));
}

// States.

int CFormationBehavior::OnStandingState(int /*thousandths*/) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return -1;
    // Runs once after a walk: the entity state is changed to idle first, so the stop is not sent
    // again on the next call.
    if (e->GetEntityState() == WalkingEntityState) {
        e->SetEntityState(IdleEntityState);
        QN::CEvent stop(EGL::EventId::StopMoving);
        e->DispatchEvent(stop);
    }
    // With a start at turn 100 and a length of 40, the next idle animation comes at turn 141.
    if (CurrentTurn() > animStartTurn + animDuration)
        PlayIdleAnimation();
    EGL::CGLEEntity* leader = Leader();
    if (!leader)
        return -1;
    const EGL::C2DVector place = FormationPlace(*leader);
    const EGL::C2DVector& at = e->GetPosition();
    // Exact comparison works because FindPlace returns the soldier's own position when it is near
    // enough. The result is -1 on the place and -2 while it lies elsewhere.
    return place.x == at.x && place.y == at.y ? -1 : -2;
}

int CFormationBehavior::OnWalkingState(int thousandths) {
    // Zeroing both lets OnStandingState play an idle animation at once when the soldier next
    // stands, rather than wait out an old one.
    animStartTurn = 0;
    animDuration = 0;
    // The movement's speed factor is read after the place is found: start loading it now.
    __builtin_prefetch(m_movement);
    CDorvain* e = Person();
    EGL::CGLEEntity* leader = e ? LeaderOf(*e) : nullptr;
    if (!e || !leader)
        return -1;
    // The goal is read before the follow order below can replace it; comparing it with the new
    // place decides whether that order is needed.
    const EGL::C2DVector goal = e->GetTargetPosition();
    SPlaceNotes notes;
    const EGL::C2DVector place = FindPlace(*leader, e, notes);
    // Tested once, before the soldier may be moved to a free cell. It stays true after that move,
    // which holds back the follow order and forces a step instead of the snap onto the place.
    const bool blocked = IsBlocked(e->GetPosition());
    if (blocked && e->GetMovementState() != EGL::CMovingEntity::MovementMoving) {
        if (const EGL::CGLELandscape* landscape = Landscape())
            e->SetPosition(landscape->FindFreePosition(e->GetPosition(), EGL::CGrid::Blocked, e));
    }

    // Asked once: the speed-factor calls and the step dispatch nothing in between.
    EGL::CMovementBehavior* movement = SoleMovement(*e);
    // The unscaled factor is kept and put back after the step. Without that the catch-up would
    // multiply up: at 200 units away, 1.075 would become about 1.156 on the next step.
    const float factor = SpeedFactor(*e, movement);
    SetSpeedFactor(*e, movement, factor * Formation::CatchUpFactor(place.DistanceSquared(e->GetPosition())));

    bool followed = false;
    if (!blocked && (std::fabs(place.x - goal.x) > SameEpsilon || std::fabs(place.y - goal.y) > SameEpsilon)) {
        EGL::CEventPositionAndTaskState follow(EGL::EventId::MoveToPositionInState, place, WalkingState);
        e->DispatchEvent(follow);
        followed = true;
    }
    // Only the movement step changes this; a soldier that snaps onto its place also returns -2.
    int result = -2;
    const EGL::C2DVector& at = e->GetPosition();
    if (std::fabs(place.x - at.x) > 0.1f || std::fabs(place.y - at.y) > 0.1f || blocked) {
        // The step's first way point is the place (0x1101E), asked before the
        // soldier moves. Asked again it is this place: nothing it reads has
        // changed but the goal, which is now this place. Not so after a nudge
        // (the leader changed), on a blocked cell (the soldier may have been
        // moved), or when the soldier stayed near a kept goal that is gone.
        const bool same = !notes.nudged && !blocked && !(followed && notes.keptGoal && notes.stayed) &&
                          movement && m_soldierMovement && m_soldierMovement->AsksFormationPlace(*e);
        // The place is recorded with the position it was found from, and is valid only if asking
        // again would give the same answer. OnGetPlace checks both before using it.
        m_stepPlace = {place, at, leader->GetID(), same};
        // Without the follow dispatch nothing since the first question could have changed the answer.
        EGL::CMovementBehavior* sole = movement && !followed ? movement : SoleMovement(*e);
        // The question would reach this behaviour alone: the movement answers it.
        CSoldierMovement* preset = same && sole == movement && m_soleGetPlace ? m_soldierMovement : nullptr;
        // The place travels by one route only: given to the movement directly, it is withdrawn
        // from OnGetPlace, which would otherwise hold an answer nobody had used.
        if (preset) {
            preset->PresetFormationPlace(place, at);
            m_stepPlace.valid = false;
        }
        // The step event would reach the movement alone.
        if (sole && m_soleStep) {
            result = sole->MovingStateHandler(thousandths);
        } else {
            EGL::CEventThousandthsGetInteger step(EGL::EventId::AdvanceMovement, thousandths);
            e->DispatchEvent(step);
            result = step.GetValue();
        }
        // Whatever the step did not use is dropped here and in the movement, so a later question
        // cannot receive this step's place.
        m_stepPlace.valid = false;
        if (preset)
            preset->ClearFormationPlace();
    } else {
        // Within 0.1 on both axes the soldier is set exactly onto the place and stopped, so no
        // small remainder is left to walk.
        e->SetPosition(place);
        QN::CEvent stop(EGL::EventId::StopMoving);
        e->DispatchEvent(stop);
        e->SetMovementState(EGL::CMovingEntity::MovementStanding);
    }
    // The movement is looked up again because the dispatches above may have added handlers or
    // suspended the soldier.
    SetSpeedFactor(*e, SoleMovement(*e), factor);
    // The step may have destroyed the soldier, so that is tested before its position is used.
    if (result == -2 && !e->IsDestroyed() && IsBlocked(e->GetPosition()))
        e->PushAwayFromBlockedCells(true);
    return result;
}

void CFormationBehavior::PlayIdleAnimation() {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEGameLogic* world = World();
    if (!e || !world || !m_props)
        return;
    int64_t total = 0;
    // Negative frequencies count as 0 here and in the loop below; the two sums must agree, or a
    // draw could find no animation.
    for (const auto& anim : m_props->idleAnims)
        total += anim.frequency > 0 ? anim.frequency : 0;
    // Without weights there is nothing to choose: the soldier just stands.
    if (total <= 0)
        return;
    // Weighted choice: frequencies 3, 0 and 1 total 4, so the draw is 0 to 3. Draws 0 to 2 pick
    // the first; at 3 the running sums 3 and 3 are passed over and the third is taken. A weight of
    // 0 is never picked.
    const int64_t draw = static_cast<int64_t>(world->RandomDraw() >> 16) % total;
    int64_t sum = 0;
    for (const auto& anim : m_props->idleAnims) {
        sum += anim.frequency > 0 ? anim.frequency : 0;
        if (sum <= draw)
            continue;
        EGL::CGLETaskArgsAnimation task;
        task.taskType = TaskSetAnim;
        task.animId = anim.animId;
        e->ExecuteTask(task);
        animStartTurn = CurrentTurn();
        // If the animation has no props, the earlier duration stays in force.
        if (const EGL::CGLEAnimProps* props = EGL::GetAnimProps(anim.animId))
            animDuration = props->length;
        return;
    }
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CFormationBehavior);
