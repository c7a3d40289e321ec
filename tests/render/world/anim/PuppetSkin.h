/*
 * Builds a skinned geometry from the bone table alone, so that a rendering test needs no model
 * file. Origins gives each bone's place at rest and Extent its direction and length; SkinnedBody
 * lays a tube along each and fills vertices, weights, bone indices and triangles in one pass over
 * the bones. The running counters v and t carry on from bone to bone, so the loops must write
 * exactly as many entries as the geometry was created with. The geometry is unlocked once its
 * arrays are full, and the skin is attached last.
 */
#pragma once

#include "Puppet.h"

#include "render/core/RpGeometry.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/objects/RpMaterial.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// Puppet's skinned body made in code for the rendering tests: per bone a tube
// of 7 rings of 13 vertices (1,092 in all) from the bone's origin towards its
// first child, each vertex weighted to its bone and the bone's parent by its
// place along the tube, every third column also to the grandparent and the
// root (up to four weights), in the root frame's space.
namespace Puppet {

constexpr int Rings = 7;
constexpr int Columns = 13;

// Adds up the rest translations from the root down. This works in one pass because a parent stands
// before its children in Bones(). The root stays at zero and its own rest is left out, as the
// space is that of the root frame. RForearm, for example, comes to (-0.48, 0.6, 0).
inline std::array<RwV3d, NumBones> Origins() {
    std::array<RwV3d, NumBones> origins{};
    for (int i = 1; i < NumBones; ++i) {
        const Bone& bone = Bones()[i];
        const RwV3d& above = origins[size_t(bone.parent)];
        origins[size_t(i)] = {above.x + bone.rest.x, above.y + bone.rest.y, above.z + bone.rest.z};
    }
    return origins;
}

// The search can start behind the bone because children follow their parent. A bone without
// children has nothing to point at, so it continues in its own direction at 0.8 of its rest
// length: LShin gets (0, -0.336, 0).
inline RwV3d Extent(int bone) {
    for (int child = bone + 1; child < NumBones; ++child)
        if (Bones()[child].parent == bone)
            return Bones()[child].rest;
    const RwV3d rest = Bones()[bone].rest;
    return {rest.x * 0.8f, rest.y * 0.8f, rest.z * 0.8f};
}

// The body, its materials (`first` for even bones, `second` for odd ones) and its skin.
inline RpGeometry* SkinnedBody(RpMaterial* first, RpMaterial* second) {
    // 12 * 7 * 13 = 1,092 vertices and 12 * 6 * 12 * 2 = 1,728 triangles; the vertex numbers must
    // fit the uint16_t of the triangles.
    const int vertices = NumBones * Rings * Columns;
    const int triangles = NumBones * (Rings - 1) * (Columns - 1) * 2;
    RpGeometry* geometry = RpGeometryCreate(vertices, triangles,
                                            rpGEOMETRYPOSITIONS | rpGEOMETRYNORMALS | rpGEOMETRYLIGHT |
                                                rpGEOMETRYTEXTURED | rpGEOMETRYMODULATEMATERIALCOLOR);
    const std::array<RwV3d, NumBones> origins = Origins();
    std::vector<float> weights(size_t(vertices) * 4, 0.0f);
    std::vector<uint32_t> indices(size_t(vertices), 0);
    std::vector<RwMatrix> inverses(NumBones);
    RpMorphTarget& target = geometry->morphTarget[0];
    int v = 0;
    int t = 0;
    for (int bone = 0; bone < NumBones; ++bone) {
        RwMatrixSetIdentity(&inverses[size_t(bone)]);
        // No bone is rotated at rest, so the inverse of its matrix is just the negated origin.
        inverses[size_t(bone)].pos = {-origins[size_t(bone)].x, -origins[size_t(bone)].y, -origins[size_t(bone)].z};
        // A translation: no longer the identity.
        inverses[size_t(bone)].flags = RwMatrixFlagNormal | RwMatrixFlagOrthogonal;
        const RwV3d extent = Extent(bone);
        const float length = std::sqrt(extent.x * extent.x + extent.y * extent.y + extent.z * extent.z);
        const RwV3d along = {extent.x / length, extent.y / length, extent.z / length};
        // The horizontal perpendicular shrinks to zero length for a vertical bone, and scaling it
        // to unit length would divide by zero. Upright bones therefore take the x axis, which is
        // square to them because their extents have no x part.
        const RwV3d side = std::abs(along.y) < 0.9f ? RwV3d{along.z, 0, -along.x} : RwV3d{1, 0, 0};
        const float sideLength = std::sqrt(side.x * side.x + side.z * side.z + side.y * side.y);
        const RwV3d u = {side.x / sideLength, side.y / sideLength, side.z / sideLength};
        // The cross product of along and u; with u it spans the plane of the rings.
        const RwV3d w = {along.y * u.z - along.z * u.y, along.z * u.x - along.x * u.z, along.x * u.y - along.y * u.x};
        const int parent = Bones()[bone].parent;
        const int grandparent = parent >= 0 ? Bones()[parent].parent : -1;
        const int start = v;
        for (int ring = 0; ring < Rings; ++ring) {
            const float s = float(ring) / (Rings - 1);
            for (int column = 0; column < Columns; ++column, ++v) {
                // The last column wraps to angle 0, so it repeats the first one's position and
                // normal but has texture coordinate 1 instead of 0.
                const float angle = 6.2831853f * float(column % (Columns - 1)) / (Columns - 1);
                const RwV3d normal = {u.x * std::cos(angle) + w.x * std::sin(angle),
                                      u.y * std::cos(angle) + w.y * std::sin(angle),
                                      u.z * std::cos(angle) + w.z * std::sin(angle)};
                const RwV3d& o = origins[size_t(bone)];
                target.verts[v] = {o.x + extent.x * s + normal.x * 0.05f, o.y + extent.y * s + normal.y * 0.05f,
                                   o.z + extent.z * s + normal.z * 0.05f};
                target.normals[v] = normal;
                geometry->texCoords[0][v] = {float(column) / (Columns - 1), s};
                std::vector<std::pair<float, int>> bones = {{parent >= 0 ? 0.5f + 0.5f * s : 1.0f, bone}};
                if (parent >= 0 && s < 1.0f)
                    bones.push_back({0.5f - 0.5f * s, parent});
                // A grandparent of 0 is the root, which gets its own entry below and must not
                // appear twice. The four weights still sum to 1: halfway along a forearm 0.75 and
                // 0.25 become 0.6 and 0.2, plus 0.15 and 0.05.
                if (column % 3 == 0 && grandparent > 0 && bones.size() == 2) {
                    for (auto& b : bones)
                        b.first *= 0.8f;
                    bones.push_back({0.15f, grandparent});
                    bones.push_back({0.05f, 0});
                }
                // Puts the heaviest bone first. Near the tube's end the grandparent's 0.15
                // overtakes the parent, which has 0.067 at ring 5; being stable, the sort keeps
                // the bone ahead of its parent at equal weights.
                std::stable_sort(bones.begin(), bones.end(), [](auto& a, auto& b) { return a.first > b.first; });
                for (size_t k = 0; k < bones.size(); ++k) {
                    weights[size_t(v) * 4 + k] = bones[k].first;
                    // One byte per bone, in the order of the weights: bones 7, 6, 2 and 0 pack to
                    // 0x00020607.
                    indices[size_t(v)] |= uint32_t(bones[k].second) << (8 * k);
                }
            }
        }
        RpMaterial* material = bone % 2 ? second : first;
        for (int ring = 0; ring + 1 < Rings; ++ring)
            for (int column = 0; column + 1 < Columns; ++column) {
                // Each cell splits into two triangles of the same winding; the first cell of all
                // gives 0, 1, 13 and 1, 14, 13.
                const auto a = uint16_t(start + ring * Columns + column);
                const auto c = uint16_t(a + Columns);
                geometry->triangles[t] = {{a, uint16_t(a + 1), c}, 0};
                RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[t++], material);
                geometry->triangles[t] = {{uint16_t(a + 1), uint16_t(c + 1), c}, 0};
                RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[t++], material);
            }
    }
    target.boundingSphere = {{0, 0.2f, 0}, 1.2f};
    RpGeometryUnlock(geometry);
    RpSkinGeometrySetSkin(geometry, RpSkinCreate(vertices, NumBones, 0, 0, weights.data(), indices.data(),
                                                 inverses.data()));
    return geometry;
}

}  // namespace Puppet
