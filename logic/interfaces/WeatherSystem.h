#pragma once

#include <cstdint>

namespace GGL {

// The graphics-set blend in progress as the display reads it: without one
// both sets are the current set and the turn and length 0.
struct SGfxSetTransition {
    int32_t oldSet = 0;
    int32_t newSet = 0;
    int32_t startTurn = 0;
    int32_t duration = 0;  // in turns
};

// What the rest of the game reads of the weather.
class IWeatherSystem {
public:
    virtual ~IWeatherSystem() = default;
    // 1 dry, 2 rain, 3 snow.
    virtual int32_t GetCurrentWeatherState() const = 0;
    // Fills the graphics-set blend in progress; changes nothing.
    virtual void GetGfxSetTransition(SGfxSetTransition& transition) const = 0;
};

}  // namespace GGL
