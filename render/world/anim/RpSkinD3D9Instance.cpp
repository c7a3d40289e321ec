/*
 * Turns a skinned geometry into Direct3D 9 vertex buffers. The instance callback first decides
 * between vertex shader and processor skinning and stores the choice in the skin, then has the
 * streams, declaration and buffers made, and finally fills the wanted parts. Part bits tie the
 * steps together: the layout records which parts a stream holds, and the fill uses those bits to
 * choose the streams to lock. The declaration is read back from Direct3D to find where an element
 * goes.
 */
#include "render/world/anim/RpSkinD3D9.h"

#include "render/core/RpGeometry.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/d3d9/RwD3D9Accessors.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9InstanceFlags.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/objects/RpAtomic.h"

#include <algorithm>
#include <vector>

using namespace D3D9;

namespace {

// Part bits: 0x2 position, 0x4 normals, 0x8 prelit colours, 0x10 shifted by i for texture set i,
// so 0xFFF has room for eight sets.
constexpr uint32_t AllParts = 0xFFF;
constexpr uint32_t TangentParts = 0xFF2;
// Lies above the part bits, so a wish for tangents alone does not count as a part for stream 0.
constexpr uint32_t InstanceTangents = 0x10000;
constexpr uint8_t NoSlot = 0xFF;
// The declaration-type bit of UBYTE4 (the layer names only the normalised types).
constexpr DWORD DeclTypeUByte4 = 0x1;

const D3DCAPS9& Caps() {
    static const D3DCAPS9 none{};
    const D3DCAPS9* caps = RwD3D9GetCaps();
    return caps ? *caps : none;
}

bool DeclType(uint32_t bit) {
    return (Caps().DeclTypes & bit) != 0;
}

bool StreamOffsets() {
    return (Caps().DevCaps2 & D3DDEVCAPS2_STREAMOFFSET) != 0;
}

// A stream of its own: a buffer at offset 0 that is neither pooled nor rewritten every frame.
bool OwnBuffer(const RwD3D9VertexStream& stream) {
    return stream.vertexBuffer && !stream.pooled && !stream.keep && stream.offset == 0;
}

// Pooled ranges go back by the size they were taken with, stride times totalVertices, so this has
// to run before totalVertices changes. Buffers in streams marked keep are forgotten, not
// destroyed. Clearing the records also sets the strides to 0, from which the layout counts.
void ReleaseStreams(RwD3D9InstanceData* data) {
    for (RwD3D9VertexStream& stream : data->streams) {
        if (stream.vertexBuffer) {
            if (stream.pooled)
                RwD3D9DestroyVertexBuffer(stream.stride, stream.stride * data->totalVertices, stream.vertexBuffer,
                                          stream.offset);
            else if (OwnBuffer(stream))
                RwD3D9DynamicVertexBufferDestroy(stream.vertexBuffer);
        }
        stream = RwD3D9VertexStream{};
    }
}

// The weight type by the number of weights and the device's declaration types.
BYTE WeightType(int32_t weights) {
    // Two weights prefer two-component types and three prefer DEC3N, which packs them into 4
    // bytes. D3DCOLOR comes last as the choice that needs no capability bit.
    if (weights == 2) {
        if (DeclType(D3DDTCAPS_USHORT2N))
            return D3DDECLTYPE_USHORT2N;
        if (DeclType(D3DDTCAPS_SHORT2N))
            return D3DDECLTYPE_SHORT2N;
        if (DeclType(D3DDTCAPS_DEC3N))
            return D3DDECLTYPE_DEC3N;
    } else if (weights == 3 && DeclType(D3DDTCAPS_DEC3N)) {
        return D3DDECLTYPE_DEC3N;
    } else if (weights >= 3) {
        if (DeclType(D3DDTCAPS_USHORT4N))
            return D3DDECLTYPE_USHORT4N;
        if (DeclType(D3DDTCAPS_SHORT4N))
            return D3DDECLTYPE_SHORT4N;
    }
    return DeclType(D3DDTCAPS_UBYTE4N) ? D3DDECLTYPE_UBYTE4N : D3DDECLTYPE_D3DCOLOR;
}

// Collects declaration elements while the stream records grow with them. A stream's stride doubles
// as the offset of its next element: position and normal of 12 bytes and a colour of 4 land at 0,
// 12 and 24, leaving a stride of 28. The strides must be 0 at the start.
class CLayout {
public:
    CLayout(RwD3D9InstanceData* data, uint32_t instanceFlags, WORD lastStream)
        : m_data(data), m_flags(instanceFlags), m_last(lastStream) {}

