#pragma once

#include "render/core/RwCamera.h"
#include "render/core/RwVector.h"

#include <cstdint>

// Picking geometry: the world-space line a camera sees through one pixel, a
// line segment against a sphere, and a segment cut to one side of a plane.
// None of them allocates; each needs a started engine.

// A segment from `start` to `end`, in world units.
struct RwLine {
    RwV3d start;
    RwV3d end;
};

// The line through `pixel` (raster pixels, growing right and down; the
// raster's width and height give the right and bottom edges) from the near
// plane to the far plane, interpolated over the camera's frustum corners, so
// it holds for perspective and parallel cameras alike. Answers the camera, or
// null (line untouched) for null arguments or a camera without a frame-buffer
// raster of positive size.
RwCamera* RwCameraCalcPixelRay(const RwCamera* camera, RwLine* line, const RwV2d* pixel);

// 1 when the segment meets the sphere, with the fraction along the segment of
// the point nearest the centre written to `fraction` (not the entry point: it
// may exceed 1, and is negative when the start lies inside with the centre
// behind); 0 otherwise (also for a null argument), `fraction` untouched.
// Lengths come from the engine's table inverse square root.
int32_t RwLineIntersectSphere(const RwLine* line, const RwSphere* sphere, float* fraction);

// Cuts away the part of the segment outside the plane (a point is inside when
// normal . p - distance is not negative; -0.0 counts as outside). Answers the
// line, changed in place; null when nothing remains, or for a null argument,
// which also raises {0x188, RwErrNullArgument}.
RwLine* RwLineClipPlane(RwLine* line, const RwPlane* plane);
