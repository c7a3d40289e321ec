#pragma once

#include "platform/devices/d3d9/Types.h"

#include <array>
#include <vector>

namespace D3D9 {

// One input of the fixed function: its stream, byte offset and element type.
struct VertexAttribute {
    int32_t offset = -1;
    uint8_t stream = 0;
    uint8_t type = D3DDECLTYPE_UNUSED;

    bool Present() const { return offset >= 0; }
    bool operator==(const VertexAttribute&) const = default;
};

constexpr uint32_t kMaxVertexStreams = 16;
constexpr uint32_t kMaxTexCoordSets = 8;

// Where a vertex keeps what the fixed-function drawing reads.
struct VertexLayout {
    bool pretransformed = false;
    VertexAttribute position;
    VertexAttribute normal;
    VertexAttribute diffuse;
    VertexAttribute specular;
    std::array<VertexAttribute, kMaxTexCoordSets> texCoords{};
    // A point's size in pixels.
    VertexAttribute pointSize;
    // Bytes of one vertex the elements of stream 0 describe (its smallest stride).
    uint32_t size = 0;
    // The same for every stream; 0 for a stream no element reads.
    std::array<uint32_t, kMaxVertexStreams> streamBytes{};
    // Highest stream the elements read.
    uint32_t lastStream = 0;

    bool operator==(const VertexLayout&) const = default;
};

// Layout of a flexible vertex format; false when the bits make no valid format.
// Blend weights are skipped (vertex blending is not drawn).
bool LayoutFromFVF(DWORD fvf, VertexLayout& layout);
// Layout of an element list (end marker excluded).
bool LayoutFromElements(const std::vector<D3DVERTEXELEMENT9>& elements, VertexLayout& layout);
// Components an element type gives a shader input (1 to 4); 0 for an unknown type.
uint32_t DeclTypeComponents(BYTE type);
// Bytes an element type takes; 0 for an unknown type.
uint32_t DeclTypeSize(BYTE type);
// The D3DDTCAPS_ bit a type needs, 0 for the types every device takes.
DWORD DeclTypeCap(BYTE type);

// Vertices a draw of primitiveCount primitives of the type reads; 0 for an unknown type.
uint32_t VertexCountOf(D3DPRIMITIVETYPE type, uint32_t primitiveCount);

}  // namespace D3D9
