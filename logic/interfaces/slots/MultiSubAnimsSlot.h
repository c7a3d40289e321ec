#pragma once

#include "logic/interfaces/BehaviorSlot.h"
#include "logic/interfaces/FixedListArray.h"

#include <cstdint>

namespace EGL {

// One animation that plays on top of the main one.
struct SSubAnimRecord {
    bool active = false;
    bool playBackwards = false;
    bool isLooped = false;
    uint32_t animation = 0;
    uint32_t startTurn = 0;
    uint32_t duration = 0;  // the turns it had run when it was stopped
    float speedModifier = 0.0f;
};

// What the display reads: the four sub-animations and the turn of the last change.
struct SSlotArgsMultiSubAnims {
    static constexpr uint32_t Count = 4;
    TFixedListArray<SSubAnimRecord, Count> animationSlot;
    uint32_t lastUpdateTurn = 0;
};

// The slot the display finds this record by.
using IMultiSubAnimsSlot = EGL::TSlot<SSlotArgsMultiSubAnims, 890673469>;

}  // namespace EGL
