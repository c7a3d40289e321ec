#pragma once

#include "logic/interfaces/TerrainDisplay.h"

namespace EGL {

class CGLELandscape;
class CGLETerrainHiResDisplay;
class CGLETerrainLowResDisplay;
class CGrid;
class CTerrainVertexColors;

// Loose terrain grids; any may be null. None is owned.
struct STerrainGrids {
    CGLETerrainHiResDisplay* hiRes = nullptr;
    CGLETerrainLowResDisplay* lowRes = nullptr;
    CTerrainVertexColors* colors = nullptr;
    const CGrid* blocking = nullptr;
};

// The display's terrain adapter: over a landscape, whose grids it reads as
// they are at each call (the landscape may replace them), or over loose
// grids. What it reads outlives it.
class CTerrainDisplay final : public ITerrainDisplay {
public:
    explicit CTerrainDisplay(CGLELandscape& landscape) : m_landscape(&landscape) {}
    explicit CTerrainDisplay(const STerrainGrids& grids) : m_grids(grids) {}

    STerrainHeightsView GetHeights() const override;
    STerrainLowResView GetLowRes() const override;
    SVertexColorsView GetVertexColors() const override;
    SBlockingView GetBlocking() const override;
    CChangeRecord* GetHeightChanges() override;
    CChangeRecord* GetTerrainTypeChanges() override;
    CChangeRecord* GetWaterLevelChanges() override;
    CChangeRecord* GetWaterTypeChanges() override;
    CChangeRecord* GetColorChanges() override;

private:
    STerrainGrids Grids() const;

    CGLELandscape* m_landscape = nullptr;
    STerrainGrids m_grids;
};

}  // namespace EGL
