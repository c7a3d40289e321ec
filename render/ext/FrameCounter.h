#pragma once

#include <cstdint>

namespace ED {

// The display's frame number: 1024 at program start, one more per displayed
// frame. The display advances it; the vertex-buffer pools read it to tell
// which allocations were used lately.
extern uint32_t FrameCounter;

}  // namespace ED
