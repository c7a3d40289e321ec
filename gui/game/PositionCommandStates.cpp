/*
 * Turns a picked position into orders for the selected actors, one Execute call per actor. The
 * walk's Execute works out a formation slot and passes it to ExecuteAt, which posts the command;
 * the patrol builds a whole path first and its ExecuteAt sends that. Actors must come in index
 * order: index 0 stores the marching direction in the record for the others, and the last one
 * clears the waypoints. While Shift is held, targets are only collected and nothing is posted.
 */
#include "gui/game/PositionCommandStates.h"

#include "gui/game/Manager.h"
#include "gui/game/StateRegistry.h"
#include "gui/game/ViewHandler.h"
#include "gui/game/ViewServices.h"

#include "logic/interfaces/GLEGUIInterface.h"
#include "logic/interfaces/GLGUIInterface.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineFeedbackIds.h"

#include <cmath>

namespace GGUI {
namespace {

// Distance between neighbours in a row, and also between one row and the next.
constexpr float SlotSpacing = 500.0f;
constexpr float WorldMargin = 100.0f;
constexpr int LineSteps = 10;
constexpr float HalfPi = 1.57079632679f;
// Passed as the orientation when the order asks for no particular facing.
constexpr float NoOrientation = -1.0f;

// Also used on directions, where it detects a vector without length.
bool IsNoPosition(const EGL::C2DVector& p) {
    return std::fabs(p.x) < 1e-10f && std::fabs(p.y) < 1e-10f;
}

bool InWorld(GGL::IGLGUIInterface& logic, const EGL::C2DVector& p) {
    return logic.IsPositionInWorld(p.x, p.y);
}

// The last of ten equal steps from `from` towards `to` that lies in the world and is free; `from` when none.
EGL::C2DVector LastFreeOnLine(GGL::IGLGUIInterface& logic, const EGL::C2DVector& from, const EGL::C2DVector& to) {
    EGL::C2DVector last = from;
    for (int step = 1; step <= LineSteps; ++step) {
        const float t = static_cast<float>(step) / LineSteps;
        const EGL::C2DVector p{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
        // The walk ends at the first bad step, even if free ground lies beyond. From x = 0 to 500
        // the steps are 50 apart; if 200 is blocked, the result is 150.
        if (!InWorld(logic, p) || logic.IsPositionBlocked(p.x, p.y))
            break;
        last = p;
    }
    return last;
}

// Angle 0 gives (1, 0); the angle is in radians.
EGL::C2DVector Turned(float angle) {
    return EGL::C2DVector{1.0f, 0.0f}.Rotated(angle);
}

EGL::CNetEventEntityAndPos EntityAndPos(uint32_t command, uint32_t actor, float x, float y) {
    EGL::CNetEventEntityAndPos event(command);
    event.entityId = actor;
    event.x = x;
    event.y = y;
    return event;
}

}  // namespace

// The free position near the click is tested, not the click itself, so a click on blocked ground
// passes when there is room beside it.
bool CWalkCommandState::CheckTarget(const SCommandTarget& target, uint32_t actor) {
    GGL::IGLGUIInterface* logic = Logic();
    const uint32_t walker = ActorOf(actor);
    if (!logic || !logic->IsDorvain(walker))
        return false;
    const EGL::C2DVector free = logic->GetFreePositionNear(target.position, walker);
    return InWorld(*logic, free) && !logic->IsPositionBlocked(free.x, free.y);
}

// Index 0 gets the free position nearest the target, and the others line up from it in rows of
// three. Callers must have tested Logic() for null. The result may lie outside the world, so they
// also have to check it.
EGL::C2DVector CWalkCommandState::FormationPosition(const SCommandTarget& target, const SActorRecord& actor) const {
    GGL::IGLGUIInterface& logic = *Logic();
    const EGL::C2DVector start = logic.GetFreePositionNear(target.position, actor.entity);
    if (actor.index == 0 || !InWorld(logic, start))
        return start;
    const EGL::C2DVector d = target.hasOrientation ? Turned(target.orientation) : actor.direction;
    const EGL::C2DVector p = d.Rotated(HalfPi);
    const int32_t row = actor.index / 3;
    const int32_t column = actor.index % 3;
    // Column 0 stays in the middle, column 1 goes to +500 and column 2 to -500 along the
    // perpendicular. Index 5, for example, has row 1 and column 2, which gives across = -500 and
    // behind = 500.
    const float side = (column % 2 == 1) ? 1.0f : -1.0f;
    const float k = static_cast<float>((column + 1) / 2);
    const float across = side * k * SlotSpacing;
    const float behind = static_cast<float>(row) * SlotSpacing;
    const EGL::C2DVector slot{start.x + p.x * across - d.x * behind, start.y + p.y * across - d.y * behind};
    // Starts from a free spot near the clamped slot, then moves back towards the exact slot as far
    // as the ground allows. If no spot in the world is found, the line has no length and the slot
    // itself comes back.
    EGL::C2DVector from = logic.GetFreePositionNear(logic.ClampIntoWorld(slot, WorldMargin), actor.entity);
    if (!InWorld(logic, from))
        from = slot;
    return LastFreeOnLine(logic, from, slot);
}

// True tells Execute to stop after storing the waypoint; the marker shows the player that the
// click was taken.
bool CWalkCommandState::KeepsCollecting(const SCommandTarget& target) {
    if (!GetHandler()->IsShiftHeld())
        return false;
    Manager().GetViewServices().AcknowledgePosition(target.position.x, target.position.y);
    return true;
}

// The caller supplies the storage for the lone record, because the returned pointer may refer to
// it. A count of 1 makes that actor the last one too, so the waypoints get cleared.
SActorRecord* CWalkCommandState::RecordOrFirstActor(SActorRecord* record, SActorRecord& single) const {
    if (record)
        return record;
    single.entity = ActorOf(0u);
    single.firstActor = single.entity;
    single.count = 1;
    return &single;
}

bool CWalkCommandState::Execute(const SCommandTarget& target, SActorRecord* record) {
    GGL::IGLGUIInterface* logic = Logic();
    if (!logic)
        return false;
    m_waypoints.push_back(target);
    if (KeepsCollecting(target))
        return true;
    SActorRecord single;
    record = RecordOrFirstActor(record, single);
    IViewServices& view = Manager().GetViewServices();
    bool issued = false;
    const EGL::C2DVector position = FormationPosition(target, *record);
    if (InWorld(*logic, position)) {
        ExecuteAt(record->entity, position.x, position.y, target.hasOrientation ? target.orientation : NoOrientation);
        issued = true;
        if (record->index == 0) {
            view.AcknowledgePosition(position.x, position.y);
            EGL::C2DVector direction;
            if (target.hasOrientation) {
                direction = Turned(target.orientation);
            } else {
                EGL::C2DVector from;
                float orientation = 0.0f;
                if (EGL::IGLEGUIInterface* engine = Manager().GetEngineInterface())
                    engine->GetEntityPosition(record->entity, from.x, from.y, orientation);
                // Without a chosen facing, the formation looks from the first actor's position
                // towards the target.
                direction = (target.position - from).Normalized();
            }
            // A zero direction would put all the slots on the same spot, so the x axis replaces
            // it.
            record->direction = IsNoPosition(direction) ? EGL::C2DVector{1.0f, 0.0f} : direction;
        }
    }
    // With three actors, it is index 2 that clears the list.
    if (record->index >= record->count - 1)
        m_waypoints.clear();
    RequestSelection();
    return issued;
}

void CWalkCommandState::ExecuteAt(uint32_t actor, float x, float y, float orientation) {
    GGL::IGLGUIInterface* logic = Logic();
    if (!logic)
        return;
    if (logic->IsWorker(actor)) {
        // Workers go where their work is: the player hears so instead.
        EGL::CFeedbackEventSimple feedback(EGL::FeedbackEvents::Simple);
        feedback.playerId = Controlled();
        feedback.entityId = actor;
        feedback.value1 = 1;
        feedback.value2 = 0;
        // Handed straight to the local manager; no command is posted for a worker.
        Manager().OnGameEvent(feedback);
        return;
    }
    // The command takes a list of positions, and a plain walk fills in just one.
    EGL::CNetEventEntityAndPosArray event(GGL::Commands::Move);
    event.entityId = actor;
    event.positions.push_back({x, y});
    event.orientation = orientation;
    Post(event);
}

void CAttackMoveCommandState::ExecuteAt(uint32_t actor, float x, float y, float) {
    Post(EntityAndPos(GGL::Commands::AttackMove, actor, x, y));
}

void CPlaceBombCommandState::ExecuteAt(uint32_t actor, float x, float y, float) {
    Post(EntityAndPos(GGL::Commands::PlaceBomb, actor, x, y));
}

void CPlaceTorchState::ExecuteAt(uint32_t actor, float x, float y, float) {
    Post(EntityAndPos(GGL::Commands::PlaceTorch, actor, x, y));
}

bool CPatrolCommandState::Execute(const SCommandTarget& target, SActorRecord* record) {
    GGL::IGLGUIInterface* logic = Logic();
    if (!logic)
        return false;
    // Execute runs again for each actor with the same target. Without this test, three actors
    // would turn one click into three waypoints.
    if (m_waypoints.empty() || m_waypoints.back().position.x != target.position.x ||
        m_waypoints.back().position.y != target.position.y)
        m_waypoints.push_back(target);
    if (KeepsCollecting(target))
        return true;
    SActorRecord single;
    record = RecordOrFirstActor(record, single);
    IViewServices& view = Manager().GetViewServices();

    // Rebuilt for each actor, because every slot depends on the actor's index.
    m_path.clear();
    const size_t count = m_waypoints.size();
    for (size_t i = 0; i < count; ++i) {
        SCommandTarget waypoint = m_waypoints[i];
        const EGL::C2DVector& here = waypoint.position;
        float angle = 0.0f;
        // A single waypoint faces away from the actor's position, or keeps angle 0 if that
        // position cannot be had.
        if (count == 1) {
            EGL::C2DVector from;
            float orientation = 0.0f;
            EGL::IGLEGUIInterface* engine = Manager().GetEngineInterface();
            if (record->entity != 0 && engine && engine->GetEntityPosition(record->entity, from.x, from.y, orientation))
                angle = from.AngleTo(here);
        } else if (count == 2) {
            // With two waypoints, each faces away from the other one.
            angle = m_waypoints[1 - i].position.AngleTo(here);
        } else {
            // The route is treated as a closed loop: with four waypoints, index 0 has 3 as
            // previous and 1 as next. Adding count before subtracting 1 keeps the unsigned index
            // from wrapping below zero.
            const EGL::C2DVector& previous = m_waypoints[(i + count - 1) % count].position;
            const EGL::C2DVector& next = m_waypoints[(i + 1) % count].position;
            angle = previous.AngleTo(next);
        }
        // Makes FormationPosition use this angle instead of the record's direction, which the
        // patrol does not set. The waypoint is a copy, so the stored list stays unchanged for the
        // next actor.
        waypoint.hasOrientation = true;
        waypoint.orientation = angle;
        const EGL::C2DVector position = FormationPosition(waypoint, *record);
        // Points outside the world are dropped, so the path can be shorter than the waypoint list
        // or empty.
        if (InWorld(*logic, position))
            m_path.push_back(position);
    }
    bool issued = false;
    if (!m_path.empty()) {
        // The zeros are ignored: the patrol's ExecuteAt reads m_path, which must be filled before
        // this call.
        ExecuteAt(record->entity, 0.0f, 0.0f, NoOrientation);
        issued = true;
        if (record->index == 0)
            view.AcknowledgePosition(m_path.back().x, m_path.back().y);
    }
    // The waypoints have to last until the final actor, since each one derives its own path from
    // them.
    if (record->index >= record->count - 1)
        m_waypoints.clear();
    RequestSelection();
    return issued;
}

void CPatrolCommandState::ExecuteAt(uint32_t actor, float, float, float) {
    EGL::CNetEventEntityAndPosArray event(GGL::Commands::Patrol);
    event.entityId = actor;
    event.positions = m_path;
    event.orientation = NoOrientation;
    Post(event);
}

// Only the world's bounds count here; unlike for a walk, blocked ground is accepted.
bool CScoutBinocularsCommandState::CheckTarget(const SCommandTarget& target, uint32_t) {
    GGL::IGLGUIInterface* logic = Logic();
    return logic && InWorld(*logic, target.position);
}

// Uses the exact target, with no formation slot and no collecting of waypoints under Shift.
bool CScoutBinocularsCommandState::Execute(const SCommandTarget& target, SActorRecord* record) {
    ExecuteAt(ActorOf(record), target.position.x, target.position.y, 0.0f);
    RequestSelection();
    Manager().GetViewServices().AcknowledgePosition(target.position.x, target.position.y);
    return true;
}

void CScoutBinocularsCommandState::ExecuteAt(uint32_t actor, float x, float y, float) {
    Post(EntityAndPos(GGL::Commands::Binoculars, actor, x, y));
}

void CSendHawkCommandState::ExecuteAt(uint32_t actor, float x, float y, float) {
    Post(EntityAndPos(GGL::Commands::SendHawk, actor, x, y));
}

GGUI_REGISTER_STATE(GGUI::CWalkCommandState);
GGUI_REGISTER_STATE(GGUI::CAttackMoveCommandState);
GGUI_REGISTER_STATE(GGUI::CPlaceBombCommandState);
GGUI_REGISTER_STATE(GGUI::CPlaceTorchState);
GGUI_REGISTER_STATE(GGUI::CPatrolCommandState);
GGUI_REGISTER_STATE(GGUI::CScoutBinocularsCommandState);
GGUI_REGISTER_STATE(GGUI::CSendHawkCommandState);

}  // namespace GGUI
