#pragma once

#include "logic/game/WeatherHandlerRecords.h"
#include "logic/interfaces/WeatherSystem.h"

#include <cstdint>

namespace QN {
struct CFieldInfo;
}

namespace GGL {

// The game logic's one weather object. The map script fills it with a
// periodic cycle of elements and one-off elements that interrupt the cycle;
// Tick advances it once per logic turn (nothing runs until the first element
// exists) and switches the weather state with a lead time ("fore-run") and a
// blend of the graphics set. Setting a state changes the engine's global
// move-speed factor and the water blocking, tells the script triggers
// (0x1C006) and posts 0x13016 globally; without an engine logic only the
// state changes. Turns are the handler's own counter ("WeatherPeriodTurn").
// A handler whose elements are all one-offs has no cycle: its turns are
// taken as they are and only one-off elements bring changes. Nothing throws.
class CWeatherHandler final : public IWeatherSystem {
public:
    CWeatherHandler() = default;
    CWeatherHandler(const CWeatherHandler&) = delete;
    CWeatherHandler& operator=(const CWeatherHandler&) = delete;

    int32_t GetCurrentWeatherState() const override { return m_currentWeatherState; }

    // Adds an element; the first one takes effect at once.
    void AddElement(int32_t state, uint32_t duration, bool periodic, uint32_t foreRun, int32_t graphicsSet,
                    uint32_t blendDuration);
    // Puts the handler at `turn` of the cycle (taken modulo the cycle; negative
    // turns are ignored) and the element active there in force at once; a
    // change in progress is left as it is.
    void SetPeriodTurn(int32_t turn);
    // Turns until the element in force (or the one a change leads to) ends; -1 when no change is due.
    int32_t GetTurnsToNextChange() const;
    // The state after the next change; the current state when none is due.
    int32_t GetNextWeatherState() const;
    bool IsChangeActive() const { return m_weatherInChange.state == SWeatherChange::InProgress; }
    // Whether the graphics-set blend still has a target.
    bool IsBlendPending() const { return m_weatherInChange.transitionManager.transition.targetTransition.state != 0; }
    void Tick();
    void SetWeatherState(int32_t state);
    // The element that wins at `turn`: the active one of highest priority, the
    // first in id order among equals; with none active the element with id 1.
    // Null when that element does not exist (the element in force then stays).
    const SWeatherElement* GetElementAtTurn(int64_t turn) const;

    uint32_t GetCurrentElementID() const { return m_currentWeatherElementId.id; }
    int32_t GetPeriodTurn() const { return m_weatherPeriodTurn; }
    uint32_t GetPeriodDuration() const { return m_weatherElements.periodDuration; }
    const CWeatherElementList::Map& GetElements() const { return m_weatherElements.element.Elements(); }
    const SWeatherChange& GetChange() const { return m_weatherInChange; }
    // Fills the graphics-set blend in progress from the change record; changes nothing.
    void GetGfxSetTransition(SGfxSetTransition& transition) const override;

    // "CurrentWeatherState" to "WeatherInChange", in saved order.
    static const QN::CFieldInfo* GetFieldTable();

private:
    const SWeatherElement* FindElement(uint32_t id) const;
    bool IsActive(const SWeatherElement& element, int64_t turn) const;
    void StartChange(int32_t turn, int32_t fromState, int32_t fromGraphicsSet, const SWeatherElement& target);
    void AdvanceChange(int32_t turn);
    // Puts an element in force without a change: state, current id and graphics set.
    void PutInForce(const SWeatherElement& element);
    uint32_t TakeElementID();
    int32_t TurnsToPeriodicEnd(const SWeatherElement& element) const;

    int32_t m_currentWeatherState = WeatherStateDry;
    SWeatherID m_currentWeatherElementId;
    int32_t m_nonPeriodicPriority = 1;
    SWeatherID m_elementUniqueId{1};
    int32_t m_weatherPeriodTurn = 0;
    SWeatherElements m_weatherElements;
    SWeatherChange m_weatherInChange;
};

}  // namespace GGL
