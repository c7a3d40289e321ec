#pragma once

#include "logic/interfaces/BehaviorSlot.h"

#include <cstdint>

namespace EGL {

// What the display draws of an entity's main animation.
struct SSlotArgsAnimation {
    uint32_t animationId = 0;
    uint32_t startTurn = 0;
    int32_t length = 0;  // turns
    bool playBackwards = false;
    float speedFactor = 1.0f;
};

// The slot the display finds this record by.
using IAnimationSlot = EGL::TSlot<SSlotArgsAnimation, 796165920>;

}  // namespace EGL
