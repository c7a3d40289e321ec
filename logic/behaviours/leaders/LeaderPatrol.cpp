/*
 * Steps an index back and forth over a list of points, removes points without losing the place,
 * and tests nearness to the current leg; the caller owns index and direction.
 */
#include "logic/behaviours/leaders/LeaderPatrol.h"

namespace GGL::LeaderPatrol {

// Needs at least two points. With three, the index runs 0, 1, 2, 1, 0, 1.
void Advance(size_t count, int32_t& index, bool& countingDown) {
    const int32_t n = static_cast<int32_t>(count);
    if (!countingDown) {
        ++index;
        if (index >= n) {
            index = n - 2;
            countingDown = true;
        }
    } else {
        --index;
        if (index <= -1) {
            index = 1;
            countingDown = false;
        }
    }
}

bool RemoveAt(std::vector<EGL::C2DVector>& points, int32_t& index, bool& countingDown) {
    if (index < 0 || static_cast<size_t>(index) >= points.size()) {
        points.clear();
        return false;
    }
    points.erase(points.begin() + index);
    // Erasing moves the later points down, so counting up the same index already names the next
    // point.
    if (countingDown)
        --index;
    const int32_t n = static_cast<int32_t>(points.size());
    if (index < 0) {
        index += 1;
        countingDown = false;
    } else if (index >= n) {
        index -= 1;
        countingDown = true;
    }
    return points.size() > 1;
}

bool IsInLeg(const std::vector<EGL::C2DVector>& points, int32_t index, bool countingDown, const EGL::C2DVector& p,
             float r) {
    const int32_t n = static_cast<int32_t>(points.size());
    if (index < 0 || index >= n)
        return false;
    const EGL::C2DVector& b = points[index];
    const int32_t previous = countingDown ? index + 1 : index - 1;
    // A leg without a previous point shrinks to the circle around its end.
    const EGL::C2DVector& a = previous >= 0 && previous < n ? points[previous] : b;
    // For a leg of 8 and r = 1, p may lie 1 beyond either end and 3 to the side at the middle.
    return a.Distance(p) + b.Distance(p) <= a.Distance(b) + 2.0f * r;
}

}  // namespace GGL::LeaderPatrol
