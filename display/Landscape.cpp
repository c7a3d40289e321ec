/*
 * Answers ground, water and combined heights at world positions from the engine's terrain grids,
 * and finds where a camera ray first drops through the chosen surface. Each height query clamps
 * its position to the world, turns it into grid indices and reads the view's current data. The
 * picking walk samples through those same queries, one point per step. The world's size is taken
 * once, at construction, and bounds both the clamping and the pick.
 */
#include "display/Landscape.h"

#include "logic/interfaces/TerrainDisplay.h"
#include "render/core/RwCamera.h"
#include "render/world/RwCameraRays.h"

#include <algorithm>
#include <cmath>

namespace ED {

namespace {

constexpr float CellSize = 100.0f;
constexpr float LowResNodeSize = 400.0f;
// Blocking bit of the cells whose water height comes from the second layer.
constexpr uint8_t SecondLayerBit = 2;
// Rays are cut below this height before they are walked.
constexpr float PickFloor = -100.0f;

// Into [0, limit]; a negative or unordered value becomes 0.
float ClampAxis(float value, float limit) {
    // The negated test also catches NaN, which a plain `value <= 0` would let through to the
    // integer casts.
    if (!(value > 0.0f))
        return 0.0f;
    return std::min(value, limit);
}

}  // namespace

// A grid of n nodes bounds n - 1 cells: 257 nodes give 256 cells and a world 25600 units wide. An
// empty grid gives a world of size 0 rather than a negative one.
CLandscape::CLandscape(const EGL::ITerrainDisplay& terrain, std::span<const int32_t> secondLayer)
    : m_terrain(terrain),
      m_secondLayer(secondLayer),
      m_cellsAcross(std::max(static_cast<int32_t>(terrain.GetHeights().sizeX) - 1, 0)),
      m_cellsDown(std::max(static_cast<int32_t>(terrain.GetHeights().sizeY) - 1, 0)),
      m_worldWidth(static_cast<float>(m_cellsAcross) * CellSize),
      m_worldDepth(static_cast<float>(m_cellsDown) * CellSize) {}

void CLandscape::Clamp(float& x, float& y) const {
    x = ClampAxis(x, m_worldWidth);
    y = ClampAxis(y, m_worldDepth);
}

// Offsets inside the cell are cut to whole units, so they serve as hundredths. For (130, 250) the
// cell is (1, 2) with offsets 30 and 50, which lies in the near triangle: h00 plus 0.3 of the rise
// to h10 plus 0.5 of the rise to h01.
float CLandscape::GetTerrainHeight(float x, float y) const {
    const EGL::STerrainHeightsView heights = m_terrain.GetHeights();
    if (heights.IsEmpty())
        return 0.0f;
    Clamp(x, y);
    // At the far edge the cell is one past the last; its far nodes are the border's.
    const auto cx = static_cast<int32_t>(x / CellSize);
    const auto cy = static_cast<int32_t>(y / CellSize);
    const auto fx = static_cast<int32_t>(x - static_cast<float>(cx) * CellSize);
    const auto fy = static_cast<int32_t>(y - static_cast<float>(cy) * CellSize);
    const float h00 = heights.GetHeight(cx, cy);
    // On a node no neighbour is needed, so the world's far corner reads just its own node.
    if (fx == 0 && fy == 0)
        return h00;
    const float h10 = heights.GetHeight(cx + 1, cy);
    const float h01 = heights.GetHeight(cx, cy + 1);
    if (fx + fy <= 100)
        return h00 + (h10 - h00) * static_cast<float>(fx) * 0.01f + (h01 - h00) * static_cast<float>(fy) * 0.01f;
    const float h11 = heights.GetHeight(cx + 1, cy + 1);
    // The far triangle is measured back from h11. On the diagonal, where the offsets sum to 100,
    // both formulas give the same blend of h10 and h01, so the ground has no step there.
    return h11 + (h01 - h11) * static_cast<float>(100 - fx) * 0.01f +
           (h10 - h11) * static_cast<float>(100 - fy) * 0.01f;
}

float CLandscape::GetWaterHeight(float x, float y) const {
    const EGL::STerrainLowResView lowRes = m_terrain.GetLowRes();
    if (lowRes.IsEmpty())
        return 0.0f;
    Clamp(x, y);
    // The far edge may lie on the border node; nothing beyond it is read.
    const int32_t nx = std::min(static_cast<int32_t>(x / LowResNodeSize), static_cast<int32_t>(lowRes.sizeX));
    const int32_t ny = std::min(static_cast<int32_t>(y / LowResNodeSize), static_cast<int32_t>(lowRes.sizeY));
    const float level = lowRes.GetWaterLevel(nx, ny);
    const EGL::SBlockingView blocking = m_terrain.GetBlocking();
    if (blocking.IsEmpty())
        return level;
    // Blocking is looked up at the nearest grid node, while the water node above is found by
    // truncation: x = 950 reads water node 2 but blocking node 10.
    const auto bx = static_cast<int32_t>(std::floor(x / CellSize + 0.5f));
    const auto by = static_cast<int32_t>(std::floor(y / CellSize + 0.5f));
    if (!blocking.IsOnGrid(bx, by) || (blocking.Get(bx, by) & SecondLayerBit) == 0)
        return level;
    const size_t index = lowRes.Index(nx, ny);
    // A second layer too short for this node falls back to the water level.
    return index < m_secondLayer.size() ? static_cast<float>(m_secondLayer[index]) : level;
}

float CLandscape::GetSurfaceHeight(float x, float y) const {
    return std::max(GetTerrainHeight(x, y), GetWaterHeight(x, y));
}

// The order matters only when PickWater is combined with another choice: 2 with 4 samples the
// higher surface, 4 with 8 the water. With none of the three, the ground alone is sampled.
float CLandscape::Sample(float x, float y, uint32_t flags) const {
    if (flags & PickSurface2)
        return GetSurfaceHeight(x, y);
    if (flags & PickWater)
        return GetWaterHeight(x, y);
    if (flags & PickSurface8)
        return GetSurfaceHeight(x, y);
    return GetTerrainHeight(x, y);
}

bool CLandscape::PickSurface(const RwCamera* camera, const RwV2d& pixel, RwV3d& position, uint32_t flags) const {
    position = {0.0f, 0.0f, 0.0f};
    RwLine ray{};
    if (camera == nullptr || RwCameraCalcPixelRay(camera, &ray, &pixel) == nullptr)
        return false;
    const RwPlane floor{{0.0f, 0.0f, 1.0f}, PickFloor};
    if (RwLineClipPlane(&ray, &floor) == nullptr)
        return false;
    const RwV3d span{ray.end.x - ray.start.x, ray.end.y - ray.start.y, ray.end.z - ray.start.z};
    // Only the horizontal length sets the step count: 1050 units give 10 steps of 105 units each.
    auto steps = static_cast<int32_t>(std::sqrt(span.x * span.x + span.y * span.y) / CellSize);
    float factor = 1.0f;
    if (steps < 1)
        steps = 0;
    else
        factor = 1.0f / static_cast<float>(steps);

    RwV3d point{};
    bool hit = false;
    bool wasAbove = false;
    for (int32_t i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) * factor;
        point = {ray.start.x + span.x * t, ray.start.y + span.y * t, ray.start.z + span.z * t};
        const float height = Sample(point.x, point.y, flags);
        const bool below = point.z < height;
        // The comparison has to come first, because this replaces the ray's height with the
        // surface's, so the reported point lies on the surface.
        point.z = height;
        // A ray that starts under the surface gives no crossing until a sample has been above it.
        if (below && wasAbove) {
            // Beyond the edge the surface continues at the edge's height, so a crossing can occur
            // there. It ends the walk but does not count as a hit.
            hit = point.x >= 0.0f && point.x <= m_worldWidth && point.y >= 0.0f && point.y <= m_worldDepth;
            break;
        }
        wasAbove = !below;
    }
    // Clamping comes after the hit is decided, so it cannot turn a miss into a hit. The height
    // still fits, since the sample was itself taken at the clamped position.
    if (flags & PickClampToWorld) {
        point.x = std::clamp(point.x, 0.0f, m_worldWidth);
        point.y = std::clamp(point.y, 0.0f, m_worldDepth);
    }
    position = point;
    return hit;
}

}  // namespace ED
