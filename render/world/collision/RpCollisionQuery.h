#pragma once

#include "render/core/RwCamera.h"
#include "render/core/RwVector.h"
#include "render/world/RwCameraRays.h"

#include <cstdint>

struct RpAtomic;

// The collision query: the triangles of an atomic's geometry that a line
// segment or a sphere touches, each handed with its normal and a distance to
// a callback until the callback answers null. Work is done in the atomic's
// local space (a uniform scale assumed); a geometry with collision data is
// searched through its tree (line: only the nodes the segment passes, nearest
// first; sphere: subtrees wholly inside reported without tests), one without
// tests every triangle in index order, one with several morph targets every
// triangle at the atomic's interpolated shape. Nothing is allocated and
// nothing persists: a callback may start another query.

enum RpIntersectType : uint32_t {
    rpINTERSECTLINE = 1,
    rpINTERSECTSPHERE = 3,
    rpINTERSECTATOMIC = 5,  // the other atomic's world bounding sphere
};

struct RpIntersection {
    union {
        RwLine line;
        RwSphere sphere;
        RpAtomic* atomic;
    } t;
    uint32_t type;  // any other value gives no results
};

struct RpCollisionTriangle {
    RwV3d normal;  // unit, local space
    RwV3d point;   // a copy of the first corner
    int32_t index; // in the geometry
    // The corners; for a morphing geometry copies valid only during the callback.
    RwV3d* vertices[3];
};

// `distance`: for a line the fraction along the segment where it meets the
// triangle (from -1e-5 to about 1.00001: edges and ends count); for a sphere
// the centre's signed distance from the plane over the radius. `query` is the
// caller's, in world space.
using RpIntersectionCallBackGeometryTriangle = RpIntersection* (*)(RpIntersection* query,
                                                                  RpCollisionTriangle* triangle, float distance,
                                                                  void* data);

// Always answers the atomic; an atomic without geometry gives no results.
RpAtomic* RpCollisionAtomicForAllIntersections(RpAtomic* atomic, RpIntersection* query,
                                               RpIntersectionCallBackGeometryTriangle callback, void* data);
