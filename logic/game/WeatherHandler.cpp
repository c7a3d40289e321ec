/*
 * Runs the weather as a set of timed elements, one of them in force. Tick moves the turn counter
 * on and compares the element that wins there with the one in force; when they differ it records a
 * change, which later ticks carry through until the new element takes over. State switches pass
 * through SetWeatherState, which hands them to the engine, the triggers and the global poster. The
 * query functions look ahead by the same winner rule without altering anything.
 */
#include "logic/game/WeatherHandler.h"

#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/WeatherEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <algorithm>
#include <limits>

namespace GGL {

namespace {

// Counters wrap instead of overflowing (a loaded file may hold any value).
int32_t WrapAdd(int32_t value, uint32_t add) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) + add);
}

// Spans are computed in 64 bits; one beyond the 32-bit range stays at its limit instead of
// wrapping to a negative number, which GetNextWeatherState would take for no change due.
int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The first turn after the element: StartTime + Duration + TransitionForeRun.
int64_t EndOf(const SWeatherElement& element) {
    return int64_t{element.startTime} + element.duration + element.transitionForeRun;
}

// Turns are floored into cycles, so a negative turn lands inside the cycle too.
int64_t FloorDiv(int64_t value, int64_t divisor) {
    const int64_t quotient = value / divisor;
    // C++ division truncates toward zero: -1 / 320 gives 0 with a remainder, so 1 is taken off and
    // turn -1 lands at 319. This holds only for a positive divisor.
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

float MoveSpeedFactor(int32_t state) {
    const CLogicProperties* rules = GetLogicProperties();
    if (!rules)
        return 1.0f;
    if (state == WeatherStateRain)
        return rules->weatherMoveSpeedRainFactor;
    if (state == WeatherStateSnow)
        return rules->weatherMoveSpeedSnowFactor;
    return 1.0f;
}

}  // namespace

const SWeatherElement* CWeatherHandler::FindElement(uint32_t id) const {
    const auto& elements = GetElements();
    const auto found = elements.find(id);
    return found == elements.end() ? nullptr : &found->second;
}

bool CWeatherHandler::IsActive(const SWeatherElement& element, int64_t turn) const {
    const int64_t period = m_weatherElements.periodDuration;
    // Without a cycle (no periodic element with a length) turns are taken as they are.
    const int64_t at = element.isPeriodic && period != 0 ? turn - FloorDiv(turn, period) * period : turn;
    // The end is exclusive, so an element ending at 110 and one starting there are not both
    // active: in a cycle of 320, turn 430 becomes 110 and belongs to the second.
    return element.startTime <= at && at < EndOf(element);
}

const SWeatherElement* CWeatherHandler::GetElementAtTurn(int64_t turn) const {
    uint32_t winner = 1;
    // AddElement gives periodic elements priority 0 and one-offs a counter that starts at 1, so
    // until that counter wraps an active one-off beats the cycle and a later one beats an earlier
    // one.
    int32_t winnerPriority = -1;
    for (const auto& [id, element] : GetElements()) {
        if (element.priority > winnerPriority && IsActive(element, turn)) {
            winner = id;
            winnerPriority = element.priority;
        }
    }
    return FindElement(winner);
}

void CWeatherHandler::SetWeatherState(int32_t state) {
    // Built before the member is overwritten, because the event carries the old state.
    const CEventWeatherStateChanged changed(m_currentWeatherState, state);
    m_currentWeatherState = state;
    if (EGL::CGLEGameLogic* world = GetEngineLogic()) {
        world->GetGameTime().globalMoveSpeedModifier = MoveSpeedFactor(state);
        if (EGL::CGLELandscape* landscape = world->GetLandscape())
            landscape->SetWaterBlocks(state != WeatherStateSnow);
        if (QN::IPostEvent* triggers = world->GetTriggerSystem())
            triggers->PostEvent(changed);
    }
    EGL::CGlobalEventPoster::GetInstance().Post(EGL::CEventValueInt(FeedbackEvents::WeatherChanged, state));
}

void CWeatherHandler::PutInForce(const SWeatherElement& element) {
    if (element.weatherState != m_currentWeatherState)
        SetWeatherState(element.weatherState);
    m_currentWeatherElementId = element.id;
    m_weatherInChange.transitionManager.currentState = element.transitionData.state;
}

