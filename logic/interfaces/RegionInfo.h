#pragma once

#include <cstdint>

namespace EGL {

// Tells the display where ornamental entities changed: one counter per
// region and one for the whole map, raised together, so that a frame tests
// one number and only then looks at regions.
class IRegionInfo {
public:
    virtual ~IRegionInfo() = default;
    // The counter of the region holding cell (x, y); 0 off the regions.
    virtual uint32_t GetRegionChangeCounter(int32_t x, int32_t y) = 0;
    virtual uint32_t GetChangeCounter() = 0;
};

}  // namespace EGL
