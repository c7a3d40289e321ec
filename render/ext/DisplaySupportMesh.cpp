/*
 * Turns faces into a cache-ordered triangle list with a matching vertex order. OptimizeMeshIndices
 * drives the rest: it packs the corners, merges equal vertices through WeldVertices and
 * RemapIndices, lets D3DX order the faces and then the vertices, and has ApplyInverseVertexRemap
 * renumber the indices. The vertex order is worked out from the reordered indices, so the face
 * step has to come first.
 */
#include "render/ext/DisplaySupport.h"

#include "platform/devices/d3dx9/D3DX9.h"

#include <cstddef>
#include <vector>

namespace QNRw {

namespace {

constexpr uint32_t NoVertex = 0xFFFFFFFF;
constexpr uint32_t WordsPerFace = 4;

}  // namespace

uint32_t WeldVertices(void* context, uint32_t vertexCount, VertexEqualFunction equal, uint32_t* map) {
    if (vertexCount == 0)
        return 0;
    // Each vertex is compared with the representatives alone. If 2 equals 0 and the others differ,
    // four vertices give the map 0, 1, 0, 3 and the answer 3.
    std::vector<uint32_t> representatives;
    for (uint32_t vertex = 0; vertex < vertexCount; ++vertex) {
        map[vertex] = vertex;
        bool welded = false;
        for (uint32_t representative : representatives)
            if (equal(context, representative, vertex)) {
                map[vertex] = representative;
                welded = true;
                break;
            }
        if (!welded)
            representatives.push_back(vertex);
    }
    return uint32_t(representatives.size());
}

void RemapIndices(uint16_t* indices, uint32_t count, const uint32_t* map, uint32_t vertexCount) {
    for (uint32_t i = 0; i < count; ++i)
        if (indices[i] < vertexCount)
            indices[i] = uint16_t(map[indices[i]]);
}

void ApplyInverseVertexRemap(uint16_t* indices, uint32_t count, const uint32_t* vertexRemap, uint32_t vertexCount) {
    // Turns the table round, from new-to-old into old-to-new: vertexRemap {2, 0, 1} gives
    // newPosition {1, 2, 0}, so an index 2 becomes 0.
    std::vector<uint32_t> newPosition(vertexCount, NoVertex);
    for (uint32_t position = 0; position < vertexCount; ++position)
        if (vertexRemap[position] < vertexCount)
            newPosition[vertexRemap[position]] = position;
    for (uint32_t i = 0; i < count; ++i)
        if (indices[i] < vertexCount)
            indices[i] = uint16_t(newPosition[indices[i]]);
}

uint32_t OptimizeMeshIndices(void* context, VertexEqualFunction equal, const uint16_t* faces, uint32_t faceCount,
                             uint32_t vertexCount, uint16_t* outIndices, uint32_t* outVertexRemap) {
    if (!faces || faceCount == 0)
        return 0;
    std::vector<uint16_t> packed(std::size_t(faceCount) * 3);
    for (uint32_t face = 0; face < faceCount; ++face)
        for (uint32_t corner = 0; corner < 3; ++corner)
            packed[std::size_t(face) * 3 + corner] = faces[std::size_t(face) * WordsPerFace + corner];
    uint32_t result = vertexCount;
    // Welding changes indices only. Representatives keep their old numbers, which can lie above
    // the welded count, so the D3DX calls below still get vertexCount.
    if (context && equal) {
        std::vector<uint32_t> map(vertexCount);
        result = WeldVertices(context, vertexCount, equal, map.data());
        RemapIndices(packed.data(), uint32_t(packed.size()), map.data(), vertexCount);
    }
    std::vector<D3D9::DWORD> faceOrder(faceCount);
    if (D3D9::FAILED(D3DX9::D3DXOptimizeFaces(packed.data(), faceCount, vertexCount, 0, faceOrder.data())))
        for (uint32_t face = 0; face < faceCount; ++face)
            faceOrder[face] = face;
    // faceOrder holds the old face for each new position; after a failed D3DX call it is the
    // identity and the faces keep their order.
    for (uint32_t position = 0; position < faceCount; ++position)
        for (uint32_t corner = 0; corner < 3; ++corner)
            outIndices[std::size_t(position) * 3 + corner] = packed[std::size_t(faceOrder[position]) * 3 + corner];
    if (D3D9::FAILED(D3DX9::D3DXOptimizeVertices(outIndices, faceCount, vertexCount, 0, outVertexRemap)))
        for (uint32_t vertex = 0; vertex < vertexCount; ++vertex)
            outVertexRemap[vertex] = vertex;
    ApplyInverseVertexRemap(outIndices, faceCount * 3, outVertexRemap, vertexCount);
    return result;
}

}  // namespace QNRw
