/*
 * Draws one world sector each time the node runs: the body looks up the sector, reuses or rebuilds
 * its instance data, then runs the lighting and render steps held in the node's private data. The
 * default instance step derives a vertex layout from the current world's flags, takes a range of a
 * vertex buffer and fills it by walking that same layout. Flags come from the current world rather
 * than from the sector, so without a current world nothing is instanced or drawn. The entry behind
 * the sector's repEntry pointer carries the instance data from one run to the next.
 */
#include "render/core/d3d9/RwD3D9WorldSectorAllInOne.h"

#include "render/core/RpGeometry.h"
#include "render/core/RpLightServices.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RpWorldSectorServices.h"
#include "render/core/RwEngine.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwResources.h"
#include "render/core/d3d9/RwD3D9AtomicAllInOne.h"
#include "render/core/d3d9/RwD3D9Converters.h"
#include "render/core/d3d9/RwD3D9DefaultRender.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9InstanceFlags.h"
#include "render/core/d3d9/RwD3D9Lights.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"

#include <vector>

namespace {

using namespace D3D9;

RwNodeDefinition g_node = {"nodeD3D9WorldSectorAllInOne.csl",
                           RwD3D9WorldSectorAllInOneNodeBody,
                           nullptr,
                           nullptr,
                           RwD3D9WorldSectorAllInOneNodeInit,
                           nullptr,
                           nullptr,
                           nullptr,
                           0,
                           nullptr,
                           nullptr,
                           0,
                           nullptr,
                           sizeof(RwD3D9AllInOnePrivateData),
                           0,
                           0};

RpWorldSector* AsSector(void* object) {
    return static_cast<RpWorldSector*>(object);
}

// On false the output is left untouched, so callers must test the result before they use the
// flags.
bool CurrentWorldFlags(uint32_t* flags) {
    RpWorldInfo world{};
    if (!RpCurrentWorld() || !RpWorldSectors().worldInfo(RpCurrentWorld(), &world))
        return false;
    *flags = world.flags;
    return true;
}

// Without device caps the answer is false, which makes the layout fall back to three floats per
// vector.
bool HasDec3N() {
    const D3DCAPS9* caps = RwD3D9GetCaps();
    return caps && (caps->DeclTypes & D3DDTCAPS_DEC3N);
}

// One stream: the elements in order at growing offsets, with the stream's element flags.
std::vector<D3DVERTEXELEMENT9> Layout(uint32_t worldFlags, bool tangents, RwD3D9VertexStream* stream) {
    // Normals and tangents share this type, 4 bytes packed or 12 as floats. With normals, prelight
    // and one texture set the packed offsets are 0, 12, 16 and 20 with stride 28; unpacked they
    // are 0, 12, 24 and 28 with stride 36.
    const BYTE vectorType = HasDec3N() ? D3DDECLTYPE_DEC3N : D3DDECLTYPE_FLOAT3;
    std::vector<D3DVERTEXELEMENT9> elements;
    stream->stride = 0;
    auto add = [&](BYTE type, BYTE usage, BYTE index) {
        // The stride so far is the new element's offset, so it must be read before the element's
        // size is added.
        elements.push_back({0, WORD(stream->stride), type, D3DDECLMETHOD_DEFAULT, usage, index});
        stream->stride += RwD3D9GetDeclTypeSize(type);
    };
    add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
    stream->elementFlags = 0x2;
    if (worldFlags & rpGEOMETRYNORMALS) {
        add(vectorType, D3DDECLUSAGE_NORMAL, 0);
        // A plain assignment loses nothing here, because only 0x2 can be set by now and 0x6
        // contains it.
        stream->elementFlags = 0x6;
    }
    if (worldFlags & rpGEOMETRYPRELIT) {
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
        stream->elementFlags |= 0x8;
    }
    // The second-set flag alone also brings in set 0, so set 1 always has set 0 in front of it.
    if (worldFlags & (rpGEOMETRYTEXTURED | rpGEOMETRYTEXTURED2)) {
        add(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0);
        stream->elementFlags |= 0x10;
    }
    if (worldFlags & rpGEOMETRYTEXTURED2) {
        add(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1);
        stream->elementFlags |= 0x20;
    }
    if (tangents)
        add(vectorType, D3DDECLUSAGE_TANGENT, 0);
    // The end marker of a Direct3D declaration; its stream number 0xFF is also what stops the loop
    // in Fill.
    elements.push_back({0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0});
    return elements;
}

// Writes the vertices interleaved, one attribute at a time, with the base at the first vertex of
// this sector's range. The elements must come from the Layout call that set the stream's stride.
// An attribute whose source array is null is passed over and its bytes are not written.
void Fill(const RpWorldSectorInfo& sector, uint32_t worldFlags, RwD3D9InstanceData* data,
          const std::vector<D3DVERTEXELEMENT9>& elements, uint8_t* base) {
    const uint32_t count = sector.numVertices;
    const uint32_t stride = data->streams[0].stride;
    RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
    // Tangents follow the last texture set the format has: set 1 for two-set worlds, else set 0.
    const RwV2d* lastSet = (worldFlags & rpGEOMETRYTEXTURED2) ? sector.texCoords[1] : sector.texCoords[0];
    bool coloured = false;
    for (const D3DVERTEXELEMENT9& element : elements) {
        if (element.Stream == 0xFF)
            break;
        uint8_t* target = base + element.Offset;
        switch (element.Usage) {
        case D3DDECLUSAGE_POSITION:
            if (sector.vertices)
                RwD3D9InstanceVectors(element.Type, target, sector.vertices, count, stride);
            break;
        case D3DDECLUSAGE_NORMAL:
            if (sector.normals)
                RwD3D9InstanceCompressedNormals(element.Type, target, sector.normals, count, stride);
            break;
        case D3DDECLUSAGE_COLOR:
            if (!sector.preLitLum)
                break;
            coloured = true;
            // Colours are converted mesh by mesh because each conversion's result is kept as that
            // mesh's vertexAlpha. A mesh with firstVertex 100 and stride 28 starts 2800 bytes
            // behind the target.
            for (uint32_t i = 0; i < data->numMeshes; ++i)
                meshes[i].vertexAlpha =
                    RwD3D9InstanceColors(target + size_t(meshes[i].firstVertex) * stride,
                                         sector.preLitLum + meshes[i].firstVertex, meshes[i].vertexCount, stride);
            break;
        case D3DDECLUSAGE_TEXCOORD:
            if (sector.texCoords[element.UsageIndex])
                RwD3D9InstanceTexCoords(element.Type, target, sector.texCoords[element.UsageIndex], count, stride);
            break;
        case D3DDECLUSAGE_TANGENT:
            if (sector.vertices && sector.normals && lastSet)
                RwD3D9InstanceTangents(element.Type, target, sector.vertices, nullptr, sector.normals, lastSet, data,
                                       stride);
            break;
        default:
            break;
        }
    }
    // Without prelight colours no conversion has set the alpha marks, so they are cleared here.
    if (!coloured)
        for (uint32_t i = 0; i < data->numMeshes; ++i)
            meshes[i].vertexAlpha = 0;
}

struct SectorLights {
    int32_t counted;
};

// The flag test comes first, so a light that does not light the world is never handed to the
// driver; a light the driver turns down is not counted.
void SectorLight(RpLight* light, void* data) {
    RpLightInfo info{};
    if (RpLights().lightInfo(light, &info) && (info.flags & rpLIGHTLIGHTWORLD) && RwD3D9SetLocalLight(light))
        ++static_cast<SectorLights*>(data)->counted;
}

}  // namespace

