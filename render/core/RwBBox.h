#pragma once

#include "render/core/RwVector.h"

#include <cstdint>

// An axis-aligned box: the largest corner, then the smallest. Widening by a
// point compares strictly per axis, so equal values change nothing.
struct RwBBox {
    RwV3d sup;
    RwV3d inf;
};

// Both corners start at the first point; a count below 1 leaves the box as it was.
RwBBox* RwBBoxCalculate(RwBBox* box, const RwV3d* points, int32_t count);
void RwBBoxInitialize(RwBBox* box, const RwV3d* point);
RwBBox* RwBBoxAddPoint(RwBBox* box, const RwV3d* point);