uint32_t CWeatherHandler::TakeElementID() {
    // Id 0 names no element: after 0xFFFFFFFF comes 1.
    const uint32_t id = m_elementUniqueId.id != 0 ? m_elementUniqueId.id : 1;
    m_elementUniqueId.id = id == 0xFFFFFFFFu ? 1 : id + 1;
    return id;
}

void CWeatherHandler::AddElement(int32_t state, uint32_t duration, bool periodic, uint32_t foreRun,
                                 int32_t graphicsSet, uint32_t blendDuration) {
    SWeatherElement element;
    element.duration = duration;
    element.weatherState = state;
    element.isPeriodic = periodic;
    element.transitionForeRun = foreRun;
    element.transitionData = {graphicsSet, blendDuration};
    if (periodic) {
        // Periodic elements are appended to the cycle: with 100 + 10 and then 200 + 10 turns, the
        // starts are 0 and 110 and the cycle ends up at 320.
        element.startTime = static_cast<int32_t>(m_weatherElements.periodDuration);
        element.priority = 0;
    } else {
        // Tick raises the counter before it looks for a winner, so the next turn is the earliest
        // at which a one-off can be found.
        element.startTime = WrapAdd(m_weatherPeriodTurn, 1);
        element.priority = m_nonPeriodicPriority;
        m_nonPeriodicPriority = WrapAdd(m_nonPeriodicPriority, 1);
    }
    element.id.id = TakeElementID();
    CWeatherElementList::Map& elements = m_weatherElements.element.Elements();
    if (elements.empty())
        PutInForce(element);
    // Grown only after the start was read from it, and by the same sum EndOf uses, so the next
    // periodic element begins exactly where this one ends.
    if (periodic)
        m_weatherElements.periodDuration += foreRun + duration;
    elements[element.id.id] = element;
}

void CWeatherHandler::SetPeriodTurn(int32_t turn) {
    if (turn < 0)
        return;
    const uint32_t period = m_weatherElements.periodDuration;
    if (period != 0)
        turn = static_cast<int32_t>(static_cast<uint32_t>(turn) % period);
    m_weatherPeriodTurn = turn;
    const SWeatherElement* element = GetElementAtTurn(turn);
    if (element && element->id.id != m_currentWeatherElementId.id)
        PutInForce(*element);
}

void CWeatherHandler::GetGfxSetTransition(SGfxSetTransition& out) const {
    const SWeatherTransitionManager& blend = m_weatherInChange.transitionManager;
    const SWeatherTransitionData& target = blend.transition.targetTransition;
    if (target.state == 0) {
        out = {blend.currentState, blend.currentState, 0, 0};
        return;
    }
    out = {blend.transition.prevState, target.state, blend.transition.startTurn,
           static_cast<int32_t>(target.duration)};
}

void CWeatherHandler::StartChange(int32_t turn, int32_t fromState, int32_t fromGraphicsSet,
                                  const SWeatherElement& target) {
    SWeatherChange& change = m_weatherInChange;
    change.targetState = target.weatherState;
    change.targetId = target.id;
    change.oldState = fromState;
    if (fromGraphicsSet != target.transitionData.state) {
        SWeatherTransitionManager& blend = change.transitionManager;
        if (target.transitionData.duration != 0) {
            blend.transition.prevState = blend.currentState;
            blend.transition.startTurn = turn;
            blend.transition.targetTransition = target.transitionData;
        } else {
            blend.currentState = target.transitionData.state;
        }
        change.switchTimeStamp = WrapAdd(turn, target.transitionForeRun);
    }
    change.state = SWeatherChange::InProgress;
}

