/*
 * Tests one sphere against one triangle by looking for a plane that keeps them apart.
 * RpCollisionTestSphereTriangle shifts the corners so that the sphere's centre is the origin,
 * which turns distances into plain dot products, and hands the shifted corners to the helpers. The
 * order matters: the nearest-corner test is right only once a corner within the radius has been
 * ruled out. When no separating plane turns up, the two intersect.
 */
#include "render/world/collision/RpCollisionSphereTriangle.h"

#include <cstring>

namespace {

RwV3d Sub(const RwV3d& a, const RwV3d& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Dot(const RwV3d& a, const RwV3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

RwV3d Cross(const RwV3d& a, const RwV3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool Negative(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return (bits & 0x80000000u) != 0;
}

float Component(const RwV3d& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// All three corners lie wholly beyond the sphere on one side of the axis.
bool BeyondOnAxis(const RwV3d& a, const RwV3d& b, const RwV3d& c, float r, int axis) {
    const float ca = Component(a, axis);
    const float cb = Component(b, axis);
    const float cc = Component(c, axis);
    if (!Negative(ca) && !Negative(cb) && !Negative(cc) && !Negative(ca - r) && !Negative(cb - r) &&
        !Negative(cc - r))
        return true;
    return Negative(ca) && Negative(cb) && Negative(cc) && Negative(ca + r) && Negative(cb + r) && Negative(cc + r);
}

// The nearest corner has both others farther along its own direction.
bool NearestCornerRejects(const RwV3d& a, const RwV3d& b, const RwV3d& c) {
    // With A the smallest, ab > A and ac > A put b and c beyond the plane through a at right
    // angles to a. For a = (2,0,0), b = (3,1,0), c = (3,-1,0), A is 4 and ab and ac are 6, so it
    // rejects.
    const float A = Dot(a, a);
    const float B = Dot(b, b);
    const float Cc = Dot(c, c);
    const float ab = Dot(a, b);
    const float ac = Dot(a, c);
    const float bc = Dot(b, c);
    if (B <= A)
        return B <= Cc ? (ab > B && bc > B) : (ac > Cc && bc > Cc);
    if (Cc < A)
        return ac > Cc && bc > Cc;
    return ab > A && ac > A;
}

// The edge's line passes outside the sphere with the centre beyond it.
bool EdgeRejects(const RwV3d& first, const RwV3d& second, const RwV3d& third, float rr) {
    const RwV3d e = Sub(second, first);
    const float t = Dot(e, first) / Dot(e, e);
    // p is the point of the edge's line nearest the centre; the third corner lying farther along p
    // puts the whole triangle beyond that line.
    const RwV3d p = {first.x - t * e.x, first.y - t * e.y, first.z - t * e.z};
    const float pp = Dot(p, p);
    return pp > rr && pp < Dot(p, third);
}

}  // namespace

int32_t RpCollisionTestSphereTriangle(const RwV3d* center, float radius, const RwV3d* v0, const RwV3d* v1,
                                      const RwV3d* v2, RwV3d* normal, float* distance) {
    const RwV3d a = Sub(*v0, *center);
    const RwV3d b = Sub(*v1, *center);
    const RwV3d c = Sub(*v2, *center);
    for (int axis = 0; axis < 3; ++axis)
        if (BeyondOnAxis(a, b, c, radius, axis))
            return 0;
    RwV3d n = Cross(Sub(*v1, *v0), Sub(*v2, *v0));
    const float nn = Dot(n, n);
    // The negated comparison turns NaN away too.
    if (!(nn > 0))
        return 0;
    const float k = RwTableInvSqrt(nn);
    n = {n.x * k, n.y * k, n.z * k};
    *normal = n;
    // Measured from the centre to the plane, hence the sign change for `distance`.
    const float d = Dot(n, a);
    if (d < -radius || d > radius)
        return 0;
    *distance = -d;
    const float rr = radius * radius;
    if (!(Dot(a, a) > rr) || !(Dot(b, b) > rr) || !(Dot(c, c) > rr))
        return 1;
    if (NearestCornerRejects(a, b, c))
        return 0;
    if (EdgeRejects(a, b, c, rr) || EdgeRejects(b, c, a, rr) || EdgeRejects(c, a, b, rr))
        return 0;
    return 1;
}
