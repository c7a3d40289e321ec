#pragma once

#include "logic/interfaces/C2DVector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The patrol route of a leader, walked back and forth: the index of the
// point walked to and the direction.
namespace GGL::LeaderPatrol {

// Counting up: index + 1, at the end count - 2 counting down; counting down:
// index - 1, at -1 index 1 counting up.
void Advance(size_t count, int32_t& index, bool& countingDown);

// Erases the point at the index (an index outside the route clears it) and
// brings the index back onto the route. True when more than one point remains.
bool RemoveAt(std::vector<EGL::C2DVector>& points, int32_t& index, bool& countingDown);

// Whether p lies in the ellipse around the current leg (the previous point in
// walking direction to the point at the index) widened by r on each side.
bool IsInLeg(const std::vector<EGL::C2DVector>& points, int32_t index, bool countingDown, const EGL::C2DVector& p,
             float r);

}  // namespace GGL::LeaderPatrol
