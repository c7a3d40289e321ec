/*
 * Turns the two Direct3D ways of describing a vertex, flexible format bits and element lists, into
 * one table of byte offsets, and turns primitive counts into vertex counts. The two layout
 * functions reset their out argument first, then fill in what they recognise, so after a false
 * return it may hold a partial result. The bit form implies its offsets by a fixed field order,
 * while the element form states them and needs DeclTypeSize only for extents.
 */
#include "platform/d3d9/VertexLayout.h"

namespace D3D9 {

uint32_t DeclTypeSize(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1: return 4;
    case D3DDECLTYPE_FLOAT2: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N:
    case D3DDECLTYPE_FLOAT16_2: return 4;
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4: return 8;
    default: return 0;
    }
}

// Walks the fields in the fixed order the format lays them out, with offset as a running total.
// Position, diffuse and one two-float texture set give position 0, diffuse 12, texCoord0 16 and
// size 24.
bool LayoutFromFVF(DWORD fvf, VertexLayout& layout) {
    layout = VertexLayout{};
    uint32_t offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
        layout.position = 0;
        offset = 12;
        break;
    case D3DFVF_XYZRHW:
        layout.pretransformed = true;
        layout.position = 0;
        offset = 16;
        break;
    // No position bits: the remaining fields start at byte 0 and position stays -1.
    case 0:
        break;
    default:
        // Blend weights and XYZW are not drawn by this layer.
        return false;
    }
    // The normal, point size and specular are not recorded, but their bytes must still be counted
    // or each later offset would be too low.
    if (fvf & D3DFVF_NORMAL) {
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuse = static_cast<int32_t>(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        offset += 4;
    }
    const uint32_t texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (texCount > 8) {
        return false;
    }
    for (uint32_t set = 0; set < texCount; ++set) {
        // Bits 16 + 2 * set: 0 two floats, 1 three, 2 four, 3 one.
        static constexpr uint32_t kCoordBytes[] = {8, 12, 16, 4};
        if (set == 0) {
            layout.texCoord0 = static_cast<int32_t>(offset);
        }
        // Each set has its own two-bit code. Code 0 means two floats, so a format that leaves
        // these bits clear gets 8 bytes per set.
        offset += kCoordBytes[(fvf >> (16 + 2 * set)) & 3];
    }
    layout.size = offset;
    return true;
}

bool LayoutFromElements(const std::vector<D3DVERTEXELEMENT9>& elements, VertexLayout& layout) {
    layout = VertexLayout{};
    for (const D3DVERTEXELEMENT9& element : elements) {
        const uint32_t bytes = DeclTypeSize(element.Type);
        // A size of 0 marks a type DeclTypeSize does not know, which fails the whole list rather
        // than just the one element.
        if (bytes == 0 || element.Stream >= 16) {
            return false;
        }
        if (element.Stream > layout.lastStream) {
            layout.lastStream = element.Stream;
        }
        if (element.Stream != 0) {
            continue;
        }
        // The size is the furthest end of a stream-0 element, not a sum, so gaps and list order do
        // not matter: 12 bytes at 0 and 4 bytes at 20 give 24. This comes before the usage tests
        // so that elements not drawn from still count.
        if (element.Offset + bytes > layout.size) {
            layout.size = element.Offset + bytes;
        }
        const int32_t offset = element.Offset;
        if (element.UsageIndex != 0) {
            continue;
        }
        if (element.Usage == D3DDECLUSAGE_POSITIONT && element.Type == D3DDECLTYPE_FLOAT4) {
            layout.pretransformed = true;
            layout.position = offset;
        } else if (element.Usage == D3DDECLUSAGE_POSITION && element.Type == D3DDECLTYPE_FLOAT3) {
            layout.position = offset;
        } else if (element.Usage == D3DDECLUSAGE_COLOR && element.Type == D3DDECLTYPE_D3DCOLOR) {
            layout.diffuse = offset;
        } else if (element.Usage == D3DDECLUSAGE_TEXCOORD && element.Type == D3DDECLTYPE_FLOAT2) {
            layout.texCoord0 = offset;
        }
    }
    return true;
}

uint32_t VertexCountOf(D3DPRIMITIVETYPE type, uint32_t primitiveCount) {
    // Without this, strips and fans would answer 1 or 2 vertices for an empty draw. Otherwise four
    // triangles take 12 vertices as a list and 6 as a strip.
    if (primitiveCount == 0) {
        return 0;
    }
    switch (type) {
    case D3DPT_POINTLIST: return primitiveCount;
    case D3DPT_LINELIST: return primitiveCount * 2;
    case D3DPT_LINESTRIP: return primitiveCount + 1;
    case D3DPT_TRIANGLELIST: return primitiveCount * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitiveCount + 2;
    default: return 0;
    }
}

}  // namespace D3D9
