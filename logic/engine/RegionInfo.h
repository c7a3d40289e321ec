#pragma once

#include "logic/interfaces/RegionInfo.h"

namespace EGL {

// The world's region adapter over its region lists, which keep both counters.
class CRegionInfo final : public IRegionInfo {
public:
    uint32_t GetRegionChangeCounter(int32_t x, int32_t y) override;
    uint32_t GetChangeCounter() override;
};

}  // namespace EGL
