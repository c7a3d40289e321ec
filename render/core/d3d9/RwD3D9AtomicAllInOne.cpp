/*
 * Draws an atomic through Direct3D 9 in a single pipeline node. The node body finds the atomic's
 * instance data (vertex streams and mesh records), then reuses, updates or rebuilds it, and after
 * that runs the lighting step, sets the world matrix and runs the render step. The steps are
 * callbacks in the node's private data, preset by the init function and replaceable. The default
 * instancing puts often-changed parts in one stream and the rest in another, and the geometry's
 * lock flags decide what an update rewrites. Those flags are cleared only after the update has
 * read them.
 */
#include "render/core/d3d9/RwD3D9AtomicAllInOne.h"

#include "render/core/RpAtomicServices.h"
#include "render/core/RpGeometry.h"
#include "render/core/RpLightServices.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwResources.h"
#include "render/core/d3d9/RwD3D9Converters.h"
#include "render/core/d3d9/RwD3D9DefaultRender.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9InstanceFlags.h"
#include "render/core/d3d9/RwD3D9Instancing.h"
#include "render/core/d3d9/RwD3D9Lights.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"

#include <algorithm>
#include <vector>

namespace {

using namespace D3D9;

// Part bits as used below: 0x2 positions, 0x4 normals, 0x8 colours and 0x10 << i for texture
// coordinate set i. Equality with this value means that everything changed.
constexpr uint32_t AllParts = 0xFFF;
constexpr uint32_t PositionsAndNormals = 0x6;
// Lies above AllParts, so masking with AllParts drops it and a request for tangents alone does not
// split the vertices into two streams.
constexpr uint32_t InstanceTangents = 0x10000;
constexpr uint32_t TexCoordParts = 0xFF0;
// Positions and all eight coordinate sets: a change to one of these makes the tangents be computed
// again.
constexpr uint32_t TangentParts = 0xFF2;

RwNodeDefinition g_node = {"nodeD3D9AtomicAllInOne.csl",
                           RwD3D9AtomicAllInOneNodeBody,
                           nullptr,
                           nullptr,
                           RwD3D9AtomicAllInOneNodeInit,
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

RwD3D9AllInOnePrivateData* Private(RwPipelineNode* node) {
    return static_cast<RwD3D9AllInOnePrivateData*>(node->privateData);
}

RpAtomic* AsAtomic(void* object) {
    return static_cast<RpAtomic*>(object);
}

bool HasCap(DWORD caps, DWORD bit) {
    return (caps & bit) != 0;
}

// Without a device the zeroed record makes each capability test false, which leads to one stream
// and plain float vectors.
const D3DCAPS9& Caps() {
    static const D3DCAPS9 none{};
    const D3DCAPS9* caps = RwD3D9GetCaps();
    return caps ? *caps : none;
}

// The axes stay of unit length within [0.9, 1.1] squared; outside it the device renormalises.
bool NeedsNormalizing(const RwMatrix* matrix) {
    if (!matrix || (matrix->flags & (RwMatrixFlagNormal | RwMatrixFlagIdentity)))
        return false;
    for (const RwV3d* axis : {&matrix->right, &matrix->up, &matrix->at}) {
        const float length = axis->x * axis->x + axis->y * axis->y + axis->z * axis->z;
        // An axis scaled by 1.04 has squared length 1.08 and passes; one scaled by 1.06 has 1.12
        // and asks for renormalising.
        if (length < 0.9f || length > 1.1f)
            return true;
    }
    return false;
}

// Gives back the streams' buffers and clears their records. A pooled block is returned by its
// size, stride times `vertices`, so `vertices` must be the count the block was created with.
void ReleaseStreams(RwD3D9InstanceData* data, uint32_t vertices) {
    for (RwD3D9VertexStream& stream : data->streams) {
        if (stream.vertexBuffer) {
            if (stream.pooled)
                RwD3D9DestroyVertexBuffer(stream.stride, stream.stride * vertices, stream.vertexBuffer,
                                          stream.offset);
            else if (stream.offset == 0 && !stream.keep)
                RwD3D9DynamicVertexBufferDestroy(stream.vertexBuffer);
        }
        // Layout adds to the stride and element flags it finds, so both have to start from zero.
        stream = RwD3D9VertexStream{};
    }
}

// The vertex layout: elements by stream, the streams' strides and element flags.
std::vector<D3DVERTEXELEMENT9> Layout(const RpGeometry* geometry, RwD3D9InstanceData* data, uint32_t dynamicFlags,
                                      bool twoStreams, uint32_t instanceFlags) {
    const bool dec3n = HasCap(Caps().DeclTypes, D3DDTCAPS_DEC3N);
    const BYTE vectorType = dec3n ? D3DDECLTYPE_DEC3N : D3DDECLTYPE_FLOAT3;
    const WORD lastStream = twoStreams ? 1 : 0;
    std::vector<D3DVERTEXELEMENT9> elements;
    auto add = [&](bool dynamic, BYTE type, BYTE usage, BYTE index, uint32_t bit) {
        // Dynamic parts go to stream 0 and the others to the last stream, which is also stream 0
        // when there is only one.
        const WORD stream = dynamic ? 0 : lastStream;
        RwD3D9VertexStream& record = data->streams[stream];
        elements.push_back({stream, WORD(record.stride), type, D3DDECLMETHOD_DEFAULT, usage, index});
        record.stride += RwD3D9GetDeclTypeSize(type);
        // Remembers which parts the stream holds, so that Reinstance can tell whether a change
        // touches it.
        record.elementFlags = uint16_t(record.elementFlags | bit);
    };
    add(dynamicFlags & 0x2, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 0x2);
    if (geometry->flags & rpGEOMETRYNORMALS)
        add(dynamicFlags & 0x4, vectorType, D3DDECLUSAGE_NORMAL, 0, 0x4);
    if (geometry->flags & rpGEOMETRYPRELIT)
        add(dynamicFlags & 0x8, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 0x8);
    for (int32_t i = 0; i < geometry->numTexCoordSets; ++i)
        add(dynamicFlags & (0x10u << i), D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, BYTE(i), 0x10u << i);
    // Tangents have no part bit of their own, hence the 0. They go to the dynamic stream as soon
    // as positions or a coordinate set are dynamic, because they are derived from those.
    if ((instanceFlags & InstanceTangents) && geometry->numTexCoordSets > 0)
        add(dynamicFlags & TangentParts, vectorType, D3DDECLUSAGE_TANGENT, 0, 0);
    // The elements were added by usage, so the two streams can be interleaved. Sorting groups them
    // by stream and must come before the end marker, which has to stay last.
    std::stable_sort(elements.begin(), elements.end(), [](const D3DVERTEXELEMENT9& a, const D3DVERTEXELEMENT9& b) {
        return a.Stream != b.Stream ? a.Stream < b.Stream : a.Offset < b.Offset;
    });
    elements.push_back({0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0});
    return elements;
}

// A null base means that the stream is not locked; Fill then leaves its elements alone.
struct LockedStreams {
    uint8_t* base[2] = {nullptr, nullptr};
};

// Writes the parts named in `parts` into the locked streams, converting each to the type its
// element declares.
void Fill(RpAtomic* atomic, const RpGeometry* geometry, RwD3D9InstanceData* data,
          const std::vector<D3DVERTEXELEMENT9>& elements, const LockedStreams& locked, uint32_t parts,
          bool firstInstance) {
    const uint32_t count = uint32_t(geometry->numVertices);
    // Finds where the first vertex's element goes. Null means that the layout lacks the element or
    // its stream is not locked; `type` and `stride` are set only on success.
    auto destination = [&](BYTE usage, BYTE index, uint32_t* type, uint32_t* stride) -> uint8_t* {
        for (const D3DVERTEXELEMENT9& element : elements) {
            if (element.Stream == 0xFF)
                break;
            if (element.Usage == usage && element.UsageIndex == index && locked.base[element.Stream]) {
                *type = element.Type;
                *stride = data->streams[element.Stream].stride;
                return locked.base[element.Stream] + element.Offset;
            }
        }
        return nullptr;
    };
    uint32_t type = 0;
    uint32_t stride = 0;
    int32_t start = 0;
    int32_t end = 0;
    float factor = 0.0f;
    if (geometry->numMorphTargets > 1) {
        const RpInterpolator* interpolator = RpAtomics().interpolator(atomic);
        if (interpolator) {
            start = interpolator->startMorphTarget;
            end = interpolator->endMorphTarget;
            // The blend position between the two targets: time 0.25 with a reciprocal of 2 gives
            // 0.5.
            factor = interpolator->time * interpolator->recipTime;
        }
        // An index outside the geometry's targets falls back to target 0 for both ends, which
        // turns blending off.
        if (start < 0 || end < 0 || start >= geometry->numMorphTargets || end >= geometry->numMorphTargets)
            start = end = 0;
    }
    const RpMorphTarget& from = geometry->morphTarget[start];
    const RpMorphTarget& to = geometry->morphTarget[end];
    const bool normals = geometry->flags & rpGEOMETRYNORMALS;
    // A blend writes positions and normals whatever `parts` says, since moving time changes both
    // without a lock. With equal ends or a factor of 0, the start target is copied instead, and
    // then only the parts asked for.
    if (start != end && factor != 0.0f) {
        if (uint8_t* target = destination(D3DDECLUSAGE_POSITION, 0, &type, &stride))
            RwD3D9InstanceInterpolatedVectors(type, target, from.verts, to.verts, factor, count, stride);
        if (normals)
            if (uint8_t* target = destination(D3DDECLUSAGE_NORMAL, 0, &type, &stride))
                RwD3D9InstanceInterpolatedVectors(type, target, from.normals, to.normals, factor, count, stride);
    } else {
        if (parts & 0x2)
            if (uint8_t* target = destination(D3DDECLUSAGE_POSITION, 0, &type, &stride))
                RwD3D9InstanceVectors(type, target, from.verts, count, stride);
        if (normals && (parts & 0x4))
            if (uint8_t* target = destination(D3DDECLUSAGE_NORMAL, 0, &type, &stride))
                RwD3D9InstanceVectors(type, target, from.normals, count, stride);
    }
    RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
    // Colours are converted mesh by mesh because each mesh keeps its own vertexAlpha result. When
    // colours exist but are not in `parts`, the earlier results stay valid.
    if (geometry->preLitLum && (parts & 0x8)) {
        if (uint8_t* target = destination(D3DDECLUSAGE_COLOR, 0, &type, &stride))
            for (uint32_t i = 0; i < data->numMeshes; ++i)
                meshes[i].vertexAlpha =
                    RwD3D9InstanceColors(target + size_t(meshes[i].firstVertex) * stride,
                                         geometry->preLitLum + meshes[i].firstVertex, meshes[i].vertexCount, stride);
    } else if (!geometry->preLitLum && firstInstance) {
        for (uint32_t i = 0; i < data->numMeshes; ++i)
            meshes[i].vertexAlpha = 0;
    }
    const auto* const* sets = reinterpret_cast<const RwV2d* const*>(geometry->texCoords);
    if (parts & TexCoordParts)
        for (int32_t i = 0; i < geometry->numTexCoordSets; ++i)
            if (parts & (0x10u << i))
                if (uint8_t* target = destination(D3DDECLUSAGE_TEXCOORD, BYTE(i), &type, &stride))
                    RwD3D9InstanceTexCoords(type, target, sets[i], count, stride);
    // Tangents come from the start target and the last texture coordinate set, even while two
    // targets are being blended.
    if ((RpD3D9GeometryGetInstanceFlags(geometry) & InstanceTangents) && geometry->numTexCoordSets > 0 &&
        (parts & TangentParts))
        if (uint8_t* target = destination(D3DDECLUSAGE_TANGENT, 0, &type, &stride))
            RwD3D9InstanceTangents(type, target, from.verts, from.normals, nullptr,
                                   sets[geometry->numTexCoordSets - 1], data, stride);
}

void Unlock(RwD3D9InstanceData* data, const LockedStreams& locked) {
    for (int i = 0; i < 2; ++i)
        if (locked.base[i])
            data->streams[i].vertexBuffer->Unlock();
}

// Builds the streams from nothing: chooses the split, lays out the elements, creates the
// declaration and buffers, sets each mesh's base vertex and fills everything. Answers 0 when the
// declaration or a buffer cannot be created.
RwBool FirstInstance(RpAtomic* atomic, RpGeometry* geometry, RwD3D9InstanceData* data) {
    const uint32_t vertices = uint32_t(geometry->numVertices);
    data->totalVertices = vertices;
    ReleaseStreams(data, vertices);
    const uint32_t instanceFlags = RpD3D9GeometryGetInstanceFlags(geometry);
    const D3DCAPS9& caps = Caps();
    const bool hardware = HasCap(caps.DevCaps, D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    const bool streamOffset = HasCap(caps.DevCaps2, D3DDEVCAPS2_STREAMOFFSET);
    // Splitting pays only when some part is expected to change: several morph targets, or part
    // bits set in the instance flags. It is done only on devices with hardware transform and
    // lighting.
    const bool twoStreams = hardware && (geometry->numMorphTargets > 1 || (instanceFlags & AllParts));
    uint32_t dynamicFlags = 0;
    if (twoStreams) {
        dynamicFlags = instanceFlags & AllParts;
        if (geometry->numMorphTargets > 1)
            dynamicFlags |= PositionsAndNormals;
        RwD3D9AddDynamicGeometry(geometry);
    }
    const std::vector<D3DVERTEXELEMENT9> elements = Layout(geometry, data, dynamicFlags, twoStreams, instanceFlags);
    // If all parts are dynamic, stream 1 stays empty and gets no buffer, as for a morphing
    // geometry that has only positions and normals.
    const int streams = twoStreams && data->streams[1].stride == 0 ? 1 : (twoStreams ? 2 : 1);
    if (!RwD3D9CreateVertexDeclarationCached(elements.data(), &data->vertexDeclaration))
        return 0;
    for (int i = 0; i < streams; ++i) {
        RwD3D9VertexStream& stream = data->streams[i];
        const uint32_t size = stream.stride * vertices;
        // A pooled block starts at an offset in its buffer. A single stream can absorb that in the
        // base vertex, but two streams share one base vertex, so the static stream may use the
        // pool only if the device supports stream offsets. Otherwise the stream gets a buffer of
        // its own at offset 0.
        if (!twoStreams || (i == 1 && streamOffset)) {
            if (!RwD3D9CreateVertexBuffer(stream.stride, size, &stream.vertexBuffer, &stream.offset))
                return 0;
            stream.pooled = 1;
        } else {
            if (!RwD3D9DynamicVertexBufferCreate(size, &stream.vertexBuffer))
                return 0;
            stream.offset = 0;
        }
    }
    RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
    if (!twoStreams) {
        data->useStreamOffsets = 0;
        // Turns the block's byte offset into whole vertices: offset 720 with stride 36 is 20, so a
        // mesh whose first vertex is 5 gets base vertex 25. This needs block offsets that are
        // multiples of the stride.
        const uint32_t shift = data->streams[0].stride ? data->streams[0].offset / data->streams[0].stride : 0;
        for (uint32_t i = 0; i < data->numMeshes; ++i)
            meshes[i].baseVertex = shift + meshes[i].firstVertex;
    } else {
        data->useStreamOffsets = streamOffset;
        for (uint32_t i = 0; i < data->numMeshes; ++i)
            meshes[i].baseVertex = meshes[i].firstVertex;
    }
    LockedStreams locked;
    for (int i = 0; i < streams; ++i) {
        RwD3D9VertexStream& stream = data->streams[i];
        void* base = nullptr;
        if (SUCCEEDED(stream.vertexBuffer->Lock(stream.offset, stream.stride * vertices, &base, D3DLOCK_NOSYSLOCK)))
            locked.base[i] = static_cast<uint8_t*>(base);
    }
    Fill(atomic, geometry, data, elements, locked, AllParts, true);
    Unlock(data, locked);
    return 1;
}

// Rewrites the changed parts in the existing buffers. The layout is read back from the vertex
// declaration, so it matches what FirstInstance built.
RwBool Reinstance(RpAtomic* atomic, RpGeometry* geometry, RwD3D9InstanceData* data) {
    // Room for the 64 elements a Direct3D 9 declaration may have, plus the end marker.
    D3DVERTEXELEMENT9 read[65];
    UINT count = 65;
    if (!data->vertexDeclaration || FAILED(data->vertexDeclaration->GetDeclaration(read, &count)))
        return 0;
    std::vector<D3DVERTEXELEMENT9> elements(read, read + count);
    int streams = 1;
    for (const D3DVERTEXELEMENT9& element : elements) {
        if (element.Stream == 0xFF)
            break;
        streams = std::max(streams, int(element.Stream) + 1);
    }
    uint32_t parts = geometry->lockedSinceLastInst;
    LockedStreams locked;
    const uint32_t vertices = uint32_t(geometry->numVertices);
    for (int i = 0; i < std::min(streams, 2); ++i) {
        RwD3D9VertexStream& stream = data->streams[i];
        // A stream that holds none of the changed parts is not locked, so the static stream is
        // left untouched when only dynamic parts change.
        if (!stream.vertexBuffer || !(parts == AllParts || (parts & stream.elementFlags)))
            continue;
        void* base = nullptr;
        // Discarding is for buffers that belong to this geometry alone; a pooled buffer has other
        // blocks in it that must survive the lock.
        const DWORD flags = stream.pooled ? D3DLOCK_NOSYSLOCK : D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
        if (SUCCEEDED(stream.vertexBuffer->Lock(stream.offset, stream.stride * vertices, &base, flags))) {
            locked.base[i] = static_cast<uint8_t*>(base);
            // Discarding loses the whole stream, so everything in it has to be written again. If
            // only positions (0x2) changed in a stream with positions and normals, `parts` grows
            // to 0x6.
            if (!stream.pooled)
                parts |= stream.elementFlags;
        }
    }
    Fill(atomic, geometry, data, elements, locked, parts, false);
    Unlock(data, locked);
    return 1;
}

// Passed through the sector walk to LocalLight: the atomic's bounding sphere, the stamp of this
// walk and the number of lights set so far.
struct LocalLights {
    const RwSphere* sphere;
    uint16_t frame;
    int32_t counted;
};

void LocalLight(RpLight* light, void* data) {
    auto* local = static_cast<LocalLights*>(data);
    uint16_t* mark = RpAtomics().lightMark(light);
    RpLightInfo info{};
    // A light can be reached through several sectors; a mark equal to this walk's stamp shows that
    // it was already handled.
    if (!mark || *mark == local->frame || !RpLights().lightInfo(light, &info) || !(info.flags & rpLIGHTLIGHTATOMICS))
        return;
    *mark = local->frame;
    const RwMatrix* matrix = info.frame ? RwFrameGetWorldMatrix(info.frame) : nullptr;
    if (!matrix || !local->sphere)
        return;
    const float dx = matrix->pos.x - local->sphere->center.x;
    const float dy = matrix->pos.y - local->sphere->center.y;
    const float dz = matrix->pos.z - local->sphere->center.z;
    const float reach = info.radius + local->sphere->radius;
    // The light counts when its sphere overlaps the atomic's. With radii 10 and 2 the reach is 12,
    // so a distance of 11.9 passes (141.61 < 144) and exactly 12 does not. A light that could not
    // be set is not counted.
    if (dx * dx + dy * dy + dz * dz < reach * reach && RwD3D9SetLocalLight(light))
        ++local->counted;
}

}  // namespace

RwNodeDefinition* RwD3D9GetAtomicAllInOneNode() {
    return &g_node;
}

RwBool RwD3D9AtomicAllInOneNodeInit(RwPipelineNode* node) {
    *Private(node) = {RwD3D9AtomicDefaultInstanceCallBack, RwD3D9AtomicDefaultReinstanceCallBack,
                      RwD3D9AtomicDefaultLightingCallBack, RwD3D9DefaultRenderCallBack};
    return 1;
}

// The callback is used both to create instance data and, through the reinstance step, to update
// it. Changing it does not rebuild existing data, which is kept while the mesh serial number
// matches.
void RwD3D9AllInOneNodeSetInstanceCallBack(RwPipelineNode* node, RwD3D9AllInOneInstanceCallBack callback) {
    Private(node)->instance = callback;
}

RwD3D9AllInOneInstanceCallBack RwD3D9AllInOneNodeGetInstanceCallBack(RwPipelineNode* node) {
    return Private(node)->instance;
}

// A null callback skips the lighting step and leaves the light state as it was.
void RwD3D9AllInOneNodeSetLightingCallBack(RwPipelineNode* node, RwD3D9AllInOneLightingCallBack callback) {
    Private(node)->lighting = callback;
}

void RwD3D9AllInOneNodeSetRenderCallBack(RwPipelineNode* node, RwD3D9AllInOneRenderCallBack callback) {
    Private(node)->render = callback;
}

RwBool RwD3D9AtomicAllInOneNodeBody(RwPipelineNode* node, const RwPipelineExecParams* params) {
    const RwD3D9AllInOnePrivateData& steps = *Private(node);
    RpAtomic* atomic = AsAtomic(params->data);
    RpGeometry* geometry = RpAtomics().geometry(atomic);
    // Nothing to draw counts as success, so the pipeline is not reported as failed.
    if (!geometry || geometry->numVertices < 1 || !geometry->mesh || geometry->mesh->numMeshes == 0)
        return 1;
    RwResEntry* entry = nullptr;
    // Native geometry brings its own instance data, which is used as it is, with no serial check
    // and no update.
    if (geometry->flags & rpGEOMETRYNATIVE) {
        entry = geometry->repEntry;
        if (!entry)
            return 1;
    } else {
        // With one morph target the vertices are the same for each atomic that uses the geometry,
        // so the geometry owns the entry and they share it. With more, the vertices depend on the
        // atomic's interpolator, so each atomic owns its own.
        const bool ownedByGeometry = geometry->numMorphTargets == 1;
        RwResEntry** ref = ownedByGeometry ? &geometry->repEntry : RpAtomics().instanceData(atomic);
        if (!ref)
            return 0;
        void* owner = ownedByGeometry ? static_cast<void*>(geometry) : static_cast<void*>(atomic);
        entry = *ref;
        // A different serial number means that the meshes were rebuilt, so the mesh records no
        // longer fit and the entry is replaced instead of updated.
        if (entry && RwD3D9EntryInstanceData(entry)->serialNumber == geometry->mesh->serialNum) {
            if (geometry->lockedSinceLastInst || geometry->numMorphTargets > 1) {
                if (steps.reinstance && !steps.reinstance(atomic, entry, steps.instance)) {
                    // A failed update may leave the data half written, so the entry is dropped and
                    // a later pass builds a new one.
                    RwResourcesFreeEntry(entry);
                    return 0;
                }
            }
            // Bit 0 tells the default reinstance step that the blend has moved. It is cleared only
            // now, after that step has read it; the same holds for the lock flags below.
            if (RpInterpolator* interpolator = RpAtomics().interpolator(atomic))
                interpolator->flags &= ~1;
            geometry->lockedSinceLastInst = 0;
            RwResourcesUseEntry(entry);
        } else {
            if (entry)
                RwResourcesFreeEntry(entry);
            entry = RwD3D9CreateInstanceData(atomic, owner, RpObjectKindAtomic, ref, geometry->mesh, steps.instance,
                                             (geometry->flags & rpGEOMETRYNATIVEINSTANCE) != 0);
            if (!entry)
                return 0;
            geometry->lockedSinceLastInst = 0;
        }
    }
    // Geometry with this flag is only instanced here, so the pass ends before lighting and
    // drawing.
    if (geometry->flags & rpGEOMETRYNATIVEINSTANCE)
        return 1;
    if (steps.lighting)
        steps.lighting(atomic);
    RwFrame* frame = RpAtomics().frame(atomic);
    const RwMatrix* matrix = frame ? RwFrameGetWorldMatrix(frame) : nullptr;
    RwD3D9SetWorldMatrixCached(matrix);
    uint32_t lighting = 0;
    // Read after the lighting step, so that a change made by it counts. Without lighting,
    // renormalising would be wasted work.
    RwD3D9GetRenderStateCached(D3DRS_LIGHTING, &lighting);
    RwD3D9SetRenderStateCached(D3DRS_NORMALIZENORMALS, lighting && NeedsNormalizing(matrix) ? 1 : 0);
    if (steps.render)
        steps.render(entry, atomic, RpObjectKindAtomic, geometry->flags);
    return 1;
}

// Builds the streams when `reinstance` is 0 and otherwise rewrites the changed parts of existing
// ones.
RwBool RwD3D9AtomicDefaultInstanceCallBack(void* object, RwD3D9InstanceData* data, RwBool reinstance) {
    RpAtomic* atomic = AsAtomic(object);
    RpGeometry* geometry = RpAtomics().geometry(atomic);
    if (!geometry)
        return 0;
    return reinstance ? Reinstance(atomic, geometry, data) : FirstInstance(atomic, geometry, data);
}

RwBool RwD3D9AtomicDefaultReinstanceCallBack(void* object, RwResEntry* entry,
                                             RwD3D9AllInOneInstanceCallBack instanceCallBack) {
    RpAtomic* atomic = AsAtomic(object);
    RpGeometry* geometry = RpAtomics().geometry(atomic);
    if (!geometry)
        return 0;
    RwD3D9InstanceData* data = RwD3D9EntryInstanceData(entry);
    if (geometry->numMorphTargets > 1) {
        const RpInterpolator* interpolator = RpAtomics().interpolator(atomic);
        // For a morphing geometry the body calls this step on every pass, so an unmoved blend with
        // no locked parts returns early and saves the rewrite.
        const bool changed = interpolator && (interpolator->flags & 1);
        if (!changed && geometry->lockedSinceLastInst == 0)
            return 1;
        const uint16_t locked = geometry->lockedSinceLastInst;
        // A moved blend changes positions and normals though nobody locked them, so their bits are
        // added for this call only. Locked colours (0x8) become 0xE here and 0x8 again afterwards.
        geometry->lockedSinceLastInst = uint16_t(locked | PositionsAndNormals);
        // Morphing geometry uses the default instancing directly; the node's own callback is
        // called only for a single morph target.
        RwD3D9AtomicDefaultInstanceCallBack(atomic, data, 1);
        geometry->lockedSinceLastInst = locked;
        return 1;
    }
    return instanceCallBack ? instanceCallBack(atomic, data, 1) : 0;
}

// Gathers the lights for one atomic, first the world's global lights and then the local ones of
// its sectors, and commits them. An atomic without geometry or the light flag, or a pass outside a
// world, is drawn with lighting off.
void RwD3D9AtomicDefaultLightingCallBack(void* object) {
    RpAtomic* atomic = AsAtomic(object);
    RpGeometry* geometry = RpAtomics().geometry(atomic);
    if (!geometry || !(geometry->flags & rpGEOMETRYLIGHT) || !RpAtomics().worldCurrent()) {
        RwD3D9CommitLights(0);
        return;
    }
    const bool normals = geometry->flags & rpGEOMETRYNORMALS;
    float* ambient = RwD3D9AmbientLightColour();
    // The colour is shared between atomics, so it has to be cleared before this one's ambient
    // lights are summed.
    ambient[0] = ambient[1] = ambient[2] = 0.0f;
    int32_t counted = 0;
    for (int32_t i = 0;; ++i) {
        RpLight* light = RpLights().worldGlobalLight(i);
        if (!light)
            break;
        RpLightInfo info{};
        if (!RpLights().lightInfo(light, &info) || !(info.flags & rpLIGHTLIGHTATOMICS))
            continue;
        if (info.kind == rpLIGHTDIRECTIONAL) {
            // A directional light needs normals, so without them it is neither set nor counted;
            // ambient light still applies.
            if (normals) {
                RwD3D9SetDirectionalLight(light);
                ++counted;
            }
        } else {
            ambient[0] += info.red;
            ambient[1] += info.green;
            ambient[2] += info.blue;
            ++counted;
        }
    }
    // Tested before the local lights are added, so an atomic lit only by local lights also has its
    // ambient state cleared.
    if (counted == 0)
        RwD3D9SetRenderStateCached(D3DRS_AMBIENT, 0);
    if (normals && g_rwEngineInstance) {
        // Raising the stamp makes all marks from earlier walks out of date, so each atomic tests
        // the lights afresh.
        LocalLights local{RpAtomics().worldBoundingSphere(atomic), ++g_rwEngineInstance->lightFrame, 0};
        RpAtomics().forAllSectorLights(atomic, LocalLight, &local);
        counted += local.counted;
    }
    RwD3D9CommitLights(counted > 0);
}
