/*
 * Reorders triangle lists so that vertices are reused while still cached, and sizes FVF vertices.
 * The face order is greedy: a simulated cache of recent vertices proposes neighbouring faces, the
 * one with most cached corners is emitted, and its corners then update the cache. Both optimizers
 * first widen and check the indices through ReadIndices, since later steps index per-vertex arrays
 * with them unchecked.
 */
#include "platform/devices/d3dx9/D3DX9.h"

#include "platform/devices/d3d9/VertexLayout.h"

#include <algorithm>
#include <array>
#include <vector>

namespace D3DX9 {

using namespace D3D9;

namespace {

constexpr uint32_t CacheSize = 16;
// Faces looked at per cached vertex: a vertex shared by thousands of faces costs no more.
constexpr uint32_t CandidatesPerVertex = 8;
constexpr DWORD Unused = 0xFFFFFFFF;

// The indices as 32-bit values; false when one is not below `vertices`.
bool ReadIndices(const void* indices, UINT faces, UINT vertices, BOOL indices32, std::vector<uint32_t>& out) {
    out.resize(size_t(faces) * 3);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = indices32 ? static_cast<const uint32_t*>(indices)[i] : static_cast<const uint16_t*>(indices)[i];
        if (out[i] >= vertices)
            return false;
    }
    return true;
}

// The faces of each vertex, in face order, as one array with offsets.
struct SVertexFaces {
    // The faces of vertex v lie at faces[start[v]] up to, not including, faces[start[v + 1]].
    // Indices 0 1 2, 2 1 3 over 4 vertices give start 0 1 3 5 6 and faces 0 0 1 0 1 1.
    std::vector<uint32_t> start;
    std::vector<uint32_t> faces;

    SVertexFaces(const std::vector<uint32_t>& indices, UINT vertices) : start(size_t(vertices) + 1, 0) {
        // Counts go one slot up, so that the running sum below leaves the beginning of each
        // vertex's range in start[v].
        for (uint32_t v : indices)
            ++start[v + 1];
        for (size_t v = 0; v < vertices; ++v)
            start[v + 1] += start[v];
        faces.resize(indices.size());
        // A copy advances as the ranges fill; start itself must keep their bounds.
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (size_t i = 0; i < indices.size(); ++i)
            faces[fill[indices[i]]++] = uint32_t(i / 3);
    }
};

// The most recently used vertices, newest first.
class CVertexCache {
public:
    // Moves the vertex to the front; a new one pushes out the oldest when full.
    void Use(uint32_t vertex) {
        uint32_t at = IndexOf(vertex);
        if (at == m_count) {
            if (m_count < CacheSize)
                ++m_count;
            // The slot to overwrite: the newly added one, or the oldest vertex when full. From 7 5
            // 3, using 3 gives 3 7 5, and using 9 gives 9 7 5 3.
            at = m_count - 1;
        }
        for (uint32_t i = at; i > 0; --i)
            m_vertices[i] = m_vertices[i - 1];
        m_vertices[0] = vertex;
    }
    bool Holds(uint32_t vertex) const { return IndexOf(vertex) != m_count; }
    uint32_t Count() const { return m_count; }
    uint32_t At(uint32_t i) const { return m_vertices[i]; }

private:
    // Answers m_count for a vertex that is not cached, which Use and Holds test for.
    uint32_t IndexOf(uint32_t vertex) const {
        return uint32_t(std::find(m_vertices.begin(), m_vertices.begin() + m_count, vertex) - m_vertices.begin());
    }

    std::array<uint32_t, CacheSize> m_vertices{};
    uint32_t m_count = 0;
};

// The unemitted face with most vertices in the cache; Unused when none touches it.
uint32_t BestCachedFace(const CVertexCache& cache, const SVertexFaces& adjacency, const std::vector<uint32_t>& indices,
                        const std::vector<uint8_t>& emitted, std::vector<uint32_t>& cursor) {
    uint32_t best = Unused;
    uint32_t bestScore = 0;
    for (uint32_t i = 0; i < cache.Count(); ++i) {
        const uint32_t v = cache.At(i);
        uint32_t& first = cursor[v];
        // Emitted faces stay emitted, so the cursor moves past them for good and later calls do
        // not scan them again.
        while (first < adjacency.start[v + 1] && emitted[adjacency.faces[first]])
            ++first;
        const uint32_t last = std::min(adjacency.start[v + 1], first + CandidatesPerVertex);
        for (uint32_t k = first; k < last; ++k) {
            const uint32_t face = adjacency.faces[k];
            if (emitted[face])
                continue;
            uint32_t score = 0;
            for (uint32_t c = 0; c < 3; ++c)
                score += cache.Holds(indices[face * 3 + c]) ? 1 : 0;
            // A candidate scores at least 1, because it contains the cached vertex it was found
            // through. Ties go to the lower face number, which makes the result independent of the
            // cache order among equals.
            if (score > bestScore || (score == bestScore && face < best)) {
                best = face;
                bestScore = score;
            }
        }
    }
    return best;
}

}  // namespace

HRESULT D3DXOptimizeFaces(const void* indices, UINT faces, UINT vertices, BOOL indices32, DWORD* faceRemap) {
    std::vector<uint32_t> list;
    if (!indices || !faceRemap || !ReadIndices(indices, faces, vertices, indices32, list))
        return D3DERR_INVALIDCALL;
    const SVertexFaces adjacency(list, vertices);
    std::vector<uint32_t> cursor(adjacency.start.begin(), adjacency.start.end() - 1);
    std::vector<uint8_t> emitted(faces, 0);
    CVertexCache cache;
    uint32_t nextInOrder = 0;
    for (UINT out = 0; out < faces; ++out) {
        uint32_t face = BestCachedFace(cache, adjacency, list, emitted, cursor);
        if (face == Unused) {
            // Nothing cached leads to a face left over, so take the lowest one. The loop ends
            // because fewer than `faces` faces have been emitted here.
            while (emitted[nextInOrder])
                ++nextInOrder;
            face = nextInOrder;
        }
        emitted[face] = 1;
        faceRemap[out] = face;
        for (uint32_t c = 0; c < 3; ++c)
            cache.Use(list[face * 3 + c]);
    }
    return D3D_OK;
}

HRESULT D3DXOptimizeVertices(const void* indices, UINT faces, UINT vertices, BOOL indices32, DWORD* vertexRemap) {
    std::vector<uint32_t> list;
    if (!indices || !vertexRemap || !ReadIndices(indices, faces, vertices, indices32, list))
        return D3DERR_INVALIDCALL;
    std::vector<uint8_t> placed(vertices, 0);
    UINT next = 0;
    for (uint32_t v : list)
        if (!placed[v]) {
            placed[v] = 1;
            vertexRemap[next++] = v;
        }
    // Each vertex is placed once at most, so next cannot pass `vertices`. Indices 2 0 3 over 5
    // vertices give 2 0 3 and two Unused entries.
    std::fill(vertexRemap + next, vertexRemap + vertices, Unused);
    return D3D_OK;
}

UINT D3DXGetFVFVertexSize(DWORD fvf) {
    VertexLayout layout;
    return LayoutFromFVF(fvf, layout) ? layout.size : 0;
}

}  // namespace D3DX9
