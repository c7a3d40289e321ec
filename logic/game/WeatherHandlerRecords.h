#pragma once

#include <cstdint>
#include <map>

namespace QN {
struct CFieldInfo;
struct CFieldListHandler;
}

// The records of the weather handler, saved in "WeatherHandler.bin" through
// the field tables below (members in saved order). Turns are logic turns.
namespace GGL {

// Weather states.
inline constexpr int32_t WeatherStateDry = 1;
inline constexpr int32_t WeatherStateRain = 2;
inline constexpr int32_t WeatherStateSnow = 3;

// An element's unique id, saved as {"UniqueID"}; 0 names no element.
struct SWeatherID {
    uint32_t id = 0;
};

// A graphics set and the turns its blend takes: {"State", "Duration"}. State 0: none.
struct SWeatherTransitionData {
    int32_t state = 0;
    uint32_t duration = 0;
};

// One weather element of the cycle or a one-off.
struct SWeatherElement {
    // Within the cycle for a periodic element, an absolute handler turn for a one-off.
    int32_t startTime = 0;
    uint32_t duration = 0;
    int32_t weatherState = WeatherStateDry;
    // 0 for periodic elements; one-offs get 1, 2, 3, ... in the order they are added.
    int32_t priority = 0;
    bool isPeriodic = false;
    SWeatherID id;
    // Turns between the start of the change to this element and the switch of the state.
    uint32_t transitionForeRun = 0;
    SWeatherTransitionData transitionData;
};

// The blend of the graphics set: {"PrevState", "StartTurn", "TargetTransition"}.
struct SWeatherTransition {
    int32_t prevState = 0;
    int32_t startTurn = 0;
    SWeatherTransitionData targetTransition;
};

// "TransitionMangager" (spelled so in saves).
struct SWeatherTransitionManager {
    int32_t currentState = 0;
    SWeatherTransition transition;
};

// The change in progress ("WeatherInChange").
struct SWeatherChange {
    enum : int32_t { NeverChanged = 0, InProgress = 1, Finished = 2 };

    SWeatherTransitionManager transitionManager;
    int32_t oldState = 0;
    int32_t targetState = 0;
    // The turn from which targetState holds.
    int32_t switchTimeStamp = 0;
    SWeatherID targetId{1};
    int32_t state = NeverChanged;
};

// The elements by id, ascending. Saved as the list "Element" of {"ID",
// "WeatherElement"}; each element read goes into the map under its key.
class CWeatherElementList {
public:
    using Map = std::map<uint32_t, SWeatherElement>;

    Map& Elements() { return m_elements; }
    const Map& Elements() const { return m_elements; }

    // One saved entry; reading fills `pending`, then inserts it.
    struct SEntry {
        SWeatherID id;
        SWeatherElement element;
    };
    SEntry pending;

private:
    Map m_elements;
};

// "WeatherElements": the element list and the length of one periodic cycle in turns.
struct SWeatherElements {
    CWeatherElementList element;
    uint32_t periodDuration = 0;
};

const QN::CFieldInfo* GetWeatherElementFieldTable();
const QN::CFieldInfo* GetWeatherChangeFieldTable();
const QN::CFieldInfo* GetWeatherElementsFieldTable();

}  // namespace GGL
