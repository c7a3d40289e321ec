#pragma once

#include "logic/interfaces/BehaviorSlot.h"

#include <cstdint>

namespace GGL {

// What the display's banner shows: the count and the limit of the first type.
struct SSlotArgsLimitedAttachment {
    int32_t count = 0;
    int32_t limit = 0;
};

// The slot the display finds this record by.
using ILimitedAttachmentSlot = EGL::TSlot<SSlotArgsLimitedAttachment, 331624813>;

}  // namespace GGL