RwNodeDefinition* RwD3D9GetWorldSectorAllInOneNode() {
    return &g_node;
}

// The values are positional and must keep the order of the private data's fields; the second one
// starts out null.
RwBool RwD3D9WorldSectorAllInOneNodeInit(RwPipelineNode* node) {
    *static_cast<RwD3D9AllInOnePrivateData*>(node->privateData) = {
        RwD3D9WorldSectorDefaultInstanceCallBack, nullptr, RwD3D9WorldSectorDefaultLightingCallBack,
        RwD3D9DefaultRenderCallBack};
    return 1;
}

RwBool RwD3D9WorldSectorAllInOneNodeBody(RwPipelineNode* node, const RwPipelineExecParams* params) {
    const RwD3D9AllInOnePrivateData& steps = *static_cast<RwD3D9AllInOnePrivateData*>(node->privateData);
    RpWorldSector* sector = AsSector(params->data);
    RpWorldSectorInfo info{};
    // A sector with nothing to draw counts as success, as does a missing world below.
    if (!RpWorldSectors().sectorInfo(sector, &info) || info.numVertices == 0 || !info.mesh ||
        info.mesh->numMeshes == 0)
        return 1;
    uint32_t flags = 0;
    if (!CurrentWorldFlags(&flags) || !info.repEntry)
        return 1;
    RwResEntry* entry = *info.repEntry;
    // Native worlds skip this block: their entry is used as it stands, with no serial check and no
    // rebuild.
    if (!(flags & rpGEOMETRYNATIVE)) {
        if (entry && RwD3D9EntryInstanceData(entry)->serialNumber == info.mesh->serialNum) {
            RwResourcesUseEntry(entry);
        } else {
            // The serial no longer matches the mesh header, so the old entry is released before a
            // new one is made for the same repEntry slot.
            if (entry)
                RwResourcesFreeEntry(entry);
            entry = RwD3D9CreateInstanceData(sector, sector, RpObjectKindWorldSector, info.repEntry, info.mesh,
                                             steps.instance, (flags & rpGEOMETRYNATIVEINSTANCE) != 0);
            if (!entry)
                return 0;
        }
    }
    // With this flag the run ends after instancing; nothing is lit or drawn.
    if (flags & rpGEOMETRYNATIVEINSTANCE)
        return 1;
    if (steps.lighting)
        steps.lighting(sector);
    // Null selects the identity transform, as sector vertices are already in world space. With no
    // scaling in the matrix the normals keep their length, so renormalising is switched off.
    RwD3D9SetWorldMatrixCached(nullptr);
    RwD3D9SetRenderStateCached(D3DRS_NORMALIZENORMALS, 0);
    // The entry can still be null here for a native world whose slot is empty.
    if (steps.render && entry)
        steps.render(entry, sector, RpObjectKindWorldSector, flags);
    return 1;
}

