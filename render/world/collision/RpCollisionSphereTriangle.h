#pragma once

#include "render/core/RwVector.h"

#include <cstdint>

// Whether a sphere (centre, radius) and the triangle v0, v1, v2 intersect: 1
// or 0. Cheap rejections come first: per axis, all corners beyond the sphere
// on one side (by sign bits, so -0.0 counts as negative); a degenerate
// triangle; the plane too far; then a corner inside, the nearest corner and
// the three edges. `normal` gets the plane's unit normal (table inverse
// square root) once the axis tests pass on a proper triangle; `distance` the
// centre's signed distance from the plane (positive on the normal's side)
// once the plane test passes. Neither means anything on a miss. Allocates nothing.
int32_t RpCollisionTestSphereTriangle(const RwV3d* center, float radius, const RwV3d* v0, const RwV3d* v1,
                                      const RwV3d* v2, RwV3d* normal, float* distance);
