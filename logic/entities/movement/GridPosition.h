#pragma once

#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace GGL {

// A world coordinate (100 units a cell) as a grid coordinate: mode 1 rounds
// up, mode 2 down, any other mode to the nearest (floor(v + 0.5)). Beyond
// 2^24 cells either way it gives +-2^24 (NaN -2^24): far off any map.
int32_t WorldToGridCoordinate(float v, int mode);
void WorldToGridPosition(const EGL::C2DVector& position, int32_t& x, int32_t& y, int mode);

// One draw of the logic's generator as (seed >> 16) x 1.5259022e-5; 0 without a world.
float GetRandomFloat();

}  // namespace GGL