    // Puts the element in stream 0 when the instance flags hold `bit`, else in the last stream.
    void Add(uint32_t bit, BYTE type, BYTE usage, BYTE index, uint32_t part) {
        AddTo((m_flags & bit) ? 0 : m_last, type, usage, index, part);
    }
    void AddTo(WORD stream, BYTE type, BYTE usage, BYTE index, uint32_t part) {
        RwD3D9VertexStream& record = m_data->streams[stream];
        m_elements.push_back({stream, WORD(record.stride), type, D3DDECLMETHOD_DEFAULT, usage, index});
        record.stride += RwD3D9GetDeclTypeSize(type);
        record.elementFlags = uint16_t(record.elementFlags | part);
    }
    // To be called once, since it appends the end marker to the member list. Elements were added
    // by kind, so they are first put in order of stream and offset.
    std::vector<D3DVERTEXELEMENT9> Finish() {
        std::stable_sort(m_elements.begin(), m_elements.end(),
                         [](const D3DVERTEXELEMENT9& a, const D3DVERTEXELEMENT9& b) {
                             return a.Stream != b.Stream ? a.Stream < b.Stream : a.Offset < b.Offset;
                         });
        m_elements.push_back({0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0});
        return m_elements;
    }
    WORD Last() const { return m_last; }

private:
    RwD3D9InstanceData* m_data;
    uint32_t m_flags;
    WORD m_last;
    std::vector<D3DVERTEXELEMENT9> m_elements;
};

// Positions and normals go to stream 0 whatever the flags say, since the processor writes the
// deformed ones there; colours and texture sets can live in the last stream.
void SoftwareElements(const RpGeometry* geometry, CLayout& layout) {
    layout.AddTo(0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 0x2);
    if (geometry->flags & rpGEOMETRYNORMALS)
        layout.AddTo(0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 0x4);
    if (geometry->flags & rpGEOMETRYPRELIT)
        layout.Add(0x8, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 0x8);
    for (int32_t i = 0; i < geometry->numTexCoordSets; ++i)
        layout.Add(0x10u << i, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, BYTE(i), 0x10u << i);
}

void ShaderElements(const RpGeometry* geometry, const RpSkin* skin, uint32_t instanceFlags, CLayout& layout) {
    const BYTE vectorType = DeclType(D3DDTCAPS_DEC3N) ? D3DDECLTYPE_DEC3N : D3DDECLTYPE_FLOAT3;
    layout.Add(0x2, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 0x2);
    if (geometry->flags & rpGEOMETRYNORMALS)
        layout.Add(0x4, vectorType, D3DDECLUSAGE_NORMAL, 0, 0x4);
    // Tangents follow their inputs: if position or a texture set is flagged for stream 0 they go
    // there too, otherwise to the last stream.
    if (instanceFlags & InstanceTangents)
        layout.AddTo((instanceFlags & TangentParts) ? 0 : layout.Last(), vectorType, D3DDECLUSAGE_TANGENT, 0, 0);
    if (geometry->flags & rpGEOMETRYPRELIT)
        layout.Add(0x8, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 0x8);
    const auto* const* sets = reinterpret_cast<const RwV2d* const*>(geometry->texCoords);
    for (int32_t i = 0; i < geometry->numTexCoordSets; ++i)
        layout.Add(0x10u << i, BYTE(RwD3D9GetTexCoordDeclType(sets[i], uint32_t(geometry->numVertices))),
                   D3DDECLUSAGE_TEXCOORD, BYTE(i), 0x10u << i);
    if (skin->maxWeights > 1)
        layout.AddTo(layout.Last(), WeightType(skin->maxWeights), D3DDECLUSAGE_BLENDWEIGHT, 0, 0);
    // Two indices fit SHORT2, which needs no capability bit; three or four take UBYTE4 where the
    // device has it and the wider SHORT4 otherwise.
    const BYTE indexType = skin->maxWeights <= 2           ? D3DDECLTYPE_SHORT2
                           : DeclType(DeclTypeUByte4) ? D3DDECLTYPE_UBYTE4
                                                          : D3DDECLTYPE_SHORT4;
    layout.AddTo(layout.Last(), indexType, D3DDECLUSAGE_BLENDINDICES, 0, 0);
}

// Gives a stream a range of a pooled buffer, a dynamic buffer of its own or, for processor
// skinning, no buffer yet but the keep mark. On failure, buffers already made stay in the records
// until the next release.
bool MakeBuffers(RwD3D9InstanceData* data, const RpSkin* skin, int streams) {
    const uint32_t vertices = data->totalVertices;
    // A lone pooled stream works without stream offset support, because its offset is later folded
    // into the meshes' base vertices.
    if (streams == 1 && data->streams[0].pooled) {
        RwD3D9VertexStream& stream = data->streams[0];
        return RwD3D9CreateVertexBuffer(stream.stride, stream.stride * vertices, &stream.vertexBuffer,
                                        &stream.offset);
    }
    for (int i = 0; i < streams; ++i) {
        RwD3D9VertexStream& stream = data->streams[i];
        if (stream.pooled && StreamOffsets()) {
            if (!RwD3D9CreateVertexBuffer(stream.stride, stream.stride * vertices, &stream.vertexBuffer,
                                          &stream.offset))
                return false;
            continue;
        }
        // The mark must go, or the release would hand this buffer to a pool it did not come from.
        stream.pooled = 0;
        stream.offset = 0;
        if (!skin->useVertexShader && (StreamOffsets() || streams == 1))
            stream.keep = 1;
        else if (!RwD3D9DynamicVertexBufferCreate(stream.stride * vertices, &stream.vertexBuffer))
            return false;
    }
    return true;
}

// The 256-entry table from bone index to the first register of its palette entry.
void BoneRegisterTable(RpSkin* skin, const RpHAnimHierarchy* hierarchy, uint8_t table[256]) {
    std::fill(table, table + 256, uint8_t(0));
    const int32_t nodes = hierarchy ? hierarchy->numNodes : skin->numBones;
    if (skin->numMeshes > 0) {
        // With 40 nodes a first remap entry of 0xFF becomes 0, so bone 0 gets a slot; the change
        // stays in the skin.
        if (skin->numBones > 0 && skin->remap[0] >= nodes)
            skin->remap[0] = 0;
        // A palette entry takes three registers, so slot 5 starts at register 15. Bones without a
        // slot keep register 0.
        for (int32_t i = 0; i < std::min(nodes, skin->numBones); ++i)
            if (skin->remap[i] < NoSlot)
                table[i] = uint8_t(skin->remap[i] * 3);
    } else if (nodes <= RpSkinD3D9GetCaps().paletteBones) {
        for (int32_t i = 0; i < std::min(nodes, 256); ++i)
            table[i] = uint8_t(i * 3);
    } else {
        // Too many nodes for the palette, so slots follow the used-bones list. With used bones 2,
        // 5 and 9, bone 5 gets register 3; the palette has to be loaded in the same order.
        for (int32_t k = 0; k < skin->numUsedBones; ++k)
            table[skin->usedBones[k]] = uint8_t(k * 3);
    }
}

struct SLocked {
    uint8_t* base[2] = {nullptr, nullptr};
};

// Answers the address of the element in the first vertex. Null, when the element is absent or its
// stream is not locked, tells the caller to skip it.
uint8_t* Destination(const std::vector<D3DVERTEXELEMENT9>& elements, const RwD3D9InstanceData* data,
                     const SLocked& locked, BYTE usage, BYTE index, uint32_t* type, uint32_t* stride) {
    for (const D3DVERTEXELEMENT9& element : elements) {
        if (element.Stream == 0xFF)
            break;
        if (element.Usage == usage && element.UsageIndex == index && element.Stream < 2 &&
            locked.base[element.Stream]) {
            *type = element.Type;
            *stride = data->streams[element.Stream].stride;
            return locked.base[element.Stream] + element.Offset;
        }
    }
    return nullptr;
}

void FillSkinElements(RpSkin* skin, const RpHAnimHierarchy* hierarchy, RwD3D9InstanceData* data,
                      const std::vector<D3DVERTEXELEMENT9>& elements, const SLocked& locked) {
    const auto count = uint32_t(skin->numVertices);
    uint32_t type = 0;
    uint32_t stride = 0;
    if (skin->maxWeights > 1) {
        // Turns a first weight above 1 into a full single influence, in the skin's own array: 1.5,
        // 0.2, 0, 0 becomes 1, 0, 0, 0.
        for (uint32_t v = 0; v < count; ++v) {
            float* w = skin->vertexBoneWeights + v * 4;
            if (w[0] > 1.0f)
                w[0] = 1.0f, w[1] = w[2] = w[3] = 0.0f;
        }
        if (uint8_t* target = Destination(elements, data, locked, D3DDECLUSAGE_BLENDWEIGHT, 0, &type, &stride))
            RwD3D9InstanceWeights(type, target, skin->vertexBoneWeights, count, stride);
    }
    uint8_t table[256];
    BoneRegisterTable(skin, hierarchy, table);
    if (uint8_t* target = Destination(elements, data, locked, D3DDECLUSAGE_BLENDINDICES, 0, &type, &stride))
        RwD3D9InstanceIndices(type, target, reinterpret_cast<const uint8_t*>(skin->vertexBoneIndices), table, count,
                              stride);
}

}  // namespace

