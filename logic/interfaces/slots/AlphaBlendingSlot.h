#pragma once

#include "logic/interfaces/BehaviorSlot.h"

#include <cstdint>

namespace GGL {

// What the display reads to fade an entity: opacities on the 0..254 scale,
// the fade's length and its start in seconds of game time.
struct SSlotArgsAlphaBlending {
    int32_t startAlpha = 0;
    int32_t targetAlpha = 0;
    float blendingTime = 0.0f;
    float startTimeStamp = 0.0f;
};

// The slot the display finds this record by.
using IAlphaBlendingSlot = EGL::TSlot<SSlotArgsAlphaBlending, 765384995>;

}  // namespace GGL
