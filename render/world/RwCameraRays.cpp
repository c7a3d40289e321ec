/*
 * Casts pixels into the world and tests segments against spheres and planes, with small vector
 * helpers beneath. The three public functions share no state; a caller can take the segment from
 * the pixel ray and hand it to the sphere test or the plane cut. They check their pointers first
 * and write results only once the outcome is known.
 */
#include "render/world/RwCameraRays.h"

#include "render/core/RwError.h"
#include "render/core/RwRaster.h"

#include <cmath>

namespace {

constexpr uint32_t RayPluginId = 0x188;

RwV3d Sub(const RwV3d& a, const RwV3d& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

RwV3d Add(const RwV3d& a, const RwV3d& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

RwV3d Scale(const RwV3d& v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}

float Dot(const RwV3d& a, const RwV3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The point at (u, v) of the quad given top-left, top-right, bottom-right, bottom-left.
RwV3d Bilinear(const RwV3d* quad, float u, float v) {
    const RwV3d top = Add(quad[0], Scale(Sub(quad[1], quad[0]), u));
    const RwV3d bottom = Add(quad[3], Scale(Sub(quad[2], quad[3]), u));
    return Add(top, Scale(Sub(bottom, top), v));
}

}  // namespace

RwCamera* RwCameraCalcPixelRay(const RwCamera* camera, RwLine* line, const RwV2d* pixel) {
    if (!camera || !line || !pixel)
        return nullptr;
    const RwRaster* raster = camera->frameBuffer;
    // Without a raster there is no pixel grid to cast through.
    if (!raster || raster->width <= 0 || raster->height <= 0)
        return nullptr;
    // Pixels become fractions of the raster: x 320 on a width of 640 gives u 0.5. Nothing is
    // clamped, so a pixel outside the raster extrapolates past the frustum corners.
    const float u = pixel->x / float(raster->width);
    const float v = pixel->y / float(raster->height);
    line->start = Bilinear(&camera->frustumCorners[0], u, v);
    line->end = Bilinear(&camera->frustumCorners[4], u, v);
    return const_cast<RwCamera*>(camera);
}

int32_t RwLineIntersectSphere(const RwLine* line, const RwSphere* sphere, float* fraction) {
    if (!line || !sphere || !fraction)
        return 0;
    RwV3d direction = Sub(line->end, line->start);
    // Normalises in place and keeps the inverse length, which later turns a distance into a
    // fraction: 5 units along a segment of 10 give 5 * 0.1 = 0.5.
    const float inverseLength = RwVector3NormalizeQuick(&direction, &direction);
    const RwV3d toCentre = Sub(sphere->center, line->start);
    const float along = Dot(toCentre, direction);
    const float squared = Dot(toCentre, toCentre);
    const float radiusSquared = sphere->radius * sphere->radius;
    if (squared < radiusSquared) {
        *fraction = along * inverseLength;
        return 1;
    }
    if (along <= 0.0f)
        return 0;
    // By Pythagoras the bracket is the squared distance from the centre to the line; more than the
    // squared radius is a miss.
    if (radiusSquared - (squared - along * along) < 0.0f)
        return 0;
    *fraction = along * inverseLength;
    return 1;
}

RwLine* RwLineClipPlane(RwLine* line, const RwPlane* plane) {
    if (!line || !plane) {
        const RwError error{RayPluginId, RwErrNullArgument};
        RwErrorSet(&error);
        return nullptr;
    }
    const float d0 = Dot(plane->normal, line->start) - plane->distance;
    const float d1 = Dot(plane->normal, line->end) - plane->distance;
    const bool startOut = std::signbit(d0);
    const bool endOut = std::signbit(d1);
    if (startOut && endOut)
        return nullptr;
    // With d0 = -1 and d1 = 3 the factor for the start is -0.25, and subtracting it moves the
    // start a quarter of the span forward, onto the plane.
    const RwV3d span = Sub(line->end, line->start);
    if (startOut)
        line->start = Sub(line->start, Scale(span, d0 / (d1 - d0)));
    else if (endOut)
        line->end = Sub(line->end, Scale(span, d1 / (d1 - d0)));
    return line;
}
