#pragma once

#include "core/Event.h"
#include "logic/interfaces/events/GameEventIds.h"

#include <cstdint>

namespace GGL {

// Sent to the script trigger system when the weather state is set; old and
// new state may be equal.
class CEventWeatherStateChanged : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x5ACF5113;

    CEventWeatherStateChanged(int32_t oldState, int32_t newState)
        : QN::CEvent(GameEvents::WeatherStateChanged), m_oldState(oldState), m_newState(newState) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }

    int32_t GetOldWeatherState() const { return m_oldState; }
    int32_t GetNewWeatherState() const { return m_newState; }

private:
    int32_t m_oldState;
    int32_t m_newState;
};

}  // namespace GGL
