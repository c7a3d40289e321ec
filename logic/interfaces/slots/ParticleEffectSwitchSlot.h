#pragma once

#include "logic/interfaces/BehaviorSlot.h"

#include <cstdint>

namespace EGL {

// Bit i set: the entity model's particle effect number i is on.
struct SSlotArgsParticleEffectSwitch {
    uint32_t onOffBits = 0;
};

// The slot the display finds this record by.
using IParticleEffectSwitchSlot = EGL::TSlot<SSlotArgsParticleEffectSwitch, 591789671>;

}  // namespace EGL