RwBool RpSkinD3D9CreateVertexLayout(RpAtomic* atomic, RwD3D9InstanceData* data, bool hasHierarchy) {
    RpGeometry* geometry = atomic->geometry;
    const RpSkin* skin = RpSkinGeometryGetSkin(geometry);
    ReleaseStreams(data);
    data->totalVertices = uint32_t(geometry->numVertices);
    const uint32_t instanceFlags = RpD3D9GeometryGetInstanceFlags(geometry);
    const RpSkinD3D9Caps& caps = RpSkinD3D9GetCaps();
    const bool shaderPossible = caps.shaderSkinning && skin->paletteSize <= caps.paletteBones;
    // Two streams are needed when a part is flagged, or when a hierarchy on a hardware T&L device
    // has no shader skinning or a palette too large for it, say 90 bones against room for 81.
    const bool oneStream = !(instanceFlags & AllParts) &&
                           (skin->useVertexShader || !hasHierarchy || !caps.hardwareTnL || shaderPossible);
    if (!oneStream)
        RwD3D9GeometryAddToRestoreList(geometry);
    CLayout layout(data, instanceFlags, oneStream ? 0 : 1);
    if (skin->useVertexShader)
        ShaderElements(geometry, skin, instanceFlags, layout);
    else
        SoftwareElements(geometry, layout);
    const std::vector<D3DVERTEXELEMENT9> elements = layout.Finish();
    if (!RwD3D9CreateVertexDeclarationCached(elements.data(), &data->vertexDeclaration))
        return 0;
    // Stream 1 stays empty when every element was sent to stream 0; then one buffer is enough.
    const int streams = oneStream || data->streams[1].stride == 0 ? 1 : 2;
    data->streams[0].pooled = oneStream ? 1 : 0;
    data->streams[1].pooled = oneStream ? 0 : 1;
    if (!MakeBuffers(data, skin, streams))
        return 0;
    RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
    data->useStreamOffsets = streams > 1 && StreamOffsets();
    const RwD3D9VertexStream& first = data->streams[0];
    // Turns the pool offset into whole vertices: offset 7200 with stride 36 is 200, so a mesh
    // starting at vertex 50 gets base vertex 250. Two streams can have different offsets, so no
    // common shift would fit them.
    const uint32_t shift = streams == 1 && first.stride ? first.offset / first.stride : 0;
    for (uint32_t i = 0; i < data->numMeshes; ++i)
        meshes[i].baseVertex = shift + meshes[i].firstVertex;
    return 1;
}

