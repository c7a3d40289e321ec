#pragma once

#include "logic/interfaces/TerrainViews.h"

namespace EGL {

class CChangeRecord;

// What the display reads of the terrain: views of the node heights, the
// low-resolution cells, the vertex colours and the blocking grid, taken
// afresh for each pass (an absent grid gives an empty view), and the change
// records it takes and clears (null for an absent grid).
class ITerrainDisplay {
public:
    virtual ~ITerrainDisplay() = default;
    virtual STerrainHeightsView GetHeights() const = 0;
    virtual STerrainLowResView GetLowRes() const = 0;
    virtual SVertexColorsView GetVertexColors() const = 0;
    virtual SBlockingView GetBlocking() const = 0;
    virtual CChangeRecord* GetHeightChanges() = 0;
    virtual CChangeRecord* GetTerrainTypeChanges() = 0;
    virtual CChangeRecord* GetWaterLevelChanges() = 0;
    virtual CChangeRecord* GetWaterTypeChanges() = 0;
    virtual CChangeRecord* GetColorChanges() = 0;
};

}  // namespace EGL
