/*
 * Keeps a coarse bit grid of where shadow casters fall on the shadow map, so that ground boxes no
 * caster can reach are skipped. Reset must come first in each frame, since it stores the transform
 * that later calls use and clears the old marks. Casters then mark cells as spheres or triangles,
 * and Touches tests world boxes against the marks. Both sides use enclosing rectangles, so the
 * answer errs towards true.
 */
#include "display/shadow/ShadowCoverage.h"

#include "platform/devices/d3dx9/D3DX9.h"

#include <algorithm>
#include <cmath>

namespace ED {

namespace {

// Skinned and swaying models leave their bounding spheres a little.
constexpr float RadiusScale = 1.1f;

float Apply(const float row[4], float x, float y, float z) {
    return x * row[0] + y * row[1] + z * row[2] + row[3];
}

}  // namespace

// With side 256 the margin is 2 / 256, exactly one cell of 1 / 128; with side 1024 it is a quarter
// of a cell. A side of 0 falls back to one cell instead of dividing by zero.
void CShadowCoverage::Reset(const D3DX9::D3DXMATRIX& worldToMap, uint32_t side) {
    // Two texels: the filter's reach and the rasteriser's rounding.
    m_margin = side ? 2.0f / static_cast<float>(side) : 1.0f / static_cast<float>(Cells);
    // With row vectors, column 0 of the matrix yields u and column 1 yields v. The w column is
    // dropped, so the transform must be affine, as a parallel camera's is.
    for (int i = 0; i < 4; ++i) {
        m_u[i] = worldToMap.m[i][0];
        m_v[i] = worldToMap.m[i][1];
    }
    m_cells.reset();
}

CShadowCoverage::SRange CShadowCoverage::CellRange(float low, float high) {
    // Written as a negation so that NaN fails too. The default range runs from 0 to -1, so the
    // callers' loops do not run.
    if (!(low <= high))
        return {};
    const auto cell = [](float t) {
        // 0.25 gives cell 32. Values outside the map land in the edge cells, and 1.0 gives 128,
        // which the min below brings back to 127.
        const auto index = static_cast<int32_t>(std::floor(std::clamp(t, 0.0f, 1.0f) * static_cast<float>(Cells)));
        return std::min(index, Cells - 1);
    };
    return {cell(low), cell(high)};
}

void CShadowCoverage::Mark(float uLow, float uHigh, float vLow, float vHigh) {
    const SRange columns = CellRange(uLow - m_margin, uHigh + m_margin);
    const SRange rows = CellRange(vLow - m_margin, vHigh + m_margin);
    for (int32_t row = rows.first; row <= rows.last; ++row)
        for (int32_t column = columns.first; column <= columns.last; ++column)
            m_cells.set(static_cast<size_t>(row * Cells + column));
}

void CShadowCoverage::AddSphere(float x, float y, float z, float radius) {
    const float r = radius * RadiusScale;
    const SMapPoint centre = ToMap(x, y, z);
    // A linear function changes over a sphere by at most the radius times the length of its
    // coefficients. With m_u = (0.001, 0, 0) and radius 100, r is 110 and du is 0.11, about 14
    // cells each way.
    const float du = r * std::hypot(m_u[0], m_u[1], m_u[2]), dv = r * std::hypot(m_v[0], m_v[1], m_v[2]);
    Mark(centre.u - du, centre.u + du, centre.v - dv, centre.v + dv);
}

CShadowCoverage::SMapPoint CShadowCoverage::ToMap(float x, float y, float z) const {
    return {Apply(m_u, x, y, z), Apply(m_v, x, y, z)};
}

void CShadowCoverage::AddTriangle(const SMapPoint& a, const SMapPoint& b, const SMapPoint& c) {
    Mark(std::min({a.u, b.u, c.u}), std::max({a.u, b.u, c.u}), std::min({a.v, b.v, c.v}),
         std::max({a.v, b.v, c.v}));
}

bool CShadowCoverage::Touches(const float min[3], const float max[3]) const {
    if (m_cells.none())
        return false;
    const float centre[3] = {(min[0] + max[0]) * 0.5f, (min[1] + max[1]) * 0.5f, (min[2] + max[2]) * 0.5f};
    const float half[3] = {(max[0] - min[0]) * 0.5f, (max[1] - min[1]) * 0.5f, (max[2] - min[2]) * 0.5f};
    // Half the box's extent along u or v: taking absolute values picks the furthest corner
    // whatever the signs. Half sizes (10, 20, 5) with coefficients (0.01, -0.02, 0) give 0.1 + 0.4
    // = 0.5. No margin is added, since Mark already widened the casters.
    const auto reach = [&half](const float row[4]) {
        return std::abs(row[0]) * half[0] + std::abs(row[1]) * half[1] + std::abs(row[2]) * half[2];
    };
    const float u = Apply(m_u, centre[0], centre[1], centre[2]), v = Apply(m_v, centre[0], centre[1], centre[2]);
    const float du = reach(m_u), dv = reach(m_v);
    const SRange columns = CellRange(u - du, u + du);
    const SRange rows = CellRange(v - dv, v + dv);
    for (int32_t row = rows.first; row <= rows.last; ++row)
        for (int32_t column = columns.first; column <= columns.last; ++column)
            if (m_cells.test(static_cast<size_t>(row * Cells + column)))
                return true;
    return false;
}

}  // namespace ED
