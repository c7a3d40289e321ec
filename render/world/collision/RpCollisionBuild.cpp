/*
 * Builds a collision tree top down from triangle corners. TreeBuilder keeps one array of triangle
 * indices, m_order, and Node sorts ever smaller ranges of it in place, so when the recursion ends
 * the array is itself the triangle map and a leaf is a range of it. Splits gather in m_splits, and
 * both arrays are then copied into one block from RpCollisionDataCreate. RpCollisionDataBuild
 * checks the limits before any of this, and RpCollisionGeometryBuildData hands the result to the
 * geometry.
 */
#include "render/world/collision/RpCollisionBuild.h"

#include "render/core/RpGeometry.h"
#include "render/world/collision/RpCollision.h"

#include <algorithm>
#include <vector>

namespace {

float Axis(const RwV3d& v, int32_t axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

class TreeBuilder {
public:
    TreeBuilder(const RwV3d* vertices, const RpTriangle* triangles, int32_t count, int32_t leafSize)
        : m_vertices(vertices), m_triangles(triangles), m_leafSize(leafSize), m_order(size_t(count)) {
        for (int32_t i = 0; i < count; ++i)
            m_order[size_t(i)] = uint16_t(i);
    }

    RpCollisionData* Build() {
        // Settles both m_order and m_splits, so it must run before the copies below. Every split
        // has two non-empty halves, so n triangles give at most n - 1 splits.
        Node(0, int32_t(m_order.size()), 0);
        if (m_splits.size() > 0xFFFF)
            return nullptr;
        RwBBox box = Bounds(0, int32_t(m_order.size()));
        RpCollisionData* data = RpCollisionDataCreate(uint16_t(m_order.size()), uint16_t(m_splits.size()), &box,
                                                      rpCOLLISIONDATAHASMAP);
        if (!data)
            return nullptr;
        // A lone leaf leaves m_splits empty, so nothing is written through the null data->splits.
        std::copy(m_splits.begin(), m_splits.end(), data->splits);
        std::copy(m_order.begin(), m_order.end(), data->triangleMap);
        return data;
    }

private:
    const RwV3d& Corner(uint16_t triangle, int32_t corner) const {
        return m_vertices[m_triangles[triangle].vertIndex[corner]];
    }

    RwBBox Bounds(int32_t begin, int32_t end) const {
        // Seeded from a real corner, so the range must hold at least one triangle.
        RwBBox box = {Corner(m_order[size_t(begin)], 0), Corner(m_order[size_t(begin)], 0)};
        for (int32_t i = begin; i < end; ++i)
            for (int32_t c = 0; c < 3; ++c) {
                const RwV3d& v = Corner(m_order[size_t(i)], c);
                box.sup = {std::max(box.sup.x, v.x), std::max(box.sup.y, v.y), std::max(box.sup.z, v.z)};
                box.inf = {std::min(box.inf.x, v.x), std::min(box.inf.y, v.y), std::min(box.inf.z, v.z)};
            }
        return box;
    }

    // Three times the true centre: only the order matters, so the division is left out. Corners at
    // 0, 3 and 6 give 9.
    float Centre(uint16_t triangle, int32_t axis) const {
        return Axis(Corner(triangle, 0), axis) + Axis(Corner(triangle, 1), axis) + Axis(Corner(triangle, 2), axis);
    }

    float Extreme(int32_t begin, int32_t end, int32_t axis, bool largest) const {
        float value = Axis(Corner(m_order[size_t(begin)], 0), axis);
        for (int32_t i = begin; i < end; ++i)
            for (int32_t c = 0; c < 3; ++c) {
                const float v = Axis(Corner(m_order[size_t(i)], c), axis);
                value = largest ? std::max(value, v) : std::min(value, v);
            }
        return value;
    }

    RpCollisionNodeRef Node(int32_t begin, int32_t end, int32_t depth) {
        const int32_t count = end - begin;
        // Depth counts the splits above this node. The deepest split thus sits at depth 31 and a
        // leaf has at most 32 above it, which is the limit TreeCheck enforces.
        if (count <= m_leafSize || depth >= RpCollisionMaxDepth)
            return {0, uint8_t(count), uint16_t(begin)};
        const RwBBox box = Bounds(begin, end);
        const float extent[3] = {box.sup.x - box.inf.x, box.sup.y - box.inf.y, box.sup.z - box.inf.z};
        int32_t axis = 0;
        // The strict comparison lets the earlier axis win a tie: extents 4, 4 and 2 keep x.
        for (int32_t a = 1; a < 3; ++a)
            if (extent[a] > extent[axis])
                axis = a;
        std::sort(m_order.begin() + begin, m_order.begin() + end, [this, axis](uint16_t a, uint16_t b) {
            const float ca = Centre(a, axis);
            const float cb = Centre(b, axis);
            return ca < cb || (ca == cb && a < b);
        });
        // At least 2 triangles remain here because leafSize is at least 1, so neither half is
        // empty; 5 triangles part into 2 and 3.
        const int32_t middle = begin + count / 2;
        // The slot is taken before the recursion so that the root becomes split 0, where
        // RpCollisionDataRoot expects it. It is filled by index afterwards, because push_back in
        // the children may move the vector's storage.
        const size_t index = m_splits.size();
        m_splits.push_back({});
        RpCollisionSplit split;
        const auto axisByte = uint8_t(axis * 4);
        // Halves parted by centre can still overlap in extent, so leftValue may exceed rightValue;
        // the queries allow for this by visiting both sides.
        split.leftValue = Extreme(begin, middle, axis, true);
        split.rightValue = Extreme(middle, end, axis, false);
        split.leftNode = Node(begin, middle, depth + 1);
        split.rightNode = Node(middle, end, depth + 1);
        // Set after the recursion, because Node returns a split child with the child's own axis in
        // this byte.
        split.leftNode.axisByte = axisByte;
        split.rightNode.axisByte = axisByte;
        m_splits[index] = split;
        return {axisByte, RpCollisionNodeIsSplit, uint16_t(index)};
    }

    const RwV3d* m_vertices;
    const RpTriangle* m_triangles;
    int32_t m_leafSize;
    std::vector<uint16_t> m_order;
    std::vector<RpCollisionSplit> m_splits;
};

}  // namespace

RpCollisionData* RpCollisionDataBuild(const RwV3d* vertices, const RpTriangle* triangles, int32_t numTriangles,
                                      int32_t leafSize) {
    if (numTriangles <= 0 || numTriangles > 0xFFFF || leafSize < 1 || leafSize > 0xFF)
        return nullptr;
    return TreeBuilder(vertices, triangles, numTriangles, leafSize).Build();
}

bool RpCollisionGeometryBuildData(RpGeometry* geometry, int32_t leafSize) {
    if (geometry->numMorphTargets < 1)
        return false;
    RpCollisionData* data =
        RpCollisionDataBuild(geometry->morphTarget[0].verts, geometry->triangles, geometry->numTriangles, leafSize);
    if (!data)
        return false;
    // Ownership passes only on success, so a refused block is freed here.
    if (!RpCollisionGeometrySetData(geometry, data)) {
        RpCollisionDataDestroy(data);
        return false;
    }
    return true;
}
