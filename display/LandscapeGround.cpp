#include "display/LandscapeGround.h"

#include "display/Landscape.h"

namespace ED {

float CLandscapeGround::GetTerrainHeight(float x, float y) const {
    return m_landscape.GetTerrainHeight(x, y);
}

float CLandscapeGround::GetWaterHeight(float x, float y) const {
    return m_landscape.GetWaterHeight(x, y);
}

void CLandscapeGround::GetTintSources(int32_t, int32_t, float vertex[3], float light[3]) const {
    for (int i = 0; i < 3; ++i) {
        vertex[i] = 1.0f;
        light[i] = 1.0f;
    }
}

}  // namespace ED
