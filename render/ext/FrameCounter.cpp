#include "render/ext/FrameCounter.h"

namespace ED {

uint32_t FrameCounter = 1024;

}  // namespace ED
