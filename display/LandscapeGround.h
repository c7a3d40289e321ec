#pragma once

#include "display/Entity.h"

namespace EGL {
class ITerrainDisplay;
}

namespace ED {

class CLandscapeRegions;
class ILandscape;

// The ground display entities stand on: the landscape's terrain and water
// heights (world units), the map's vertex colours (1 for the neutral 128)
// and the display light's colour on the terrain's normal. Without colours
// or a light those stay neutral (1). Nothing is owned; all outlive it.
class CLandscapeGround final : public IEntityGround {
public:
    explicit CLandscapeGround(const ILandscape& landscape) : m_landscape(landscape) {}

    float GetTerrainHeight(float x, float y) const override;
    float GetWaterHeight(float x, float y) const override;
    void GetTintSources(int32_t cellX, int32_t cellY, float vertex[3], float light[3]) const override;
    // Either may be null; the terrain gives the vertex colours.
    void SetTintSources(const EGL::ITerrainDisplay* terrain, const CLandscapeRegions* regions) {
        m_terrain = terrain;
        m_regions = regions;
    }

private:
    const ILandscape& m_landscape;
    const EGL::ITerrainDisplay* m_terrain = nullptr;
    const CLandscapeRegions* m_regions = nullptr;
};

}  // namespace ED
