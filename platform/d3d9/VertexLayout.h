#pragma once

#include "platform/d3d9/Types.h"

#include <vector>

namespace D3D9 {

// Where a vertex keeps what the fixed-function drawing reads; -1 for absent.
struct VertexLayout {
    bool pretransformed = false;
    int32_t position = -1;
    int32_t diffuse = -1;
    int32_t texCoord0 = -1;
    // Bytes of one vertex the format describes (its smallest stride).
    uint32_t size = 0;
    // Highest stream the elements read.
    uint32_t lastStream = 0;
};

// Layout of a flexible vertex format; false when the bits make no valid format.
bool LayoutFromFVF(DWORD fvf, VertexLayout& layout);
// Layout of an element list (end marker excluded); only stream-0 attributes are placed.
bool LayoutFromElements(const std::vector<D3DVERTEXELEMENT9>& elements, VertexLayout& layout);
// Bytes an element type takes; 0 for an unknown type.
uint32_t DeclTypeSize(BYTE type);

// Vertices a draw of primitiveCount primitives of the type reads; 0 for an unknown type.
uint32_t VertexCountOf(D3DPRIMITIVETYPE type, uint32_t primitiveCount);

}  // namespace D3D9
