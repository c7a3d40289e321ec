#pragma once

#include "render/core/RwVector.h"

#include <cstdint>

struct RpCollisionData;
struct RpGeometry;
struct RpTriangle;

// Builds collision trees for our asset tool and test models (the game only
// reads them). Each node splits its triangles on the longest axis of their
// box at the median of their centres (ties by index, so a model gives the same
// tree on every run); a node of at most `leafSize` triangles, or one at the
// depth limit, is a leaf. Splits are numbered depth first, left before right,
// and the map lists the triangles leaf by leaf.

// Null for no triangles, more than 65,535, a leaf size outside 1 to 255, or
// when memory ran out.
RpCollisionData* RpCollisionDataBuild(const RwV3d* vertices, const RpTriangle* triangles, int32_t numTriangles,
                                      int32_t leafSize = 4);
// The tree of the geometry's first morph target, given to the geometry; false
// when none could be built or the plug-in is not attached.
bool RpCollisionGeometryBuildData(RpGeometry* geometry, int32_t leafSize = 4);
