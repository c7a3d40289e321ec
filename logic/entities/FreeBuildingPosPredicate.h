#pragma once

#include "logic/engine/GridPredicates.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>
#include <vector>

namespace GGL {

// Finds cells where a building of a type fits: every cell of its build block
// (the rectangle between two corners in the building's frame, turned by the
// orientation in 1/256 degree steps) lies on the grid and carries no build
// block (bit 4), and the type's blocking rectangles are free for walking.
class CFreeBuildingPosPredicate : public EGL::IGridPositionPredicate {
public:
    CFreeBuildingPosPredicate(const EGL::C2DVector& corner1, const EGL::C2DVector& corner2,
                              const std::vector<EGL::CLandscapeRect>& blockingRects, float orientation);
    bool Test(int32_t x, int32_t y) override;

    const std::vector<EGL::CCellRun>& GetShape() const { return m_shape; }

private:
    std::vector<EGL::CCellRun> m_shape;
    EGL::CUnblockedAreasPredicate m_blockingArea;
};

}  // namespace GGL
