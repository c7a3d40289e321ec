#pragma once

#include "logic/interfaces/BehaviorSlot.h"

#include <cstdint>

namespace EGL {

// The flight the display reads; it computes the height along it itself:
// startHeight + verticalSpeed * t - gravity * t * t after t seconds.
struct SSlotArgsFlyingEffect {
    uint32_t startTurn = 0;
    float startX = 0.0f;
    float startY = 0.0f;
    float targetX = 0.0f;
    float targetY = 0.0f;
    float gravity = 0.0f;
    float verticalSpeed = 0.0f;
    float startHeight = 0.0f;
    float speed = 0.0f;
    float orientation = 0.0f;
};

// The slot the display finds this record by.
using IFlyingEffectSlot = EGL::TSlot<SSlotArgsFlyingEffect, 0x73E0A14D>;

}  // namespace EGL
