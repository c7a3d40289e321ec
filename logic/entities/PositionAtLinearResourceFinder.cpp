/*
 * Picks a spot for a unit along a straight resource line and turns that spot into a position. The
 * search tries evenly spaced fractions of the line, then repeats itself with shifts that halve
 * each time, and GetLocalPosition interpolates a fraction between the line's two ends.
 */
#include "logic/entities/PositionAtLinearResourceFinder.h"

#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"

#include <cmath>

namespace GGL {

EGL::C2DVector CPositionAtLinearResourceFinder::GetLocalPosition(float parameter) const {
    if (parameter < 0.0f)
        return {-100.0f, -100.0f};
    const EGL::C2DVector along = (m_end - m_start) * parameter;
    return {m_start.x + along.x, m_start.y + along.y};
}

float CPositionAtLinearResourceFinder::FindFreeParameter(EGL::CGLEEntity&) {
    return Search(0.0f);
}

// The ground test is made against the units already there: a line resource
// with nobody at it answers its first candidate on any ground.
float CPositionAtLinearResourceFinder::Search(float offset) {
    const std::vector<STakenSpot>& taken = CollectTakenSpots();
    for (int k = 0; k < Candidates; ++k) {
        const float candidate = offset + static_cast<float>(k) * Step;
        bool fits = true;
        for (const STakenSpot& spot : taken) {
            EGL::CGLEEntity* unit = EGL::GetEntityByID(spot.unitId);
            if (std::fabs(spot.parameter - candidate) < Coincidence || !unit || !IsPositionFree(candidate, *unit)) {
                fits = false;
                break;
            }
        }
        if (fits)
            return candidate;
    }
    if (offset == 0.0f)
        return Search(FirstOffset);
    // Halving from 1/14 gives 1/28, 1/56, 1/112 and 1/224; only the last lies below LastOffset, so
    // the recursion ends after its pass.
    if (offset < LastOffset)
        return 0.0f;
    return Search(offset * 0.5f);
}

}  // namespace GGL
