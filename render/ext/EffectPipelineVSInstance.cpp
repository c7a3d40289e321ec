/*
 * Turns an atomic's geometry into one interleaved vertex stream for Direct3D 9. VSInstanceCallBack
 * settles whether the skin is used, has BuildLayout choose the elements and the stride, obtains a
 * declaration and a range of a vertex buffer, and has Fill write the vertices while that range is
 * locked. The SLayout is the contract between the two steps: Fill looks each element up in it and
 * skips those left out, so a new element needs a change in both. Vertex data comes from the first
 * morph target alone.
 */
#include "render/ext/EffectPipelineVS.h"

#include "platform/devices/d3d9/D3D9.h"
#include "render/core/RpGeometry.h"
#include "render/core/d3d9/RwD3D9Converters.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9InstanceFlags.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/objects/RpAtomic.h"

#include <vector>

namespace QNRw {

namespace {

using namespace D3D9;

// Bit of the geometry's instance flags that asks for tangents; BuildLayout honours it only when
// there are texture coordinates to derive them from.
constexpr uint32_t InstanceTangents = 0x10000;
constexpr uint8_t BoneIndexScale = 3;  // three constant registers a bone

// The element offsets, by usage, of the declaration built for the geometry.
struct SLayout {
    std::vector<D3DVERTEXELEMENT9> elements;
    // Doubles as the offset of the next element while the layout is built, and is the size of a
    // whole vertex once it is finished.
    uint32_t stride = 0;
    // Starts at the value for positions alone. Normals make it 6, colours add 8 and texture set i
    // adds 0x10 << i: normals, colours and two sets give 6 | 8 | 0x10 | 0x20 = 0x3E.
    uint16_t flags = 2;
};

bool DeviceTakesDec3N() {
    const D3DCAPS9* caps = RwD3D9GetCaps();
    // Without caps the answer is no, and vectors fall back to three floats.
    return caps && (caps->DeclTypes & D3DDTCAPS_DEC3N);
}

// Appends elements in a fixed order, each at the stride reached so far. A skinned geometry with
// normals, one texture set and tangents takes 12 + 4 + 8 + 4 + 16 + 4 = 48 bytes a vertex with
// DEC3N, and 64 with FLOAT3 vectors.
SLayout BuildLayout(const RpGeometry* geometry, bool skinned) {
    const BYTE vectorType = DeviceTakesDec3N() ? D3DDECLTYPE_DEC3N : D3DDECLTYPE_FLOAT3;
    SLayout layout;
    auto add = [&layout](BYTE type, BYTE usage, BYTE index) {
        layout.elements.push_back({0, WORD(layout.stride), type, D3DDECLMETHOD_DEFAULT, usage, index});
        layout.stride += RwD3D9GetDeclTypeSize(type);
    };
    add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
    if (geometry->flags & rpGEOMETRYNORMALS) {
        add(vectorType, D3DDECLUSAGE_NORMAL, 0);
        // A plain assignment is enough only because normals are handled before colours and texture
        // sets add their bits.
        layout.flags = 6;
    }
    if (geometry->flags & rpGEOMETRYPRELIT) {
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
        layout.flags |= 8;
    }
    for (int32_t i = 0; i < geometry->numTexCoordSets; ++i) {
        add(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, BYTE(i));
        layout.flags = uint16_t(layout.flags | (0x10u << i));
    }
    if ((RpD3D9GeometryGetInstanceFlags(geometry) & InstanceTangents) && geometry->numTexCoordSets > 0)
        add(vectorType, D3DDECLUSAGE_TANGENT, 0);
    if (skinned) {
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_BLENDWEIGHT, 0);
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES, 0);
    }
    // Direct3D needs this end marker to know where the declaration stops; Element stops at it too.
    layout.elements.push_back({0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0});
    return layout;
}

// Finds where the first vertex holds the given element; the caller steps on by the stride. Null
// means the layout lacks it, and type is then left untouched.
uint8_t* Element(uint8_t* base, const SLayout& layout, BYTE usage, BYTE index, uint32_t* type) {
    for (const D3DVERTEXELEMENT9& element : layout.elements) {
        if (element.Stream == 0xFF)
            break;
        if (element.Usage == usage && element.UsageIndex == index) {
            *type = element.Type;
            return base + element.Offset;
        }
    }
    return nullptr;
}

// A first weight above one means the vertex follows its first bone alone.
void ClampWeights(RpSkin* skin, uint32_t vertices) {
    // The clamp is written into the skin's own weights, not a copy. Running it again changes
    // nothing, as a clamped weight is exactly 1.
    float* weights = skin->vertexBoneWeights;
    for (uint32_t v = 0; v < vertices; ++v) {
        float* record = weights + size_t(v) * 4;
        if (record[0] > 1.0f) {
            record[0] = 1.0f;
            record[1] = record[2] = record[3] = 0.0f;
        }
    }
}

