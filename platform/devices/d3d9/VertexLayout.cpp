/*
 * Works out where the fixed-function inputs lie inside a vertex, from either an FVF code or a list
 * of vertex elements. Both routes start from an empty layout, in which an input not mentioned
 * keeps offset -1, and fill in attributes and the bytes needed per stream. An FVF implies its
 * offsets, so they are added up in a fixed order on stream 0, while elements bring their own
 * streams and offsets. Both rely on the type size table, whose 0 marks an unknown type.
 */
#include "platform/devices/d3d9/VertexLayout.h"

#include <algorithm>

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

uint32_t DeclTypeComponents(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1: return 1;
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_FLOAT16_2: return 2;
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N: return 3;
    // The known types left over all have four components, so the size lookup only tells them from
    // unknown ones, which give 0.
    default: return DeclTypeSize(type) ? 4 : 0;
    }
}

DWORD DeclTypeCap(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_UBYTE4N: return D3DDTCAPS_UBYTE4N;
    case D3DDECLTYPE_SHORT2N: return D3DDTCAPS_SHORT2N;
    case D3DDECLTYPE_SHORT4N: return D3DDTCAPS_SHORT4N;
    case D3DDECLTYPE_USHORT2N: return D3DDTCAPS_USHORT2N;
    case D3DDECLTYPE_USHORT4N: return D3DDTCAPS_USHORT4N;
    case D3DDECLTYPE_UDEC3: return D3DDTCAPS_UDEC3;
    case D3DDECLTYPE_DEC3N: return D3DDTCAPS_DEC3N;
    case D3DDECLTYPE_FLOAT16_2: return D3DDTCAPS_FLOAT16_2;
    case D3DDECLTYPE_FLOAT16_4: return D3DDTCAPS_FLOAT16_4;
    // An unknown type also ends here, so 0 does not show that a type is valid; DeclTypeSize tells
    // that.
    default: return 0;
    }
}

namespace {

// Puts an attribute at the running offset of stream 0 and moves the offset past it, so the order
// of the calls decides the layout.
VertexAttribute Place(uint32_t& offset, BYTE type) {
    VertexAttribute attribute{static_cast<int32_t>(offset), 0, type};
    offset += DeclTypeSize(type);
    return attribute;
}

}  // namespace

bool LayoutFromFVF(DWORD fvf, VertexLayout& layout) {
    layout = VertexLayout{};
    uint32_t offset = 0;
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    switch (position) {
    // A code without a position is accepted; the position attribute then stays absent.
    case 0: break;
    case D3DFVF_XYZRHW:
        layout.pretransformed = true;
        layout.position = Place(offset, D3DDECLTYPE_FLOAT4);
        break;
    case D3DFVF_XYZW: layout.position = Place(offset, D3DDECLTYPE_FLOAT4); break;
    default:
        // XYZ, then XYZB1 to XYZB5 with one to five blend floats after the position.
        if (position > D3DFVF_XYZB5 || (position & 1)) {
            return false;
        }
        layout.position = Place(offset, D3DDECLTYPE_FLOAT3);
        // Skips the blend floats so that later fields land correctly. The position codes go up in
        // twos after XYZRHW (4): XYZB3 is 10, which gives (10 - 4) / 2 = 3 floats, and the next
        // field starts at 12 + 12 = 24.
        offset += position == D3DFVF_XYZ ? 0 : 4 * ((position - D3DFVF_XYZRHW) / 2);
        break;
    }
    // From here on the order of the tests is the order in which an FVF vertex stores its fields,
    // so they must not be rearranged.
    if (fvf & D3DFVF_NORMAL) {
        layout.normal = Place(offset, D3DDECLTYPE_FLOAT3);
    }
    if (fvf & D3DFVF_PSIZE) {
        layout.pointSize = Place(offset, D3DDECLTYPE_FLOAT1);
    }
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuse = Place(offset, D3DDECLTYPE_D3DCOLOR);
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout.specular = Place(offset, D3DDECLTYPE_D3DCOLOR);
    }
    const uint32_t texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field has four bits and can read up to 15, more than texCoords holds. A false
    // return leaves the layout partly filled.
    if (texCount > kMaxTexCoordSets) {
        return false;
    }
    for (uint32_t set = 0; set < texCount; ++set) {
        // Bits 16 + 2 * set: 0 two floats, 1 three, 2 four, 3 one.
        static constexpr BYTE kCoordTypes[] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4,
                                               D3DDECLTYPE_FLOAT1};
        // With XYZ, DIFFUSE and one set of two floats, the position is at 0, the colour at 12, the
        // set at 16, and the size comes to 24.
        layout.texCoords[set] = Place(offset, kCoordTypes[(fvf >> (16 + 2 * set)) & 3]);
    }
    layout.size = offset;
    layout.streamBytes[0] = offset;
    return true;
}

