#pragma once

#include "logic/interfaces/BehaviorSlot.h"

#include <cstdint>

namespace GGL {

// The camouflage slot's record: the asking player in, the answers out.
struct SSlotArgsCamouflage {
    int32_t askingPlayer = 0;
    bool hiddenFromPlayer = false;
    bool askerIsOwner = false;
};

// The slot the display finds this record by.
using ICamouflageSlot = EGL::TSlot<SSlotArgsCamouflage, 983570077>;

}  // namespace GGL
