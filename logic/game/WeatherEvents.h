#pragma once

#include "core/Event.h"

#include <cstdint>

namespace GGL {

// Script event "LOGIC_EVENT_WEATHER_STATE_CHANGED".
inline constexpr uint32_t EventWeatherStateChanged = 0x1C006;
// "FEEDBACK_EVENT_WEATHER_CHANGED": an EGL::CEventValueInt with the new state, for the GUI and the display.
inline constexpr uint32_t FeedbackWeatherChanged = 0x13016;

// Sent to the script trigger system when the weather state is set; old and
// new state may be equal.
class CEventWeatherStateChanged : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x5ACF5113;

    CEventWeatherStateChanged(int32_t oldState, int32_t newState)
        : QN::CEvent(EventWeatherStateChanged), m_oldState(oldState), m_newState(newState) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }

    int32_t GetOldWeatherState() const { return m_oldState; }
    int32_t GetNewWeatherState() const { return m_newState; }

private:
    int32_t m_oldState;
    int32_t m_newState;
};

}  // namespace GGL
