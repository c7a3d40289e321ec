#pragma once

#include "logic/interfaces/BehaviorSlot.h"

#include <cstdint>

namespace EGL {

// The record the display interpolates from: the entity's position and
// orientation when its movement started in the current turn.
struct SSlotArgsMovingEntity {
    float x = 0.0f;
    float y = 0.0f;
    float orientation = 0.0f;
};

// The slot the display finds this record by.
using IMovingEntitySlot = EGL::TSlot<SSlotArgsMovingEntity, 1383452519>;

}  // namespace EGL