// Locks the streams that hold a wanted part, converts the source arrays into the types the
// declaration asks for, and unlocks. A stream that fails to lock is passed over together with its
// elements.
void RpSkinD3D9InstanceVertices(RpAtomic* atomic, RwD3D9InstanceData* data, const RpHAnimHierarchy* hierarchy,
                                uint32_t parts) {
    RpGeometry* geometry = atomic->geometry;
    RpSkin* skin = RpSkinGeometryGetSkin(geometry);
    // Room for the 64 elements Direct3D 9 allows and the end marker.
    D3DVERTEXELEMENT9 read[65];
    UINT count = 65;
    if (!data->vertexDeclaration || FAILED(data->vertexDeclaration->GetDeclaration(read, &count)))
        return;
    const std::vector<D3DVERTEXELEMENT9> elements(read, read + count);
    const uint32_t vertices = data->totalVertices;
    SLocked locked;
    for (int i = 0; i < 2; ++i) {
        RwD3D9VertexStream& stream = data->streams[i];
        if (!stream.vertexBuffer || !(parts == AllParts || (parts & stream.elementFlags)))
            continue;
        void* base = nullptr;
        // An own buffer is locked whole and discarded, so the driver need not wait for draws still
        // using it. A pooled buffer may hold other ranges, so just this range is locked, without
        // discard.
        const bool own = OwnBuffer(stream);
        const UINT offset = own ? 0 : stream.offset;
        const DWORD flags = own ? D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK : D3DLOCK_NOSYSLOCK;
        if (SUCCEEDED(stream.vertexBuffer->Lock(offset, stream.stride * vertices, &base, flags))) {
            locked.base[i] = static_cast<uint8_t*>(base);
            // Discarding loses the old contents, so the parts recorded for this stream join the
            // ones to write.
            if (own)
                parts |= stream.elementFlags;
        }
    }
    const RpMorphTarget& target = geometry->morphTarget[0];
    uint32_t type = 0;
    uint32_t stride = 0;
    if (parts & 0x2)
        if (uint8_t* out = Destination(elements, data, locked, D3DDECLUSAGE_POSITION, 0, &type, &stride))
            RwD3D9InstanceVectors(type, out, target.verts, vertices, stride);
    // Weights and bone indices have no part bit of their own; they are written in a full fill, not
    // in a refresh of some parts.
    if (parts == AllParts && skin->useVertexShader)
        FillSkinElements(skin, hierarchy, data, elements, locked);
    if ((geometry->flags & rpGEOMETRYNORMALS) && (parts & 0x4))
        if (uint8_t* out = Destination(elements, data, locked, D3DDECLUSAGE_NORMAL, 0, &type, &stride))
            RwD3D9InstanceVectors(type, out, target.normals, vertices, stride);
    const auto* const* sets = reinterpret_cast<const RwV2d* const*>(geometry->texCoords);
    if ((RpD3D9GeometryGetInstanceFlags(geometry) & InstanceTangents) && (parts & TangentParts) &&
        geometry->numTexCoordSets > 0)
        if (uint8_t* out = Destination(elements, data, locked, D3DDECLUSAGE_TANGENT, 0, &type, &stride))
            RwD3D9InstanceTangents(type, out, target.verts, target.normals, nullptr,
                                   sets[geometry->numTexCoordSets - 1], data, stride);
    for (int32_t i = 0; i < geometry->numTexCoordSets; ++i)
        if (parts & (0x10u << i))
            if (uint8_t* out = Destination(elements, data, locked, D3DDECLUSAGE_TEXCOORD, BYTE(i), &type, &stride))
                RwD3D9InstanceTexCoords(type, out, sets[i], vertices, stride);
    RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
    // Colours go mesh by mesh because a mesh keeps its own vertexAlpha result. A mesh at vertex
    // 100 with stride 36 starts 3600 bytes in.
    if (geometry->preLitLum && (parts & 0x8))
        if (uint8_t* out = Destination(elements, data, locked, D3DDECLUSAGE_COLOR, 0, &type, &stride))
            for (uint32_t m = 0; m < data->numMeshes; ++m)
                meshes[m].vertexAlpha =
                    RwD3D9InstanceColors(out + size_t(meshes[m].firstVertex) * stride,
                                         geometry->preLitLum + meshes[m].firstVertex, meshes[m].vertexCount, stride);
    for (int i = 0; i < 2; ++i)
        if (locked.base[i])
            data->streams[i].vertexBuffer->Unlock();
}