// Unpacks four bone numbers a vertex, lowest byte first, and stores each as a register offset:
// 0x00000201 gives bones 1, 2, 0, 0 and, without a remap, bytes 3, 6, 0, 0. The element is a
// D3DCOLOR, so the shader receives bytes 0 to 3 as z, y, x, w, scaled to the range 0 to 1.
void FillBoneIndices(uint8_t* destination, const RpSkin* skin, uint32_t vertices, uint32_t stride) {
    const bool split = skin->numMeshes > 0 && skin->remap;
    for (uint32_t v = 0; v < vertices; ++v, destination += stride) {
        const uint32_t bones = skin->vertexBoneIndices[v];
        for (int k = 0; k < 4; ++k) {
            uint8_t bone = uint8_t(bones >> (8 * k));
            // The bound keeps the lookup inside the remap table; a number past the skin's bones
            // goes through unmapped.
            if (split && bone < skin->numBones)
                bone = skin->remap[bone];
            // The product has to fit a byte; the last of 58 palette slots gives 57 * 3 = 171.
            destination[k] = uint8_t(bone * BoneIndexScale);
        }
    }
}

void Fill(uint8_t* base, RpGeometry* geometry, RpSkin* skin, RwD3D9InstanceData* data, const SLayout& layout) {
    const uint32_t count = uint32_t(geometry->numVertices);
    const uint32_t stride = layout.stride;
    const RpMorphTarget& target = geometry->morphTarget[0];
    uint32_t type = 0;
    if (uint8_t* at = Element(base, layout, D3DDECLUSAGE_POSITION, 0, &type))
        RwD3D9InstanceVectors(type, at, target.verts, count, stride);
    if (uint8_t* at = Element(base, layout, D3DDECLUSAGE_NORMAL, 0, &type))
        RwD3D9InstanceVectors(type, at, target.normals, count, stride);
    RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
    if (uint8_t* at = Element(base, layout, D3DDECLUSAGE_COLOR, 0, &type)) {
        // Colours are converted mesh by mesh because each mesh records its own result in
        // vertexAlpha. Source and destination both start at the mesh's first vertex, so the mesh
        // ranges must be set before this runs.
        for (uint32_t i = 0; i < data->numMeshes; ++i)
            meshes[i].vertexAlpha =
                RwD3D9InstanceColors(at + size_t(meshes[i].firstVertex) * stride,
                                     geometry->preLitLum + meshes[i].firstVertex, meshes[i].vertexCount, stride);
    }
    const auto* const* sets = reinterpret_cast<const RwV2d* const*>(geometry->texCoords);
    for (int32_t i = 0; i < geometry->numTexCoordSets; ++i)
        if (uint8_t* at = Element(base, layout, D3DDECLUSAGE_TEXCOORD, BYTE(i), &type))
            RwD3D9InstanceTexCoords(type, at, sets[i], count, stride);
    if (uint8_t* at = Element(base, layout, D3DDECLUSAGE_TANGENT, 0, &type))
        RwD3D9InstanceTangents(type, at, target.verts, target.normals, nullptr, sets[geometry->numTexCoordSets - 1],
                               data, stride);
    if (!skin)
        return;
    ClampWeights(skin, count);
    if (uint8_t* at = Element(base, layout, D3DDECLUSAGE_BLENDWEIGHT, 0, &type))
        RwD3D9InstanceWeights(type, at, skin->vertexBoneWeights, count, stride);
    if (uint8_t* at = Element(base, layout, D3DDECLUSAGE_BLENDINDICES, 0, &type))
        FillBoneIndices(at, skin, count, stride);
}

}  // namespace

RwBool VSInstanceCallBack(void* object, RwD3D9InstanceData* data, RwBool reinstance) {
    auto* atomic = static_cast<RpAtomic*>(object);
    RpGeometry* geometry = atomic ? atomic->geometry : nullptr;
    if (reinstance || !geometry)
        return 0;
    RpSkin* skin = RpSkinGeometryGetSkin(geometry);
    // A skin for fewer vertices than the geometry has cannot be read for all of
    // them.
    if (skin && skin->numVertices < geometry->numVertices)
        skin = nullptr;
    const uint32_t vertices = uint32_t(geometry->numVertices);
    data->totalVertices = vertices;
    data->useStreamOffsets = 0;
    const SLayout layout = BuildLayout(geometry, skin != nullptr);
    RwD3D9VertexStream& stream = data->streams[0];
    stream.stride = layout.stride;
    stream.elementFlags = layout.flags;
    if (!RwD3D9CreateVertexDeclarationCached(layout.elements.data(), &data->vertexDeclaration))
        return 0;
    stream.pooled = 1;
    if (!RwD3D9CreateVertexBuffer(stream.stride, stream.stride * vertices, &stream.vertexBuffer, &stream.offset))
        return 0;
    RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
    // Draws address the whole buffer, so each mesh is shifted by the vertices that precede this
    // range: offset 4800 at stride 48 is 100 vertices, and a mesh starting at vertex 20 gets base
    // 120. This relies on the offset being a multiple of the stride.
    for (uint32_t i = 0; i < data->numMeshes; ++i)
        meshes[i].baseVertex = stream.offset / stream.stride + meshes[i].firstVertex;
    void* base = nullptr;
    // Only this geometry's own range is locked, as the buffer comes from a pool.
    if (FAILED(stream.vertexBuffer->Lock(stream.offset, stream.stride * vertices, &base, D3DLOCK_NOSYSLOCK)))
        return 0;
    Fill(static_cast<uint8_t*>(base), geometry, skin, data, layout);
    stream.vertexBuffer->Unlock();
    return 1;
}

}  // namespace QNRw
