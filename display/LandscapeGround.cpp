/*
 * Supplies display entities with ground and water heights, passed straight through from the
 * landscape, and with two colour factors for a node, each neutral until its source is available.
 */
#include "display/LandscapeGround.h"

#include "display/GlobalsBase.h"
#include "display/Landscape.h"
#include "display/LandscapeRegions.h"
#include "display/Light.h"
#include "logic/interfaces/TerrainDisplay.h"

namespace ED {

float CLandscapeGround::GetTerrainHeight(float x, float y) const {
    return m_landscape.GetTerrainHeight(x, y);
}

float CLandscapeGround::GetWaterHeight(float x, float y) const {
    return m_landscape.GetWaterHeight(x, y);
}

void CLandscapeGround::GetTintSources(int32_t cellX, int32_t cellY, float vertex[3], float light[3]) const {
    for (int i = 0; i < 3; ++i)
        vertex[i] = light[i] = 1.0f;
    if (m_terrain) {
        // Red, green and blue bytes of the colour word; 128 is neutral.
        const uint32_t color = m_terrain->GetVertexColors().GetColor(cellX, cellY);
        // Shifts of 16, 8 and 0 pick the bytes in turn: 0xFF8040 gives about 1.99, 1 and 0.5.
        for (int i = 0; i < 3; ++i)
            vertex[i] = static_cast<float>((color >> (16 - 8 * i)) & 0xFF) * (1.0f / 128.0f);
    }
    const CGlobalsBaseEx* globals = GetDisplayGlobals();
    if (m_regions && globals && globals->light) {
        // The regions answer an upward normal where they have no terrain part; the fourth lit
        // component is unused.
        const std::array<float, 4> lit = globals->light->GetLitColor(m_regions->GetNodeNormal(cellX, cellY));
        for (int i = 0; i < 3; ++i)
            light[i] = lit[i];
    }
}

}  // namespace ED
