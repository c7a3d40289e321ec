/*
 * Finds the triangles of an atomic that a line or sphere touches and passes each hit to a
 * callback. The query is first moved into the atomic's local space. A geometry with one morph
 * target and a collision tree is searched through the tree, and others are tested triangle by
 * triangle. Tree walks keep an explicit stack and narrow what they carry on the way down: the
 * piece of the line still in reach, or the box sides that still stick out of the sphere. Query
 * carries the callback and its stop flag, which the loops check before going on, and Corners
 * supplies vertices, blended when two morph targets differ.
 */
#include "render/world/collision/RpCollisionQuery.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/world/collision/RpCollision.h"
#include "render/world/collision/RpCollisionSphereTriangle.h"
#include "render/world/objects/RpAtomic.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float DetMinimum = 1e-8f;
// Negative, so that multiplied by a positive determinant it moves the lower limit just below zero
// and the upper one just above the determinant.
constexpr float EdgeSlack = -1e-5f;
// Just under 1 / sqrt(3), about 0.577: a cube of this half-size times the radius has its corners
// at about 0.987 of the radius, so whatever is inside the cube is inside the sphere.
constexpr float InnerCube = 0.57f;
// One entry for the root plus one for each split on the deepest path, since going down a split
// adds at most one.
constexpr int32_t StackSize = RpCollisionMaxDepth + 1;