bool LayoutFromElements(const std::vector<D3DVERTEXELEMENT9>& elements, VertexLayout& layout) {
    layout = VertexLayout{};
    for (const D3DVERTEXELEMENT9& element : elements) {
        const uint32_t bytes = DeclTypeSize(element.Type);
        // The end marker has the unused type with size 0, so a list that still includes it is
        // refused here.
        if (bytes == 0 || element.Stream >= kMaxVertexStreams) {
            return false;
        }
        layout.lastStream = std::max<uint32_t>(layout.lastStream, element.Stream);
        uint32_t& streamBytes = layout.streamBytes[element.Stream];
        // Keeps the furthest end of any element, so elements may come in any order and gaps
        // between them count: a FLOAT3 at 0 and a D3DCOLOR at 16 need 20 bytes.
        streamBytes = std::max<uint32_t>(streamBytes, element.Offset + bytes);
        const VertexAttribute attribute{element.Offset, static_cast<uint8_t>(element.Stream), element.Type};
        switch (element.Usage) {
        case D3DDECLUSAGE_POSITIONT:
            // A transformed position wins in either order: it overwrites an earlier POSITION, and
            // the flag makes a later one be ignored.
            if (element.UsageIndex == 0) {
                layout.pretransformed = true;
                layout.position = attribute;
            }
            break;
        case D3DDECLUSAGE_POSITION:
            if (element.UsageIndex == 0 && !layout.pretransformed) {
                layout.position = attribute;
            }
            break;
        case D3DDECLUSAGE_NORMAL:
            if (element.UsageIndex == 0) {
                layout.normal = attribute;
            }
            break;
        case D3DDECLUSAGE_COLOR:
            if (element.UsageIndex == 0) {
                layout.diffuse = attribute;
            } else if (element.UsageIndex == 1) {
                layout.specular = attribute;
            }
            break;
        case D3DDECLUSAGE_PSIZE:
            if (element.UsageIndex == 0) {
                layout.pointSize = attribute;
            }
            break;
        case D3DDECLUSAGE_TEXCOORD:
            if (element.UsageIndex < kMaxTexCoordSets) {
                layout.texCoords[element.UsageIndex] = attribute;
            }
            break;
        // Other usages, like unused usage indices above, set no attribute, but their bytes and
        // stream have already been counted.
        default: break;
        }
    }
    layout.size = layout.streamBytes[0];
    return true;
}

uint32_t VertexCountOf(D3DPRIMITIVETYPE type, uint32_t primitiveCount) {
    // Without this, strips and fans would ask for one or two vertices to draw nothing.
    if (primitiveCount == 0) {
        return 0;
    }
    switch (type) {
    case D3DPT_POINTLIST: return primitiveCount;
    case D3DPT_LINELIST: return primitiveCount * 2;
    // Each primitive of a strip or fan after the first adds one vertex: 4 triangles take 6
    // vertices as a strip but 12 as a list.
    case D3DPT_LINESTRIP: return primitiveCount + 1;
    case D3DPT_TRIANGLELIST: return primitiveCount * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitiveCount + 2;
    default: return 0;
    }
}

}  // namespace D3D9
