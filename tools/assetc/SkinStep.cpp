/*
 * Builds tube shapes into a model's geometry and binds geometries to a bone hierarchy with weights
 * computed from distance. AddTube appends the vertices and triangles and records the tube's centre
 * line in the geometry's skin; AddSkin later measures each vertex against these lines, so the
 * tubes must be added first. It turns the nearest bones into packed weights and indices, adds one
 * inverse matrix a bone, and creates the engine's skin, with split data if asked. Bone positions
 * are plain sums of frame offsets, which is why rotated frames are refused throughout.
 */
#include "tools/assetc/SkinStep.h"

#include "render/core/RpGeometry.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/hanim/RpHAnim.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace QNTools {

namespace {

constexpr double Pi = 3.14159265358979323846;
// Bones nearer than this to a vertex count almost alike; farther ones fall off fast.
constexpr double Softness = 0.02;
// Weights below this share of the vertex's total are dropped.
constexpr double SmallestShare = 0.05;

using Vec = std::array<double, 3>;

Vec Sub(const Vec& a, const Vec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double Dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec Cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec Scaled(const Vec& a, double s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}
// A vector of zero length yields the Y axis instead of a division by zero, so a tube without
// extent still gets a direction.
Vec Unit(const Vec& a) {
    const double length = std::sqrt(Dot(a, a));
    return length > 0 ? Scaled(a, 1 / length) : Vec{0, 1, 0};
}

// The frame's origin in the first frame's space; false when it or a frame above it rotates.
bool Origin(const CModelDescription& model, int32_t frame, Vec& origin) {
    origin = {0, 0, 0};
    // Stops before frame 0, whose own position is left out because the result is relative to it.
    // Frame 2 at (0,1,0) under frame 1 at (0,2,0) gives (0,3,0), wherever frame 0 stands.
    for (int32_t f = frame; f > 0; f = model.frames[size_t(f)].parent) {
        const CModelDescription::Frame& source = model.frames[size_t(f)];
        if (source.rotation[3] != 0)
            return false;
        for (int k = 0; k < 3; ++k)
            origin[size_t(k)] += source.position[size_t(k)];
    }
    return model.frames[0].rotation[3] == 0;
}

// `t` is the point's projection along the axis, clamped so that points beyond an end measure to
// that end. For an axis from (0,0,0) to (0,2,0) and the point (1,3,0), t is 6/4, clamped to 1, and
// the distance is that to (0,2,0), about 1.41. An axis of zero length acts as a point.
double SegmentDistance(const Vec& point, const std::array<float, 6>& axis) {
    const Vec a{axis[0], axis[1], axis[2]};
    const Vec d = Sub(Vec{axis[3], axis[4], axis[5]}, a);
    const double length2 = Dot(d, d);
    const double t = length2 > 0 ? std::clamp(Dot(Sub(point, a), d) / length2, 0.0, 1.0) : 0.0;
    const Vec nearest{a[0] + d[0] * t, a[1] + d[1] * t, a[2] + d[2] * t};
    const Vec off = Sub(point, nearest);
    return std::sqrt(Dot(off, off));
}

// `node` is the position in the hierarchy's node list, not a frame index or a bone id.
struct SBoneWeight {
    double weight;
    int32_t node;
};

// The vertex's bones, heaviest first, at most `most`, summing to 1.
std::vector<SBoneWeight> WeightsAt(const Vec& point, const std::vector<std::array<float, 6>>& axes, int32_t most) {
    std::vector<SBoneWeight> weights;
    for (size_t node = 0; node < axes.size(); ++node) {
        // Softness also keeps the divisor above zero for a vertex lying on the axis. Distances
        // 0.08, 0.18 and 0.28 give weights of 10000, 625 and about 123; the last has roughly 1% of
        // the total and is dropped below, leaving 16/17 and 1/17.
        const double d = SegmentDistance(point, axes[node]) + Softness;
        weights.push_back({1 / (d * d * d * d), int32_t(node)});
    }
    // Stable, so bones at equal distance stay in node order and the same input gives the same
    // weights.
    std::stable_sort(weights.begin(), weights.end(),
                     [](const SBoneWeight& a, const SBoneWeight& b) { return a.weight > b.weight; });
    weights.resize(std::min(weights.size(), size_t(most)));
    double total = 0;
    for (const SBoneWeight& w : weights)
        total += w.weight;
    std::erase_if(weights, [total](const SBoneWeight& w) { return w.weight < total * SmallestShare; });
    // Summed again because the dropped weights have left a gap. With at most four bones the
    // heaviest holds at least a quarter of the total, so it always survives and the divisor is not
    // zero.
    total = 0;
    for (const SBoneWeight& w : weights)
        total += w.weight;
    for (SBoneWeight& w : weights)
        w.weight /= total;
    return weights;
}

// Per hierarchy node its axis: the tube's when the geometry has one on the node's frame, else its origin.
bool NodeAxes(const CModelDescription& model, const CModelDescription::Geometry& source,
              const RpHAnimHierarchy* hierarchy, std::vector<std::array<float, 6>>& axes) {
    // Axes are pushed in node order, so an index into `axes` is a node number everywhere below. A
    // node whose id belongs to no frame makes the whole call fail.
    for (int32_t node = 0; node < hierarchy->numNodes; ++node) {
        const int32_t id = hierarchy->pNodeInfo[node].nodeID;
        int32_t frame = -1;
        for (size_t f = 0; f < model.frames.size(); ++f)
            if (model.frames[f].bone == id)
                frame = int32_t(f);
        Vec origin{};
        if (frame < 0 || !Origin(model, frame, origin))
            return false;
        // Start and end coincide, which SegmentDistance treats as a point. When several tubes were
        // recorded for the frame, the last one wins.
        std::array<float, 6> axis = {float(origin[0]), float(origin[1]), float(origin[2]),
                                     float(origin[0]), float(origin[1]), float(origin[2])};
        for (const auto& [tubeFrame, tubeAxis] : source.skin.axes)
            if (tubeFrame == frame)
                axis = tubeAxis;
        axes.push_back(axis);
    }
    return true;
}

// Split data over the geometry's meshes: every used bone keeps the slot of its rank; each mesh's
// bones form runs of consecutive numbers.
bool AddSplitData(RpSkin* skin, const RpGeometry* geometry) {
    // Reads the geometry's meshes, so these must have been built before the skin is added.
    const RpMeshHeader* header = geometry->mesh;
    const RpMesh* meshes = RpMeshHeaderGetMeshes(header);
    std::vector<std::vector<RpSkinRange>> meshRuns;
    size_t totalRuns = 0;
    for (uint16_t m = 0; m < header->numMeshes; ++m) {
        std::set<int32_t> bones;
        for (uint32_t i = 0; i < meshes[m].numIndices; ++i) {
            const uint32_t vertex = meshes[m].indices[i];
            // Weights sit four to a vertex whatever maxWeights is, and bone numbers one to a byte.
            // Slots of weight 0 are skipped, since their index byte of 0 would otherwise count as
            // bone 0.
            for (int k = 0; k < skin->maxWeights; ++k)
                if (skin->vertexBoneWeights[vertex * 4 + uint32_t(k)] > 0)
                    bones.insert(int32_t((skin->vertexBoneIndices[vertex] >> (8 * k)) & 0xFF));
        }
        std::vector<RpSkinRange> runs;
        // The set is in ascending order, so comparing with the last run is enough: bones 2, 3, 4
        // and 7 become the runs (2, 3) and (7, 1), each a first bone and a count.
        for (int32_t bone : bones)
            if (!runs.empty() && runs.back().first + runs.back().count == bone)
                ++runs.back().count;
            else
                runs.push_back({uint8_t(bone), 1});
        totalRuns += runs.size();
        meshRuns.push_back(runs);
    }
    // The runs are counted before this call because it needs their total; the arrays filled below
    // are part of the split data it sets up.
    if (!RpSkinSetSplitData(skin, skin->numUsedBones, header->numMeshes, int32_t(totalRuns)))
        return false;
    // With used bones 2 and 5, remap[2] is 0 and remap[5] is 1.
    for (int32_t u = 0; u < skin->numUsedBones; ++u)
        skin->remap[skin->usedBones[u]] = uint8_t(u);
    size_t run = 0;
    for (size_t m = 0; m < meshRuns.size(); ++m) {
        skin->meshRunRanges[m] = {uint8_t(run), uint8_t(meshRuns[m].size())};
        for (const RpSkinRange& range : meshRuns[m])
            skin->runs[run++] = range;
    }
    // Run offsets are stored in bytes, so a larger total is reported as failure and AddSkin
    // destroys the skin.
    return totalRuns <= 255;
}

}  // namespace

// Builds the side wall only, without end caps. All checks come before the first vertex is added,
// so a refused tube leaves the geometry as it was. Needs at least two rings and one side, as both
// rings - 1 and sides are divisors.
std::string AddTube(CModelDescription& model, CModelDescription::Geometry& geometry, const STube& tube) {
    Vec start{};
    if (!Origin(model, tube.frame, start))
        return "a tube's frame and the frames above it may not rotate";
    if (!geometry.normals || geometry.uvSets != 1)
        return "geometry \"" + geometry.name + "\" needs normals and one uv set for tubes";
    // One column more than there are sides: the last repeats the first's position but has u = 1
    // instead of 0, so the texture does not run backwards across the seam.
    const size_t columns = tube.sides + 1;
    if (geometry.vertices.size() + tube.rings * columns > 65535)
        return "more than 65535 vertices";
    const Vec extent{tube.extent[0], tube.extent[1], tube.extent[2]};
    const Vec along = Unit(extent);
    // The helper axis is Y unless the tube itself runs nearly along Y, where the cross product
    // would shrink towards zero; then Z is used.
    const Vec side = Unit(Cross(along, std::abs(along[1]) < 0.9 ? Vec{0, 1, 0} : Vec{0, 0, 1}));
    const Vec third = Cross(along, side);
    // An end radius of 0 or less means the tube does not taper.
    const double endRadius = tube.endRadius > 0 ? tube.endRadius : tube.radius;
    const auto first = uint16_t(geometry.vertices.size());
    for (uint32_t ring = 0; ring < tube.rings; ++ring) {
        const double t = double(ring) / (tube.rings - 1);
        const double radius = tube.radius + (endRadius - tube.radius) * t;
        for (size_t s = 0; s < columns; ++s) {
            const double angle = 2 * Pi * double(s % tube.sides) / tube.sides;
            const Vec normal = {side[0] * std::cos(angle) + third[0] * std::sin(angle),
                                side[1] * std::cos(angle) + third[1] * std::sin(angle),
                                side[2] * std::cos(angle) + third[2] * std::sin(angle)};
            CModelDescription::Vertex vertex;
            for (size_t k = 0; k < 3; ++k) {
                vertex.position[k] = float(start[k] + extent[k] * t + normal[k] * radius);
                vertex.normal[k] = float(normal[k]);
            }
            vertex.uv[0] = {float(double(s) / tube.sides), float(t)};
            geometry.vertices.push_back(vertex);
        }
    }
    for (uint32_t ring = 0; ring + 1 < tube.rings; ++ring)
        for (size_t s = 0; s < tube.sides; ++s) {
            // `a` and `c` are the same column on neighbouring rings. With 4 sides a ring has 5
            // vertices, so in an empty geometry the first quad is split into (0, 1, 5) and (1, 6,
            // 5).
            const auto a = uint16_t(first + ring * columns + s);
            const auto c = uint16_t(a + columns);
            geometry.triangles.push_back({{a, uint16_t(a + 1), c}, tube.material});
            geometry.triangles.push_back({{uint16_t(a + 1), uint16_t(c + 1), c}, tube.material});
        }
    // Stored under the model's frame index, which NodeAxes matches, and in the first frame's space
    // like the vertices.
    const Vec end{start[0] + extent[0], start[1] + extent[1], start[2] + extent[2]};
    geometry.skin.axes.push_back({tube.frame, {float(start[0]), float(start[1]), float(start[2]), float(end[0]),
                                               float(end[1]), float(end[2])}});
    return "";
}

bool AddSkin(const CModelDescription& model, const CModelDescription::Geometry& source, RpGeometry* geometry,
             const std::vector<RwFrame*>& frames, std::string& error) {
    // A geometry without a skin is a success, so callers need not test for one.
    if (source.skin.frame < 0)
        return true;
    const std::string name = "geometry \"" + source.name + "\"";
    RpHAnimHierarchy* hierarchy = RpHAnimFrameGetHierarchy(frames[size_t(source.skin.frame)]);
    std::vector<std::array<float, 6>> axes;
    // The order matters: the hierarchy is tested for null before its node count is read. The limit
    // on bones lets a node number fit the 8 bits it is packed into below.
    if (!hierarchy || hierarchy->numNodes > RpSkinMaxBones || !NodeAxes(model, source, hierarchy, axes)) {
        error = name + ": its skin's bones need frames without rotation, at most 256";
        return false;
    }
    const auto vertices = int32_t(source.vertices.size());
    // Zero filled, so a vertex with fewer than four bones has weight 0 and index 0 in its spare
    // slots.
    std::vector<float> weights(size_t(vertices) * 4, 0.0f);
    std::vector<uint32_t> indices(size_t(vertices), 0);
    for (int32_t v = 0; v < vertices; ++v) {
        const auto& p = source.vertices[size_t(v)].position;
        const std::vector<SBoneWeight> bones = WeightsAt(Vec{p[0], p[1], p[2]}, axes, source.skin.maxWeights);
        for (size_t k = 0; k < bones.size(); ++k) {
            weights[size_t(v) * 4 + k] = float(bones[k].weight);
            // Slot k takes bits 8k to 8k + 7: node 3 as the heaviest and node 5 as the second give
            // 0x0503.
            indices[size_t(v)] |= uint32_t(bones[k].node) << (8 * k);
        }
    }
    // Each bone's inverse: the first frame's space into the bone's at rest (bones do not rotate).
    std::vector<RwMatrix> inverses(size_t(hierarchy->numNodes));
    for (int32_t node = 0; node < hierarchy->numNodes; ++node) {
        RwMatrix boneToRoot{};
        RwMatrixSetIdentity(&boneToRoot);
        // An axis starts at its frame's origin, with or without a tube, so this is the bone's rest
        // position. For a bone at (0,3,0) the inverse moves that point to the origin. The flags
        // hold because nothing but the position differs from the identity.
        boneToRoot.pos = {axes[size_t(node)][0], axes[size_t(node)][1], axes[size_t(node)][2]};
        boneToRoot.flags = RwMatrixFlagNormal | RwMatrixFlagOrthogonal;
        RwMatrixInvert(&inverses[size_t(node)], &boneToRoot);
    }
    RpSkin* skin = RpSkinCreate(vertices, hierarchy->numNodes, 0, 0, weights.data(), indices.data(), inverses.data());
    // The comma runs RpSkinSort on every created skin; AddSplitData then follows only when the
    // description asks for it.
    if (!skin || (RpSkinSort(skin), source.skin.split && !AddSplitData(skin, geometry))) {
        RpSkinDestroy(skin);
        error = name + ": the engine refused its skin";
        return false;
    }
    // Attached last, so a skin that failed above never reaches the geometry.
    RpSkinGeometrySetSkin(geometry, skin);
    return true;
}

}  // namespace QNTools
