/*
 * Looks up change counters in the current world's region array, answering 0 without one.
 */
#include "logic/engine/RegionInfo.h"

#include "logic/engine/RegionLists.h"

namespace EGL {

uint32_t CRegionInfo::GetRegionChangeCounter(int32_t x, int32_t y) {
    const CRegionArray* regions = GetRegionArray();
    // Integer division truncates towards zero, so slightly negative cells would otherwise read the
    // first region.
    if (!regions || x < 0 || y < 0)
        return 0;
    const CRegion* region = regions->GetRegion(x / CRegionArray::RegionCells, y / CRegionArray::RegionCells);
    return region ? region->GetOrnamentalItemsUpdateCounter() : 0;
}

uint32_t CRegionInfo::GetChangeCounter() {
    const CRegionArray* regions = GetRegionArray();
    return regions ? regions->GetChangeCounter() : 0;
}

}  // namespace EGL
