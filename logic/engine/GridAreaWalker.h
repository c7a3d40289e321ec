#pragma once

#include <cstdint>
#include <vector>

namespace EGL {

struct C2DVector;

// Walks the grid cells covered by a rectangle turned about a base cell, row by
// row from the lowest turned corner up, each row from its smallest to its
// largest edge intercept (both included). Integer arithmetic only, so every
// machine visits the same cells. A rectangle with equal corners has no edges
// and visits nothing.
//
//   for (CGridAreaWalker w(...); w.HasMore(); w.Next()) { w.GetCell(x, y); ... }
class CGridAreaWalker {
public:
    // The rectangle spanned by cells (x0, y0) and (x1, y1), relative to the
    // base, turned about the base by angle256 (1/256 degree).
    CGridAreaWalker(int32_t baseX, int32_t baseY, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    int32_t angle256);

    // The usual construction: corners in world units relative to pos, the
    // smaller one rounded down to cells, the larger up; the base is the
    // nearest cell of pos; the angle in radians.
    static CGridAreaWalker FromRect(const C2DVector& pos, const C2DVector& cornerA, const C2DVector& cornerB,
                                    float angle);

    bool HasMore() const { return !m_pending.empty() || !m_active.empty(); }
    // The current cell plus the base.
    void GetCell(int32_t& x, int32_t& y) const {
        x = m_x + m_baseX;
        y = m_row + m_baseY;
    }
    void Next();

private:
    struct CEdge {
        int32_t y0;
        int32_t y1;
        int32_t x0;
        int32_t x;
        int32_t dx;
        int32_t dy;
    };

    void SetUpRow(int32_t row);

    std::vector<CEdge> m_pending;
    std::vector<CEdge> m_active;
    int32_t m_x = 0;
    int32_t m_row = 0;
    int32_t m_baseX;
    int32_t m_baseY;
};

}  // namespace EGL
