#pragma once

#include "logic/interfaces/BehaviorSlot.h"

#include <cstdint>

namespace EGL {

// Which of the entity model's four texture animations run.
struct SSlotArgsUVAnims {
    static constexpr int32_t Count = 4;
    bool active[Count] = {};
};

// The slot the display finds this record by.
using IUVAnimsSlot = EGL::TSlot<SSlotArgsUVAnims, 429242765>;

}  // namespace EGL
