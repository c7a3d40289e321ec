#pragma once

#include "logic/interfaces/BehaviorSlot.h"

#include <cstdint>

namespace GGL {

// What the display and the GUI read of a building each frame.
struct SSlotArgsBuilding {
    float constructionProgress = 0.0f;
    int32_t workersEmployed = 0;
    int32_t workplaces = 0;
    float healthFraction = 0.0f;
    uint8_t destroyed = 0;
    uint8_t beingWorkedOn = 0;
};

// The slot the display finds this record by.
using IBuildingSlot = EGL::TSlot<SSlotArgsBuilding, 119076711>;

}  // namespace GGL