void CWeatherHandler::AdvanceChange(int32_t turn) {
    SWeatherChange& change = m_weatherInChange;
    SWeatherTransitionManager& blend = change.transitionManager;
    SWeatherTransitionData& target = blend.transition.targetTransition;
    // The unsigned difference stays right when the turn counter wraps. A blend begun at turn 500
    // with duration 30 still runs at 530 and ends at 531; clearing the target then marks it as
    // done.
    if (target.state != 0 &&
        static_cast<uint32_t>(turn) - static_cast<uint32_t>(blend.transition.startTurn) > target.duration) {
        blend.currentState = target.state;
        target = {};
    }
    if (target.state == 0)
        change.state = SWeatherChange::Finished;
    const int32_t due = change.switchTimeStamp > turn ? change.oldState : change.targetState;
    if (due != m_currentWeatherState)
        SetWeatherState(due);
    if (change.state != SWeatherChange::Finished)
        return;
    // A one-off that has been replaced is removed for good, while periodic elements stay for the
    // next cycle. This must come before the id is overwritten below.
    if (m_currentWeatherElementId.id != 0) {
        CWeatherElementList::Map& elements = m_weatherElements.element.Elements();
        const auto current = elements.find(m_currentWeatherElementId.id);
        if (current != elements.end() && !current->second.isPeriodic)
            elements.erase(current);
    }
    m_currentWeatherElementId = change.targetId;
}

void CWeatherHandler::Tick() {
    if (GetElements().empty())
        return;
    m_weatherPeriodTurn = WrapAdd(m_weatherPeriodTurn, 1);
    const int32_t turn = m_weatherPeriodTurn;
    // A running change blocks the search for a winner, so an element that becomes active meanwhile
    // waits until a tick after the change has finished.
    if (m_weatherInChange.state == SWeatherChange::InProgress) {
        AdvanceChange(turn);
        return;
    }
    const SWeatherElement* next = GetElementAtTurn(turn);
    if (!next || next->id.id == m_currentWeatherElementId.id)
        return;
    // The element in force may no longer exist, or its id may be 0; the handler's own state and
    // graphics set then serve as the starting point.
    if (const SWeatherElement* current = FindElement(m_currentWeatherElementId.id))
        StartChange(turn, current->weatherState, current->transitionData.state, *next);
    else
        StartChange(turn, m_currentWeatherState, m_weatherInChange.transitionManager.currentState, *next);
}

int32_t CWeatherHandler::TurnsToPeriodicEnd(const SWeatherElement& element) const {
    const int64_t period = m_weatherElements.periodDuration;
    // Without a cycle a periodic element never becomes active, so it brings no change.
    if (period == 0)
        return -1;
    const int64_t turn = m_weatherPeriodTurn;
    // End of the element within the present cycle. With period 320 and end 110, turn 400 gives
    // 430, so 30 turns; at turn 450 that is past, so the next cycle's 750 counts, 300 turns.
    int64_t end = FloorDiv(turn, period) * period + EndOf(element);
    if (end < turn)
        end += period;
    return ClampToInt32(end - turn);
}

int32_t CWeatherHandler::GetTurnsToNextChange() const {
    const bool changing = IsChangeActive();
    if (m_currentWeatherElementId.id == 0 && !changing)
        return -1;
    const SWeatherElement* element =
        FindElement(changing ? m_weatherInChange.targetId.id : m_currentWeatherElementId.id);
    if (!element)
        return -1;
    if (element->isPeriodic)
        return TurnsToPeriodicEnd(*element);
    const int64_t end = EndOf(*element);
    const SWeatherElement* next = GetElementAtTurn(end);
    if (!next)
        return -1;  // the element in force stays
    const SWeatherTransitionData& blend = next->transitionData;
    // The end of a one-off is reported only when its successor blends to another graphics set;
    // otherwise the count runs on to the successor's own end.
    if (element->transitionData.state != blend.state && blend.duration != 0 && blend.state != 0)
        return ClampToInt32(end - m_weatherPeriodTurn);
    if (next->isPeriodic)
        return TurnsToPeriodicEnd(*next);
    return ClampToInt32(EndOf(*next) - m_weatherPeriodTurn);
}

int32_t CWeatherHandler::GetNextWeatherState() const {
    const int32_t turns = GetTurnsToNextChange();
    if (turns < 0)
        return m_currentWeatherState;
    // An element's end is the first turn after it, so a lookup at exactly that turn finds what
    // wins next; the 64-bit sum cannot overflow.
    const SWeatherElement* element = GetElementAtTurn(int64_t{m_weatherPeriodTurn} + turns);
    return element ? element->weatherState : m_currentWeatherState;
}

}  // namespace GGL
