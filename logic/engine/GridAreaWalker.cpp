/*
 * Turns a rotated rectangle into rows of cells with an edge list. The constructor rotates the
 * corners and stores the sides in m_pending, sorted by their lowest row; SetUpRow moves those the
 * row has reached to m_active and computes where they cross it. Next steps along x and sets up the
 * following row once the last crossing is passed, until both lists are empty.
 */
#include "logic/engine/GridAreaWalker.h"

#include "logic/engine/RotatedArea.h"
#include "logic/interfaces/C2DVector.h"

#include <algorithm>
#include <cmath>

namespace EGL {

CGridAreaWalker::CGridAreaWalker(int32_t baseX, int32_t baseY, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                 int32_t angle256)
    : m_baseX(baseX), m_baseY(baseY) {
    const int32_t minX = std::min(x0, x1);
    const int32_t maxX = std::max(x0, x1);
    const int32_t minY = std::min(y0, y1);
    const int32_t maxY = std::max(y0, y1);
    int32_t cx[4] = {minX, maxX, maxX, minX};
    int32_t cy[4] = {minY, minY, maxY, maxY};
    for (int i = 0; i < 4; ++i)
        RotateFixed(cx[i], cy[i], angle256);
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        // A level side has dy = 0, by which SetUpRow would divide. When all four sides are level,
        // nothing is pending and no cell is visited.
        if (cy[i] == cy[j])
            continue;
        const int lo = cy[i] < cy[j] ? i : j;
        const int hi = lo == i ? j : i;
        // Differences of rotated corners stay far inside 32 bits for map-sized rectangles.
        m_pending.push_back({cy[lo], cy[hi], cx[lo], cx[lo], cx[hi] - cx[lo], cy[hi] - cy[lo]});
    }
    std::stable_sort(m_pending.begin(), m_pending.end(),
                     [](const CEdge& a, const CEdge& b) { return a.y0 < b.y0; });
    if (!m_pending.empty())
        SetUpRow(m_pending.front().y0);
}

CGridAreaWalker CGridAreaWalker::FromRect(const C2DVector& pos, const C2DVector& cornerA, const C2DVector& cornerB,
                                          float angle) {
    const C2DVector lo = cornerA.Min(cornerB);
    const C2DVector hi = cornerA.Max(cornerB);
    // Corners at -150 and 150 become cells -2 and 2, so partly covered cells are included.
    const auto down = [](float v) { return static_cast<int32_t>(std::floor(v * 0.01f)); };
    const auto up = [](float v) { return static_cast<int32_t>(std::ceil(v * 0.01f)); };
    const auto nearest = [](float v) { return static_cast<int32_t>(std::floor(v * 0.01f + 0.5f)); };
    return CGridAreaWalker(nearest(pos.x), nearest(pos.y), down(lo.x), down(lo.y), up(hi.x), up(hi.y),
                           RadiansToAngle256(angle));
}

void CGridAreaWalker::SetUpRow(int32_t row) {
    m_row = row;
    // An edge still counts on its last row y1 and goes only after it.
    std::erase_if(m_active, [row](const CEdge& e) { return e.y1 < row; });
    size_t moved = 0;
    while (moved < m_pending.size() && m_pending[moved].y0 <= row)
        ++moved;
    m_active.insert(m_active.end(), m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(moved));
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(moved));
    // Computed from the edge's start on each row, so rounding does not add up. With x0 = 10, dx =
    // -5, dy = 2, the row after y0 gives -5 / 2 = -2, hence x = 8.
    for (CEdge& e : m_active)
        e.x = static_cast<int32_t>(static_cast<int64_t>(row - e.y0) * e.dx / e.dy + e.x0);
    std::stable_sort(m_active.begin(), m_active.end(), [](const CEdge& a, const CEdge& b) { return a.x < b.x; });
    if (!m_active.empty())
        m_x = m_active.front().x;
}

void CGridAreaWalker::Next() {
    ++m_x;
    if (m_active.empty() || m_x > m_active.back().x)
        SetUpRow(m_row + 1);
}

}  // namespace EGL