RwBool RwD3D9WorldSectorDefaultInstanceCallBack(void* object, RwD3D9InstanceData* data, RwBool) {
    RpWorldSector* sector = AsSector(object);
    RpWorldSectorInfo info{};
    uint32_t flags = 0;
    if (!RpWorldSectors().sectorInfo(sector, &info) || !CurrentWorldFlags(&flags))
        return 0;
    const uint32_t vertices = info.numVertices;
    data->totalVertices = vertices;
    // Tangents are derived from texture coordinates, so the sector's request counts only when the
    // world has at least one set.
    const bool tangents = (RpD3D9WorldSectorGetInstanceFlags(sector) & RwD3D9InstanceFlagTangents) &&
                          (flags & (rpGEOMETRYTEXTURED | rpGEOMETRYTEXTURED2));
    RwD3D9VertexStream& stream = data->streams[0];
    // This call also sets the stream's stride and element flags, so it must come before the buffer
    // is sized.
    const std::vector<D3DVERTEXELEMENT9> elements = Layout(flags, tangents, &stream);
    if (!RwD3D9CreateVertexDeclarationCached(elements.data(), &data->vertexDeclaration))
        return 0;
    if (!RwD3D9CreateVertexBuffer(stream.stride, stream.stride * vertices, &stream.vertexBuffer, &stream.offset)) {
        stream.vertexBuffer = nullptr;
        return 0;
    }
    stream.pooled = 1;
    data->useStreamOffsets = 0;
    RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
    // The start of the range is turned from bytes into vertices and folded into each baseVertex,
    // which is why stream offsets are off. Offset 5600 with stride 28 gives 200, so a mesh with
    // firstVertex 100 gets baseVertex 300. The offset must be a multiple of the stride for this to
    // be exact.
    const uint32_t shift = stream.offset / stream.stride;
    for (uint32_t i = 0; i < data->numMeshes; ++i)
        meshes[i].baseVertex = shift + meshes[i].firstVertex;
    void* base = nullptr;
    // Only this sector's range is locked, so the pointer already includes the offset and Fill
    // works with firstVertex, not baseVertex.
    if (FAILED(stream.vertexBuffer->Lock(stream.offset, stream.stride * vertices, &base, 0)))
        return 0;
    Fill(info, flags, data, elements, static_cast<uint8_t*>(base));
    stream.vertexBuffer->Unlock();
    return 1;
}

void RwD3D9WorldSectorDefaultLightingCallBack(void* object) {
    uint32_t flags = 0;
    // Committing zero here, instead of just returning, keeps the previous object's lighting from
    // carrying over to an unlit sector.
    if (!CurrentWorldFlags(&flags) || !(flags & rpGEOMETRYLIGHT)) {
        RwD3D9CommitLights(0);
        return;
    }
    const bool global = RwD3D9SetGlobalLights(rpLIGHTLIGHTWORLD);
    if (g_rwEngineInstance)
        ++g_rwEngineInstance->lightFrame;
    SectorLights local{0};
    RpWorldSectors().forAllLights(AsSector(object), SectorLight, &local);
    // One accepted light of either kind, global or local, is enough to commit lighting as on.
    RwD3D9CommitLights(global || local.counted > 0);
}
