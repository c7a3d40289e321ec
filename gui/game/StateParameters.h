#pragma once

#include <cstdint>

namespace GGUI {

// The base of what a state is given when it becomes current.
struct SStateParameters {
    virtual ~SStateParameters() = default;
};

// What the building placement places: a building upgrade category (0: nothing).
struct SPlaceBuildingStateParameters : SStateParameters {
    uint32_t upgradeCategory = 0;
};

// What the cannon placement places: the cannon's entity type on a foundation's.
struct SPlaceCannonStateParameters : SStateParameters {
    uint32_t cannonType = 0;
    uint32_t foundationType = 0;
};

}  // namespace GGUI
