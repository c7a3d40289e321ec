/*
 * Finds a free standing place for a unit on a circle around a resource. A place is passed about as
 * one angle, which GetLocalPosition turns into coordinates and Search picks in ever finer passes.
 */
#include "logic/entities/PositionAtCircularResourceFinder.h"

#include "logic/engine/Entity.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace GGL {

EGL::C2DVector CPositionAtCircularResourceFinder::GetLocalPosition(float parameter) const {
    // Negative angles mark a failed search and map to a fixed point. With centre (1, 0) and radius
    // 2, angle 0 gives (3, 0).
    if (parameter < 0.0f)
        return {-100.0f, -100.0f};
    const EGL::C2DVector arm = EGL::C2DVector{m_radius, 0.0f}.Rotated(parameter);
    return {m_center.x + arm.x, m_center.y + arm.y};
}

float CPositionAtCircularResourceFinder::FindFreeParameter(EGL::CGLEEntity& unit) {
    return Search(unit, 0.0f);
}

float CPositionAtCircularResourceFinder::Search(EGL::CGLEEntity& unit, float offset) {
    // The centre is taken as it stands in the resource's frame.
    const float base = (unit.GetPosition() - m_center).GetAngle();
    std::array<float, Candidates> candidates{};
    for (int k = 0; k < Candidates; ++k)
        candidates[static_cast<size_t>(k)] = offset + static_cast<float>(k) * Step;
    // Stable, so of two equally near angles the smaller stays first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [base](float a, float b) { return std::fabs(a - base) < std::fabs(b - base); });
    const std::vector<STakenSpot>& taken = CollectTakenSpots();
    for (float candidate : candidates) {
        const bool occupied = std::any_of(taken.begin(), taken.end(), [candidate](const STakenSpot& spot) {
            return std::fabs(spot.parameter - candidate) < Coincidence;
        });
        if (!occupied && IsPositionFree(candidate, unit))
            return candidate;
    }
    // Must precede the next test, since 0 is also below LastOffset and would end the search after
    // one pass.
    if (offset == 0.0f)
        return Search(unit, FirstOffset);
    // Fails after the pi/112 pass, the sixth, with 42 angles tried.
    if (offset < LastOffset)
        return -1.0f;
    return Search(unit, offset * 0.5f);
}

}  // namespace GGL
