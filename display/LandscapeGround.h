#pragma once

#include "display/Entity.h"

namespace ED {

class ILandscape;

// The ground display entities stand on: the landscape's terrain and water
// heights (world units). The terrain's vertex colours and the light on it
// stay neutral here. The landscape is not owned and outlives it.
class CLandscapeGround final : public IEntityGround {
public:
    explicit CLandscapeGround(const ILandscape& landscape) : m_landscape(landscape) {}

    float GetTerrainHeight(float x, float y) const override;
    float GetWaterHeight(float x, float y) const override;
    void GetTintSources(int32_t cellX, int32_t cellY, float vertex[3], float light[3]) const override;

private:
    const ILandscape& m_landscape;
};

}  // namespace ED