RwV3d Sub(const RwV3d& a, const RwV3d& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Dot(const RwV3d& a, const RwV3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

RwV3d Cross(const RwV3d& a, const RwV3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Points to the side from which v0, v1, v2 run counter-clockwise, the side LineHitsTriangle
// accepts lines from.
RwV3d UnitNormal(const RwV3d& v0, const RwV3d& v1, const RwV3d& v2) {
    const RwV3d n = Cross(Sub(v1, v0), Sub(v2, v0));
    const float k = RwTableInvSqrt(Dot(n, n));
    return {n.x * k, n.y * k, n.z * k};
}

// One query's caller side: where hits go and whether the callback stopped it.
struct Query {
    RpIntersection* intersection;
    RpIntersectionCallBackGeometryTriangle callback;
    void* data;
    // Once set it stays set; the loops test it so that no further triangle is reported.
    bool stopped = false;

    // The corner pointers may lead into the Corners copies, which the next Get overwrites, so a
    // callback that needs them later has to copy the vertices.
    void Report(int32_t index, RwV3d* v0, RwV3d* v1, RwV3d* v2, const RwV3d& normal, float distance) {
        RpCollisionTriangle triangle = {normal, *v0, index, {v0, v1, v2}};
        if (!callback(intersection, &triangle, distance, data))
            stopped = true;
    }
};

// The corners of a triangle: the geometry's own, or morphed copies.
class Corners {
public:
    Corners(const RpGeometry* geometry, const RwV3d* from, const RwV3d* to, float f)
        : m_triangles(geometry->triangles), m_from(from), m_to(to), m_f(f) {}

    void Get(int32_t index, RwV3d** v) {
        const RpTriangle& triangle = m_triangles[index];
        for (int i = 0; i < 3; ++i) {
            const uint16_t vertex = triangle.vertIndex[i];
            // Equal pointers mean no blending, which also covers a morph that starts and ends on
            // the same target. The callback then sees the geometry's own vertices.
            if (m_to == m_from) {
                v[i] = const_cast<RwV3d*>(&m_from[vertex]);
                continue;
            }
            const RwV3d& a = m_from[vertex];
            const RwV3d& b = m_to[vertex];
            // Linear blend: 0 and 4 at m_f 0.25 give 1. The factor is not clamped.
            m_copies[i] = {a.x + (b.x - a.x) * m_f, a.y + (b.y - a.y) * m_f, a.z + (b.z - a.z) * m_f};
            v[i] = &m_copies[i];
        }
    }

private:
    const RpTriangle* m_triangles;
    const RwV3d* m_from;
    const RwV3d* m_to;
    float m_f;
    RwV3d m_copies[3];
};

struct Line {
    RwV3d start;
    RwV3d delta;
};

// The line against one triangle; false for its back, edge-on or a miss.
bool LineHitsTriangle(const Line& line, const RwV3d& v0, const RwV3d& v1, const RwV3d& v2, float* distance) {
    const RwV3d e1 = Sub(v1, v0);
    const RwV3d e2 = Sub(v2, v0);
    const RwV3d p = Cross(line.delta, e2);
    const float det = Dot(e1, p);
    // Positive only when the line runs against the triangle's normal, which drops back faces and
    // edge-on lines. Written as a negation so that a NaN fails too.
    if (!(det > DetMinimum))
        return false;
    // u, v and t stay multiplied by det, so misses cost no division. With det 2 the accepted range
    // is -0.00002 to 2.00002, which keeps a line through a shared edge from slipping between two
    // triangles.
    const float eps = det * EdgeSlack;
    const float lim = det - eps;
    const RwV3d s = Sub(line.start, v0);
    const float u = Dot(s, p);
    if (u < eps || u > lim)
        return false;
    const RwV3d q = Cross(s, e1);
    const float v = Dot(line.delta, q);
    if (v < eps || u + v > lim)
        return false;
    // Position along the segment, again times det. The slack means a reported distance can fall
    // slightly below 0 or above 1.
    const float t = Dot(e2, q);
    if (t < eps || t > lim)
        return false;
    *distance = t / det;
    return true;
}

void LineTestTriangle(Query& query, Corners& corners, const Line& line, int32_t index) {
    RwV3d* v[3];
    corners.Get(index, v);
    float distance = 0;
    if (LineHitsTriangle(line, *v[0], *v[1], *v[2], &distance))
        query.Report(index, v[0], v[1], v[2], UnitNormal(*v[0], *v[1], *v[2]), distance);
}

struct Sphere {
    RwV3d center;
    float radius;
    // Turns distances into fractions of the radius; 0 for a radius that is not positive, so the
    // reported distances become 0.
    float recipRadius;
};

void SphereTestTriangle(Query& query, Corners& corners, const Sphere& sphere, int32_t index) {
    RwV3d* v[3];
    corners.Get(index, v);
    RwV3d normal;
    float distance = 0;
    if (RpCollisionTestSphereTriangle(&sphere.center, sphere.radius, v[0], v[1], v[2], &normal, &distance))
        query.Report(index, v[0], v[1], v[2], normal, distance * sphere.recipRadius);
}

// A triangle of a subtree wholly inside the sphere: a hit without a test.
void SphereReportInside(Query& query, Corners& corners, const Sphere& sphere, int32_t index) {
    RwV3d* v[3];
    corners.Get(index, v);
    const RwV3d normal = UnitNormal(*v[0], *v[1], *v[2]);
    // Signed distance of the centre from the triangle's plane, in radii; negative when the centre
    // lies behind the triangle.
    query.Report(index, v[0], v[1], v[2], normal, Dot(Sub(sphere.center, *v[0]), normal) * sphere.recipRadius);
}

int32_t MapPosition(const RpCollisionData& data, int32_t position) {
    return data.triangleMap ? data.triangleMap[position] : position;
}

void RpCollisionLineTestAll(Query& query, const RpGeometry* geometry, Corners& corners, const Line& line) {
    for (int32_t i = 0; i < geometry->numTriangles && !query.stopped; ++i)
        LineTestTriangle(query, corners, line, i);
}

void RpCollisionSphereTestAll(Query& query, const RpGeometry* geometry, Corners& corners, const Sphere& sphere) {
    for (int32_t i = 0; i < geometry->numTriangles && !query.stopped; ++i)
        SphereTestTriangle(query, corners, sphere, i);
}

struct LineEntry {
    RpCollisionNodeRef node;
    float t0;
    float t1;
};

// The segment's parameters inside the enlarged box; false when it misses.
bool ClipToBox(const RwBBox& box, const float* s, const float* d, const float* e, float* t0, float* t1) {
    const float lo[3] = {box.inf.x, box.inf.y, box.inf.z};
    const float hi[3] = {box.sup.x, box.sup.y, box.sup.z};
    for (int32_t a = 0; a < 3; ++a) {
        const float low = lo[a] - e[a];
        const float high = hi[a] + e[a];
        // A segment parallel to these two faces never crosses them, so only its position counts,
        // and the division by zero is avoided.
        if (d[a] == 0) {
            if (s[a] < low || s[a] > high)
                return false;
            continue;
        }
        float p = (low - s[a]) / d[a];
        float q = (high - s[a]) / d[a];
        if (p > q)
            std::swap(p, q);
        if (q < *t0 || p > *t1)
            return false;
        *t0 = std::max(*t0, p);
        *t1 = std::min(*t1, q);
    }
    return true;
}

// Moves the top entry down one split, the child nearer the start first; may
// push the farther child's share below it. False when the stack is full.
bool DescendLine(const RpCollisionSplit& split, const float* s, const float* d, const float* e, LineEntry* stack,
                 int32_t& count) {
    LineEntry& entry = stack[count - 1];
    const int32_t a = RpCollisionSplitAxis(split);
    // Coordinates at the two ends of the remaining piece, compared with where the left child ends
    // (lv) and the right child begins (rv).
    const float p0 = s[a] + entry.t0 * d[a];
    const float p1 = s[a] + entry.t1 * d[a];
    const float lv = split.leftValue + e[a];
    const float rv = split.rightValue - e[a];
    const float k = d[a] != 0 ? 1 / d[a] : 0;
    // Copied because entry is overwritten below before the second child's range is worked out.
    const float t0 = entry.t0;
    const float t1 = entry.t1;
    if (d[a] > 0) {
        if (rv > p1) {
            entry.node = split.leftNode;
        } else if (lv < p0) {
            entry.node = split.rightNode;
        } else {
            if (count >= StackSize)
                return false;
            // The farther child replaces this entry and the nearer goes on top. With p0 0, p1 10,
            // the full range 0 to 1, lv 6 and rv 4, the right child gets 0.4 to 1 and the left 0
            // to 0.6; the overlap is searched in both.
            entry = {split.rightNode, rv > p0 ? t0 + (rv - p0) * k : t0, t1};
            stack[count++] = {split.leftNode, t0, lv < p1 ? t1 + (lv - p1) * k : t1};
        }
        return true;
    }
    // Mirror case for a falling coordinate, where the right child is nearer. A delta of 0 lands
    // here too: p0 equals p1, so if both children are kept they take the whole range and k has no
    // effect.
    if (lv < p1) {
        entry.node = split.rightNode;
    } else if (rv > p0) {
        entry.node = split.leftNode;
    } else {
        if (count >= StackSize)
            return false;
        entry = {split.leftNode, lv < p0 ? t0 + (lv - p0) * k : t0, t1};
        stack[count++] = {split.rightNode, t0, rv > p1 ? t1 + (rv - p1) * k : t1};
    }
    return true;
}

void RpCollisionLineTestTree(Query& query, const RpCollisionData& data, Corners& corners, const Line& line) {
    const float s[3] = {line.start.x, line.start.y, line.start.z};
    const float d[3] = {line.delta.x, line.delta.y, line.delta.z};
    float e[3];
    // Margin that grows with the coordinates, as float rounding does: at 2000 it is 0.002, while
    // neighbouring floats there are about 0.0001 apart.
    for (int32_t a = 0; a < 3; ++a)
        e[a] = 1e-6f * std::max(std::fabs(s[a]), std::fabs(s[a] + d[a]));
    float t0 = 0;
    float t1 = 1;
    if (!ClipToBox(data.boundingBox, s, d, e, &t0, &t1))
        return;
    LineEntry stack[StackSize];
    int32_t count = 0;
    stack[count++] = {RpCollisionDataRoot(&data), t0, t1};
    while (count > 0 && !query.stopped) {
        const RpCollisionNodeRef node = stack[count - 1].node;
        if (node.count == RpCollisionNodeIsSplit) {
            if (!DescendLine(data.splits[node.index], s, d, e, stack, count))
                return;
            continue;
        }
        // Hits come in leaf order, not sorted by distance, so a callback that wants the nearest
        // must compare them itself.
        for (int32_t i = node.index; i < node.index + node.count && !query.stopped; ++i)
            LineTestTriangle(query, corners, line, MapPosition(data, i));
        --count;
    }
}

struct SphereEntry {
    RpCollisionNodeRef node;
    uint32_t flags;
};

// A set bit says that the node's box reaches past the inner cube on the low (MinFlag) or high
// (MaxFlag) side of that axis; no bits left means the box is inside the sphere.
constexpr uint32_t MinFlag[3] = {0x01, 0x04, 0x10};
constexpr uint32_t MaxFlag[3] = {0x02, 0x08, 0x20};

// The whole subtree's triangles, reported without tests.
void SphereReportSubtree(Query& query, const RpCollisionData& data, Corners& corners, const Sphere& sphere,
                         const RpCollisionNodeRef& node) {
    // Relies on a subtree covering one contiguous range of map positions, so its outermost leaves
    // are enough. A first leaf at 8 and a last one at 12 with 3 triangles give positions 8 to 14.
    RpCollisionNodeRef first = node;
    RpCollisionNodeRef last = node;
    while (first.count == RpCollisionNodeIsSplit)
        first = data.splits[first.index].leftNode;
    while (last.count == RpCollisionNodeIsSplit)
        last = data.splits[last.index].rightNode;
    for (int32_t i = first.index; i < last.index + last.count && !query.stopped; ++i)
        SphereReportInside(query, corners, sphere, MapPosition(data, i));
}

void RpCollisionSphereTestTree(Query& query, const RpCollisionData& data, Corners& corners, const Sphere& sphere) {
    const float m[3] = {sphere.center.x, sphere.center.y, sphere.center.z};
    const float lo[3] = {data.boundingBox.inf.x, data.boundingBox.inf.y, data.boundingBox.inf.z};
    const float hi[3] = {data.boundingBox.sup.x, data.boundingBox.sup.y, data.boundingBox.sup.z};
    const float r = sphere.radius;
    const float h = InnerCube * r;
    float squared = 0;
    uint32_t flags = 0;
    for (int32_t a = 0; a < 3; ++a) {
        // Distance from the centre to the box along this axis, 0 when the centre is between the
        // two sides.
        const float gap = m[a] < lo[a] ? lo[a] - m[a] : m[a] > hi[a] ? m[a] - hi[a] : 0;
        squared += gap * gap;
        if (hi[a] < m[a] - r || lo[a] > m[a] + r)
            return;
        flags |= (lo[a] < m[a] - h ? MinFlag[a] : 0) | (hi[a] > m[a] + h ? MaxFlag[a] : 0);
    }
    // Catches spheres near a box corner that pass each axis alone: gaps of 3 and 3 with radius 4
    // give 18, more than 16.
    if (squared > r * r)
        return;
    SphereEntry stack[StackSize];
    int32_t count = 0;
    stack[count++] = {RpCollisionDataRoot(&data), flags};
    while (count > 0 && !query.stopped) {
        SphereEntry& entry = stack[count - 1];
        if (entry.flags == 0) {
            const RpCollisionNodeRef node = entry.node;
            --count;
            SphereReportSubtree(query, data, corners, sphere, node);
            continue;
        }
        if (entry.node.count != RpCollisionNodeIsSplit) {
            for (int32_t i = entry.node.index; i < entry.node.index + entry.node.count && !query.stopped; ++i)
                SphereTestTriangle(query, corners, sphere, MapPosition(data, i));
            --count;
            continue;
        }
        const RpCollisionSplit& split = data.splits[entry.node.index];
        const int32_t a = RpCollisionSplitAxis(split);
        // The right child begins beyond the sphere, so only the left is followed. The flags are
        // kept as they are, which can only cost extra tests.
        if (split.rightValue > m[a] + r) {
            entry.node = split.leftNode;
            continue;
        }
        // The right child takes over this entry; if the left one ends before the sphere begins,
        // nothing needs to be pushed.
        entry.node = split.rightNode;
        if (split.leftValue < m[a] - r)
            continue;
        if (count >= StackSize)
            return;
        // Saved before the right child's bit is cleared, because the left child must start from
        // the parent's flags.
        const uint32_t shared = entry.flags;
        // Splitting bounds the right child from below and the left from above. With centre 0 and
        // radius 10 the cube reaches 5.7 each way, so a rightValue of -3 clears the low bit and a
        // leftValue of 2 the high bit.
        if (split.rightValue >= m[a] - h)
            entry.flags &= ~MinFlag[a];
        stack[count++] = {split.leftNode, split.leftValue <= m[a] + h ? shared & ~MaxFlag[a] : shared};
    }
}

// The query in the atomic's local space; the radius scaled by the inverse's
// right vector (a uniform scale is assumed).
void ToLocal(RpAtomic* atomic, RwV3d* points, int32_t count, float* radius) {
    RwFrame* frame = RpAtomicGetFrame(atomic);
    // Without a frame there is no transform, and the points and radius are used as given.
    if (!frame)
        return;
    RwMatrix inverse;
    RwMatrixInvert(&inverse, RwFrameGetWorldMatrix(frame));
    RwVectorTransformPoints(points, points, count, &inverse);
    // For an atomic scaled by 2 the inverse's right vector has length 0.5, so a radius of 3
    // becomes 1.5.
    if (radius)
        *radius *= RwTableSqrt(Dot(inverse.right, inverse.right));
}

void LineQuery(Query& query, RpAtomic* atomic, const RwLine& world) {
    RwV3d points[2] = {world.start, world.end};
    ToLocal(atomic, points, 2, nullptr);
    // The delta is not normalized, so distances are fractions of the segment and mean the same in
    // world space.
    const Line line = {points[0], Sub(points[1], points[0])};
    const RpGeometry* geometry = atomic->geometry;
    // A tree is not consulted here, as its boxes and split values describe fixed vertex positions,
    // not blended ones. A morph target index out of range ends the query without hits.
    if (geometry->numMorphTargets > 1) {
        const RpAtomicInterpolator& morph = atomic->interpolator;
        const int32_t from = morph.morph.startMorphTarget;
        const int32_t to = morph.morph.endMorphTarget;
        if (from < 0 || to < 0 || from >= geometry->numMorphTargets || to >= geometry->numMorphTargets)
            return;
        // The blend factor is the position times recipTime: 0.3 and 2 give 0.6.
        Corners corners(geometry, geometry->morphTarget[from].verts, geometry->morphTarget[to].verts,
                        morph.position * morph.morph.recipTime);
        RpCollisionLineTestAll(query, geometry, corners, line);  // RpCollisionLineTestMorph
        return;
    }
    Corners corners(geometry, geometry->morphTarget[0].verts, geometry->morphTarget[0].verts, 0);
    if (const RpCollisionData* data = RpCollisionGeometryGetData(geometry))
        RpCollisionLineTestTree(query, *data, corners, line);
    else
        RpCollisionLineTestAll(query, geometry, corners, line);
}

void SphereQuery(Query& query, RpAtomic* atomic, const RwSphere& world) {
    RwV3d center = world.center;
    float radius = world.radius;
    ToLocal(atomic, &center, 1, &radius);
    const Sphere sphere = {center, radius, radius > 0 ? 1 / radius : 0};
    const RpGeometry* geometry = atomic->geometry;
    if (geometry->numMorphTargets > 1) {
        const RpAtomicInterpolator& morph = atomic->interpolator;
        const int32_t from = morph.morph.startMorphTarget;
        const int32_t to = morph.morph.endMorphTarget;
        if (from < 0 || to < 0 || from >= geometry->numMorphTargets || to >= geometry->numMorphTargets)
            return;
        Corners corners(geometry, geometry->morphTarget[from].verts, geometry->morphTarget[to].verts,
                        morph.position * morph.morph.recipTime);
        RpCollisionSphereTestAll(query, geometry, corners, sphere);  // RpCollisionSphereTestMorph
        return;
    }
    Corners corners(geometry, geometry->morphTarget[0].verts, geometry->morphTarget[0].verts, 0);
    if (const RpCollisionData* data = RpCollisionGeometryGetData(geometry))
        RpCollisionSphereTestTree(query, *data, corners, sphere);
    else
        RpCollisionSphereTestAll(query, geometry, corners, sphere);
}

}  // namespace

RpAtomic* RpCollisionAtomicForAllIntersections(RpAtomic* atomic, RpIntersection* intersection,
                                               RpIntersectionCallBackGeometryTriangle callback, void* data) {
    // The atomic is returned whatever happens, so a caller learns of hits, or of a query that was
    // not run, only through the callback.
    if (!atomic || !atomic->geometry || atomic->geometry->numMorphTargets < 1 || !intersection || !callback)
        return atomic;
    Query query = {intersection, callback, data};
    switch (intersection->type) {
    case rpINTERSECTLINE:
        LineQuery(query, atomic, intersection->t.line);
        break;
    case rpINTERSECTSPHERE:
        SphereQuery(query, atomic, intersection->t.sphere);
        break;
    // The other atomic stands in as its world bounding sphere, so a hit means that a triangle
    // touches that sphere, not the other atomic's own triangles.
    case rpINTERSECTATOMIC:
        if (intersection->t.atomic)
            SphereQuery(query, atomic, *RpAtomicGetWorldBoundingSphere(intersection->t.atomic));
        break;
    default:
        break;
    }
    return atomic;
}
