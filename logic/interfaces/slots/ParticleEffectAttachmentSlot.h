#pragma once

#include "logic/interfaces/BehaviorSlot.h"
#include "logic/interfaces/FixedListArray.h"

#include <cstdint>

namespace EGL {

// A particle effect the display shows on the entity from its start turn for its duration.
struct SAttachedParticleEffect {
    uint32_t startTurn = 0;
    uint32_t effectType = 0;
    int32_t duration = 0;  // turns
};

struct SSlotArgsParticleEffectAttachment {
    static constexpr uint32_t Count = 3;
    TFixedListArray<SAttachedParticleEffect, Count> attachedEffect;
};

// The slot the display finds this record by.
using IParticleEffectAttachmentSlot = EGL::TSlot<SSlotArgsParticleEffectAttachment, 3491395847u>;

}  // namespace EGL
