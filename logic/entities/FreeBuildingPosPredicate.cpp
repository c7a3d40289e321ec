/*
 * Tests one grid cell at a time for a building by laying two areas, both turned when the predicate
 * is built, over that cell.
 */
#include "logic/entities/FreeBuildingPosPredicate.h"

#include "logic/engine/Grid.h"

namespace GGL {

// The component-wise minimum and maximum let the two corners come in either order.
CFreeBuildingPosPredicate::CFreeBuildingPosPredicate(const EGL::C2DVector& corner1, const EGL::C2DVector& corner2,
                                                     const std::vector<EGL::CLandscapeRect>& blockingRects,
                                                     float orientation)
    : m_shape(EGL::MakeCellShape({{corner1.Min(corner2), corner1.Max(corner2)}}, orientation)),
      m_blockingArea(blockingRects, orientation, EGL::CGrid::Blocked) {}

bool CFreeBuildingPosPredicate::Test(int32_t x, int32_t y) {
    if (!m_grid)
        return false;
    for (const EGL::CCellRun& run : m_shape)
        for (int32_t dx = run.dx0; dx <= run.dx1; ++dx) {
            const int32_t cx = x + dx;
            const int32_t cy = y + run.dy;
            // The grid bounds are tested first, so the flags are not read for a cell outside.
            if (!m_grid->IsOnGrid(cx, cy) || m_grid->TestFlags(cx, cy, EGL::CGrid::Bit4))
                return false;
        }
    // The inner predicate has its own grid pointer and gets the current one before each use.
    m_blockingArea.SetGrid(m_grid);
    return m_blockingArea.Test(x, y);
}

}  // namespace GGL