RwBool RpSkinD3D9InstanceCallBack(void* object, RwD3D9InstanceData* data, RwBool) {
    auto* atomic = static_cast<RpAtomic*>(object);
    RpGeometry* geometry = atomic->geometry;
    RpSkin* skin = RpSkinGeometryGetSkin(geometry);
    const RpHAnimHierarchy* hierarchy = RpSkinAtomicGetHAnimHierarchy(atomic);
    const RpSkinD3D9Caps& caps = RpSkinD3D9GetCaps();
    // Palette size and shader choice are settled before the layout is made, because it reads both.
    // Split meshes need up to boneLimit slots at a time, an unsplit skin one for each used bone.
    skin->paletteSize = skin->numMeshes > 0 ? skin->boneLimit : skin->numUsedBones;
    skin->useVertexShader = !hierarchy || RpSkinGetInstanceFlag() != 0
                                ? 0
                                : caps.shaderSkinning && caps.hardwareTnL && skin->paletteSize <= caps.paletteBones;
    if (!RpSkinD3D9CreateVertexLayout(atomic, data, hierarchy != nullptr))
        return 0;
    uint32_t parts = AllParts;
    if (!skin->useVertexShader) {
        // Built from the arrays the geometry has. Bit 0x1 stays clear, so the result cannot equal
        // 0xFFF and no weights are filled.
        parts = 0x2;
        if (geometry->flags & rpGEOMETRYNORMALS)
            parts |= 0x4;
        if (geometry->flags & rpGEOMETRYPRELIT)
            parts |= 0x8;
        for (int32_t i = 0; i < geometry->numTexCoordSets; ++i)
            parts |= 0x10u << i;
        // An unpooled stream 0 is left to the processor skinning, which writes it every frame, so
        // its parts are taken out: 0x1E with 0x6 in stream 0 leaves 0x18.
        if (!data->streams[0].pooled)
            parts &= ~uint32_t(data->streams[0].elementFlags);
    }
    RpSkinD3D9InstanceVertices(atomic, data, hierarchy, parts);
    return 1;
}
