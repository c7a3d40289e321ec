#include "display/LandscapeRegions.h"

#include "core/Log.h"
#include "logic/engine/TerrainHiRes.h"

#include <algorithm>
#include <cmath>

namespace ED {

namespace {

constexpr float CellSize = 100.0f;
constexpr int32_t BlockCells = 8;
constexpr int32_t QuarterCells = 16;

struct CHeightRange {
    float low;
    float high;
};

// Whole regions of the map, bounded by the tables.
int32_t RegionCount(uint32_t nodes) {
    const int32_t cells = std::max(static_cast<int32_t>(nodes) - 1, 0);
    return std::min(cells / CLandscapeRegions::RegionCells, CLandscapeRegions::MaxRegions);
}

// The lowest and highest of the (cells + 1)^2 nodes of the square at cell (cx, cy).
CHeightRange NodeRange(const EGL::CGLETerrainHiResDisplay& hiRes, int32_t cx, int32_t cy, int32_t cells) {
    uint16_t low = 0xFFFF;
    uint16_t high = 0;
    for (int32_t y = cy; y <= cy + cells; ++y) {
        for (int32_t x = cx; x <= cx + cells; ++x) {
            const uint16_t height = hiRes.GetHeight(x, y);
            low = std::min(low, height);
            high = std::max(high, height);
        }
    }
    return {static_cast<float>(low), static_cast<float>(high)};
}

CHeightRange Combine(const CHeightRange& a, const CHeightRange& b) {
    return {std::min(a.low, b.low), std::max(a.high, b.high)};
}

CRegionSphere SquareSphere(int32_t cx, int32_t cy, int32_t cells, const CHeightRange& range) {
    const float half = static_cast<float>(cells) * 50.0f;
    const float halfHeight = (range.high - range.low) / 2.0f;
    return {static_cast<float>(cx) * CellSize + half, static_cast<float>(cy) * CellSize + half,
            (range.low + range.high) / 2.0f, std::sqrt(2.0f * half * half + halfHeight * halfHeight)};
}

// Offsets of the four sub-squares of a square of side 2s, in sphere order.
constexpr int32_t SubX[4] = {0, 1, 0, 1};
constexpr int32_t SubY[4] = {0, 0, 1, 1};

}  // namespace

CLandscapeRegions::CLandscapeRegions(const EGL::CGLETerrainHiResDisplay& hiRes)
    : m_hiRes(hiRes),
      m_regionsAcross(RegionCount(hiRes.GetSizeX())),
      m_regionsDown(RegionCount(hiRes.GetSizeY())),
      m_spheres(static_cast<size_t>(MaxRegions * MaxRegions)) {
    const int32_t cellsAcross = static_cast<int32_t>(hiRes.GetSizeX()) - 1;
    const int32_t cellsDown = static_cast<int32_t>(hiRes.GetSizeY()) - 1;
    constexpr int32_t MaxCells = MaxRegions * RegionCells;
    if (cellsAcross > MaxCells || cellsDown > MaxCells) {
        QN::Log("The map has %d x %d cells; the display shows it up to %d x %d.\n", cellsAcross, cellsDown,
                MaxCells, MaxCells);
    }
    for (int32_t ry = 0; ry < m_regionsDown; ++ry) {
        for (int32_t rx = 0; rx < m_regionsAcross; ++rx)
            ComputeSphereTree(rx, ry);
    }
}

void CLandscapeRegions::ComputeSphereTree(int32_t rx, int32_t ry) {
    CSphereTree& tree = m_spheres[static_cast<size_t>(rx + ry * MaxRegions)];
    const int32_t x0 = rx * RegionCells;
    const int32_t y0 = ry * RegionCells;
    CHeightRange region{0xFFFF, 0};
    for (int32_t q = 0; q < 4; ++q) {
        const int32_t qx = x0 + SubX[q] * QuarterCells;
        const int32_t qy = y0 + SubY[q] * QuarterCells;
        CHeightRange quarter{0xFFFF, 0};
        for (int32_t b = 0; b < 4; ++b) {
            const int32_t bx = qx + SubX[b] * BlockCells;
            const int32_t by = qy + SubY[b] * BlockCells;
            const CHeightRange block = NodeRange(m_hiRes, bx, by, BlockCells);
            tree[static_cast<size_t>(FirstBlockSphere + 4 * q + b)] = SquareSphere(bx, by, BlockCells, block);
            quarter = Combine(quarter, block);
        }
        tree[static_cast<size_t>(FirstQuarterSphere + q)] = SquareSphere(qx, qy, QuarterCells, quarter);
        region = Combine(region, quarter);
    }
    tree[RegionSphere] = SquareSphere(x0, y0, RegionCells, region);
}

}  // namespace ED
