/*
 * Computes a tangent for each vertex from positions, texture coordinates and the index buffer, and
 * writes the result to a vertex stream in the requested format. Accumulate sums the triangles'
 * tangents at their corners, then Weld merges vertices that agree in position, normal and rough
 * direction into an earlier one. RwD3D9InstanceTangents runs these steps in order, normalises the
 * sums and copies them to the merged vertices. Its two work arrays live for one call.
 */
#include "render/core/d3d9/RwD3D9Converters.h"

#include "render/core/RwError.h"
#include "render/core/RwMemory.h"
#include "render/core/RwVector.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace D3D9;

namespace {

constexpr uint32_t TangentHint = 0x50F | RwHintLifetimeFunction;
// Serves both as the tolerance per axis in Close and as the half-width of the search window in
// Weld; a narrower window would miss pairs that Close accepts.
constexpr float WeldDistance = 1e-6f;

RwV3d Sub(const RwV3d& a, const RwV3d& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Dot(const RwV3d& a, const RwV3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Solves the two edge equations for the direction in which u grows. With p at the origin and uv
// (0,0), q at (2,0,0) with uv (1,0) and r at (0,1,0) with uv (0,1), det is 1 and the tangent is
// (2,0,0). It is added unnormalised, so its length weighs in the sum.
void AddTriangle(RwV3d* tangents, const RwV3d* positions, const RwV2d* uv, uint32_t p, uint32_t q, uint32_t r) {
    const RwV3d e1 = Sub(positions[q], positions[p]);
    const RwV3d e2 = Sub(positions[r], positions[p]);
    const float ds1 = uv[q].x - uv[p].x, dt1 = uv[q].y - uv[p].y;
    const float ds2 = uv[r].x - uv[p].x, dt2 = uv[r].y - uv[p].y;
    const float det = ds1 * dt2 - ds2 * dt1;
    // A triangle without area in texture space would divide by zero. The negated comparison also
    // drops a NaN determinant.
    if (!(std::fabs(det) > 1e-12f))
        return;
    const RwV3d t = {(e1.x * dt2 - e2.x * dt1) / det, (e1.y * dt2 - e2.y * dt1) / det,
                     (e1.z * dt2 - e2.z * dt1) / det};
    for (uint32_t v : {p, q, r}) {
        tangents[v].x += t.x;
        tangents[v].y += t.y;
        tangents[v].z += t.z;
    }
}

// Adds every triangle of the meshes to the accumulators.
void Accumulate(RwV3d* tangents, const RwV3d* positions, const RwV2d* uv, const RwD3D9InstanceData* data,
                const uint16_t* indices) {
    const uint32_t n = data->totalVertices;
    const RwD3D9MeshInstance* mesh = RwD3D9InstanceDataMeshes(data);
    for (uint32_t m = 0; m < data->numMeshes; ++m, ++mesh) {
        // The sum is taken in 64 bits so that it cannot wrap; a mesh reaching past the index
        // buffer is skipped whole.
        if (uint64_t(mesh->firstIndex) + mesh->indexCount > data->totalIndices)
            continue;
        const uint16_t* i = indices + mesh->firstIndex;
        // Indices count from the mesh's first vertex. A triangle with a corner outside the arrays
        // is dropped.
        const auto take = [&](uint32_t a, uint32_t b, uint32_t c) {
            a += mesh->firstVertex, b += mesh->firstVertex, c += mesh->firstVertex;
            if (a < n && b < n && c < n)
                AddTriangle(tangents, positions, uv, a, b, c);
        };
        if (data->primitiveType == D3DPT_TRIANGLELIST) {
            for (uint32_t k = 0; k + 2 < mesh->indexCount; k += 3)
                take(i[k], i[k + 1], i[k + 2]);
        } else {
            // Other primitive types are read as a strip: indices 0 to 4 give 0-1-2, 3-2-1 and
            // 2-3-4. A triangle with a repeated index joins strip parts and is skipped, but k
            // still counts it.
            for (uint32_t k = 0; k + 2 < mesh->indexCount; ++k) {
                if (i[k] == i[k + 1] || i[k + 1] == i[k + 2] || i[k] == i[k + 2])
                    continue;
                if (k % 2 == 0)
                    take(i[k], i[k + 1], i[k + 2]);
                else
                    take(i[k + 2], i[k + 1], i[k]);
            }
        }
    }
}

// Float normals win over byte normals, which take four bytes each with the fourth ignored; 64
// becomes 0.5. With neither, the zero vector fails Weld's normal test, so nothing is merged.
RwV3d NormalOf(uint32_t v, const RwV3d* normals, const int8_t* byteNormals) {
    if (normals)
        return normals[v];
    if (byteNormals) {
        constexpr float Unit = 1.0f / 128.0f;
        return {byteNormals[4 * v] * Unit, byteNormals[4 * v + 1] * Unit, byteNormals[4 * v + 2] * Unit};
    }
    return {0.0f, 0.0f, 0.0f};
}

bool Close(const RwV3d& a, const RwV3d& b) {
    return std::fabs(a.x - b.x) <= WeldDistance && std::fabs(a.y - b.y) <= WeldDistance &&
           std::fabs(a.z - b.z) <= WeldDistance;
}

// Welds tangents of vertices at one position with one normal and similar
// directions. Pairs (i, j) are visited in the order of the plain double loop;
// only vertices whose x lies within the weld distance are looked at.
void Weld(RwV3d* tangents, uint32_t* remap, const RwV3d* positions, const RwV3d* normals, const int8_t* byteNormals,
          uint32_t n) {
    // NaN positions stay out because they would break the ordering that the sort and the binary
    // search depend on.
    std::vector<uint32_t> byX;
    byX.reserve(n);
    for (uint32_t v = 0; v < n; ++v)
        if (!std::isnan(positions[v].x))
            byX.push_back(v);
    std::stable_sort(byX.begin(), byX.end(),
                     [positions](uint32_t a, uint32_t b) { return positions[a].x < positions[b].x; });
    std::vector<uint32_t> candidates;
    for (uint32_t i = 0; i < n; ++i) {
        if (std::isnan(positions[i].x))
            continue;
        const float x = positions[i].x;
        auto low = std::lower_bound(byX.begin(), byX.end(), x - WeldDistance,
                                    [positions](uint32_t v, float value) { return positions[v].x < value; });
        candidates.clear();
        // Keeping higher indices alone visits each pair once, with the lower vertex as the target.
        for (auto it = low; it != byX.end() && positions[*it].x <= x + WeldDistance; ++it)
            if (*it > i)
                candidates.push_back(*it);
        // The window comes in x order. Sums grow during the loop below, so the visiting order
        // affects the result and is put back to index order.
        std::sort(candidates.begin(), candidates.end());
        const RwV3d normalI = NormalOf(i, normals, byteNormals);
        for (uint32_t j : candidates) {
            // A vertex already merged into an earlier one is passed over, so its tangent is not
            // added twice.
            if (remap[j] <= i || !Close(positions[i], positions[j]))
                continue;
            if (Dot(normalI, NormalOf(j, normals, byteNormals)) < 0.9999f)
                continue;
            const float lengths = RwVector3Length(&tangents[i]) * RwVector3Length(&tangents[j]);
            // Accepts directions up to about 45 degrees apart, measured against the running sum. A
            // zero tangent makes the quotient NaN, and the negated test then rejects the pair.
            if (!(Dot(tangents[i], tangents[j]) / lengths > 0.7f))
                continue;
            tangents[i].x += tangents[j].x;
            tangents[i].y += tangents[j].y;
            tangents[i].z += tangents[j].z;
            remap[j] = i;
        }
    }
}

}  // namespace

uint32_t RwD3D9InstanceTangents(uint32_t type, void* destination, const RwV3d* positions, const RwV3d* normals,
                                const int8_t* byteNormals, const RwV2d* texCoords, const RwD3D9InstanceData* data,
                                uint32_t stride) {
    const uint32_t n = data->totalVertices;
    // Accumulate adds to these entries, so they must start at zero. Asking for at least one
    // element keeps an empty mesh from looking like a failed allocation.
    auto* tangents = static_cast<RwV3d*>(RwCalloc(std::max<size_t>(n, 1), sizeof(RwV3d)));
    auto* remap = static_cast<uint32_t*>(RwMalloc(std::max<size_t>(n, 1) * sizeof(uint32_t), TangentHint));
    if (!tangents || !remap) {
        RwFree(tangents);
        RwFree(remap);
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "tangents");
        return 0;
    }
    if (data->indexBuffer && data->totalIndices != 0) {
        void* locked = nullptr;
        // Indices are 16-bit, hence two bytes each. If the lock fails, the tangents stay zero and
        // the steps below still run.
        if (SUCCEEDED(data->indexBuffer->Lock(0, data->totalIndices * 2, &locked, 0))) {
            if (locked)
                Accumulate(tangents, positions, texCoords, data, static_cast<const uint16_t*>(locked));
            data->indexBuffer->Unlock();
        }
    }
    for (uint32_t v = 0; v < n; ++v)
        remap[v] = v;
    Weld(tangents, remap, positions, normals, byteNormals, n);
    // Ascending order matters: a merged vertex points to a lower one, which is finished by then.
    // With remap[5] = 2, vertex 2 is normalised before vertex 5 copies it.
    for (uint32_t v = 0; v < n; ++v) {
        if (remap[v] == v) {
            const float scale = RwTableInvSqrt(Dot(tangents[v], tangents[v]));
            tangents[v] = {tangents[v].x * scale, tangents[v].y * scale, tangents[v].z * scale};
        } else {
            tangents[v] = tangents[remap[v]];
        }
    }
    const uint32_t size = RwD3D9InstanceVectors(type, destination, tangents, n, stride);
    RwFree(tangents);
    RwFree(remap);
    return size;
}
