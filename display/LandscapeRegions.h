#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace EGL {
class CGLETerrainHiResDisplay;
}

namespace ED {

// A bounding sphere in world units.
struct CRegionSphere {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;
};

// The landscape cut into regions of 32 x 32 cells, at most 24 on an axis
// (768 cells): a larger map is shown up to 768 cells on that axis, with one
// log line, and nothing is kept for the cells beyond. Each region keeps a
// sphere tree over its node heights for the visibility test: the whole
// region, its four quarters of 16 cells and their sixteen blocks of 8 cells.
// The terrain grid is not owned and outlives this object.
class CLandscapeRegions {
public:
    static constexpr int32_t RegionCells = 32;
    static constexpr int32_t MaxRegions = 24;
    static constexpr int32_t SpheresPerRegion = 21;
    // Sphere indices: the region, then quarters and blocks, each group
    // ordered (x0, y0), (x1, y0), (x0, y1), (x1, y1); blocks quarter by quarter.
    static constexpr int32_t RegionSphere = 0;
    static constexpr int32_t FirstQuarterSphere = 1;
    static constexpr int32_t FirstBlockSphere = 5;

    explicit CLandscapeRegions(const EGL::CGLETerrainHiResDisplay& hiRes);

    int32_t GetRegionsAcross() const { return m_regionsAcross; }
    int32_t GetRegionsDown() const { return m_regionsDown; }
    // Region (rx, ry) must lie within the regions across and down.
    const CRegionSphere& GetSphere(int32_t rx, int32_t ry, int32_t index) const {
        return m_spheres[static_cast<size_t>(rx + ry * MaxRegions)][static_cast<size_t>(index)];
    }
    // Takes the region's node heights again (after they changed).
    void ComputeSphereTree(int32_t rx, int32_t ry);

private:
    using CSphereTree = std::array<CRegionSphere, SpheresPerRegion>;

    const EGL::CGLETerrainHiResDisplay& m_hiRes;
    int32_t m_regionsAcross;
    int32_t m_regionsDown;
    std::vector<CSphereTree> m_spheres;
};

}  // namespace ED
