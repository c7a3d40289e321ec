/*
 * Builds and destroys the per-object record from which meshes are drawn: one shared index buffer,
 * a range of vertices and indices for each mesh, and vertex streams. Creation allocates the
 * record, decides whether triangle strips become lists, fills the index buffer mesh by mesh, and
 * then calls the instance callback on the zeroed and partly filled record. Destruction gives back
 * the buffers and the declaration according to how each stream was obtained. The smaller functions
 * supply the index arithmetic.
 */
#include "render/core/d3d9/RwD3D9InstanceData.h"

#include "render/core/RpAtomicServices.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwError.h"
#include "render/core/RwMemory.h"
#include "render/core/d3d9/RwD3D9Instancing.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t InstanceHint = 0x3050D;
constexpr uint32_t EngineTriangleStrip = 4;

// Must skip the same degenerate triangles as RwD3D9StripToTriangleList, because the result sizes
// the buffer that function writes to. The strip 0 1 2 2 3 has one real triangle and counts 3.
uint32_t ConvertedIndexCount(const RpMeshHeader* header) {
    uint32_t total = 0;
    const RpMesh* mesh = RpMeshHeaderGetMeshes(header);
    for (uint32_t m = 0; m < header->numMeshes; ++m)
        for (uint32_t k = 0; k + 2 < mesh[m].numIndices; ++k) {
            const uint16_t* s = mesh[m].indices + k;
            if (s[0] != s[1] && s[1] != s[2] && s[0] != s[2])
                total += 3;
        }
    return total;
}

// Entries in engine memory have no owner link of their own, so the owner's reference is cleared
// here to keep it from dangling.
void FreeRecord(RwResEntry* entry, RwResEntry** ownerRef, bool engineMemory) {
    RwResourcesFreeEntry(entry);
    if (engineMemory && ownerRef)
        *ownerRef = nullptr;
}

}  // namespace

uint32_t RwD3D9PrimitiveTypeOf(uint32_t enginePrimitive) {
    static constexpr uint32_t table[7] = {0,
                                          D3D9::D3DPT_LINELIST,
                                          D3D9::D3DPT_LINESTRIP,
                                          D3D9::D3DPT_TRIANGLELIST,
                                          D3D9::D3DPT_TRIANGLESTRIP,
                                          D3D9::D3DPT_TRIANGLEFAN,
                                          D3D9::D3DPT_POINTLIST};
    // Unknown values answer 0, for which RwD3D9PrimitiveCount then gives 0 primitives.
    return enginePrimitive < 7 ? table[enginePrimitive] : 0;
}

// Leftover indices are ignored: 7 indices make 2 listed triangles. A strip or fan of 5 makes 3,
// and the guards keep short strips from wrapping below zero.
uint32_t RwD3D9PrimitiveCount(uint32_t primitiveType, uint32_t n) {
    switch (primitiveType) {
    case D3D9::D3DPT_LINELIST:
        return n / 2;
    case D3D9::D3DPT_LINESTRIP:
        return n > 0 ? n - 1 : 0;
    case D3D9::D3DPT_TRIANGLELIST:
        return n / 3;
    case D3D9::D3DPT_TRIANGLESTRIP:
    case D3D9::D3DPT_TRIANGLEFAN:
        return n > 1 ? n - 2 : 0;
    default:
        return 0;
    }
}

void RwD3D9IndexRange(const uint16_t* indices, uint32_t count, uint32_t* vertexCount, uint32_t* firstVertex) {
    if (count == 0) {
        *vertexCount = 0;
        *firstVertex = 0;
        return;
    }
    // Both ends count, so indices between 10 and 14 give a first vertex of 10 and 5 vertices, even
    // if some of those between are unused.
    const auto [low, high] = std::minmax_element(indices, indices + count);
    *firstVertex = *low;
    *vertexCount = uint32_t(*high - *low) + 1;
}

uint32_t RwD3D9StripToTriangleList(uint16_t* destination, const uint16_t* strip, uint32_t count,
                                   uint32_t firstVertex) {
    uint32_t written = 0;
    // Written as k + 2 < count so that a strip of fewer than three indices makes no pass; count -
    // 2 would wrap.
    for (uint32_t k = 0; k + 2 < count; ++k) {
        const uint16_t* s = strip + k;
        if (s[0] == s[1] || s[1] == s[2] || s[0] == s[2])
            continue;
        // Every second triangle of a strip winds the other way, so its ends are swapped. Parity
        // follows the place in the strip, so skipped triangles still count. With first vertex 5,
        // the strip 5 6 7 8 becomes 0 1 2 and 3 2 1.
        const bool odd = k % 2 == 1;
        destination[written++] = uint16_t((odd ? s[2] : s[0]) - firstVertex);
        destination[written++] = uint16_t(s[1] - firstVertex);
        destination[written++] = uint16_t((odd ? s[0] : s[2]) - firstVertex);
    }
    return written;
}

// Compares the sorted corners, so 7 2 5 and 2 5 7 are equal whatever corner or winding they start
// with. The arguments themselves are not changed.
int32_t RwD3D9TriangleCompare(const uint16_t* a, const uint16_t* b) {
    std::array<uint16_t, 3> x = {a[0], a[1], a[2]};
    std::array<uint16_t, 3> y = {b[0], b[1], b[2]};
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    for (int k = 0; k < 3; ++k)
        if (x[k] != y[k])
            return int32_t(x[k]) - int32_t(y[k]);
    return 0;
}

// Whole triangles move and their corners keep their order, so the winding survives. Equal
// triangles keep their sequence, and one or two leftover indices at the end stay in place.
void RwD3D9SortTriangles(uint16_t* indices, uint32_t indexCount) {
    using Triangle = std::array<uint16_t, 3>;
    std::vector<Triangle> triangles(indexCount / 3);
    std::memcpy(triangles.data(), indices, triangles.size() * sizeof(Triangle));
    std::stable_sort(triangles.begin(), triangles.end(), [](const Triangle& a, const Triangle& b) {
        return RwD3D9TriangleCompare(a.data(), b.data()) < 0;
    });
    std::memcpy(indices, triangles.data(), triangles.size() * sizeof(Triangle));
}

int32_t RwD3D9VertexElementCompare(const D3D9::D3DVERTEXELEMENT9* a, const D3D9::D3DVERTEXELEMENT9* b) {
    if (a->Stream != b->Stream)
        return int32_t(a->Stream) - int32_t(b->Stream);
    return int32_t(a->Offset) - int32_t(b->Offset);
}

RwResEntry* RwD3D9CreateInstanceData(void* object, void* owner, int32_t objectKind, RwResEntry** ownerRef,
                                     const RpMeshHeader* header, RwD3D9InstanceCallBack instanceCallBack,
                                     RwBool engineMemory) {
    const int32_t size = RwD3D9InstanceDataSize(header->numMeshes);
    RwResEntry* entry = nullptr;
    // Engine memory bypasses the resource arena. The entry then has a null owner, and only the
    // caller's reference leads to it.
    if (engineMemory) {
        entry = static_cast<RwResEntry*>(RwMalloc(sizeof(RwResEntry) + size_t(size), InstanceHint));
        if (!entry) {
            RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "instance data");
            return nullptr;
        }
        *entry = RwResEntry{{nullptr, nullptr}, size, nullptr, nullptr, RwD3D9DestroyInstanceData};
        if (ownerRef)
            *ownerRef = entry;
    } else {
        entry = RwResourcesAllocateEntry(owner, ownerRef, size, RwD3D9DestroyInstanceData);
        if (!entry)
            return nullptr;
    }
    RwD3D9InstanceData* data = RwD3D9EntryInstanceData(entry);
    // Buffers, declaration and streams start out null, which is what RwD3D9DestroyInstanceData
    // tests for before releasing them.
    std::memset(static_cast<void*>(data), 0, size_t(size));
    data->serialNumber = header->serialNum;
    data->numMeshes = header->numMeshes;

    const RpMesh* mesh = RpMeshHeaderGetMeshes(header);
    const bool unindexed = (header->flags & RpMeshHeaderUnindexed) != 0;
    const uint32_t enginePrimitive = RpMeshHeaderGetPrimitiveType(header);
    data->primitiveType = RwD3D9PrimitiveTypeOf(enginePrimitive);
    bool convert = false;
    uint16_t* locked = nullptr;
    if (!unindexed) {
        uint32_t total = 0;
        for (uint32_t m = 0; m < header->numMeshes; ++m)
            total += mesh[m].numIndices;
        if (total != 0 && enginePrimitive == EngineTriangleStrip &&
            (objectKind == RpObjectKindAtomic || objectKind == RpObjectKindWorldSector)) {
            const uint32_t triangles = RpWorldObjects().triangleCount(object, objectKind);
            // A list needs three indices per triangle, so a strip is converted only if it is
            // longer than that: with 100 triangles, 320 strip indices are converted and 300 are
            // not.
            if (triangles != 0 && total > 3 * triangles) {
                convert = true;
                // The strips' own triangles size the buffer, whatever count the object claims.
                total = ConvertedIndexCount(header);
                data->primitiveType = D3D9::D3DPT_TRIANGLELIST;
            }
        }
        data->totalIndices = total;
        if (total != 0) {
            void* bytes = nullptr;
            if (!RwD3D9CreateIndexBuffer(total, &data->indexBuffer) ||
                D3D9::FAILED(data->indexBuffer->Lock(0, 0, &bytes, 0)) || !bytes) {
                FreeRecord(entry, ownerRef, engineMemory);
                return nullptr;
            }
            locked = static_cast<uint16_t*>(bytes);
        }
    }

    RwD3D9MeshInstance* record = RwD3D9InstanceDataMeshes(data);
    // Counts vertices for unindexed meshes and written indices for indexed ones. Unindexed meshes
    // of 12 and 6 vertices start at vertices 0 and 12.
    uint32_t running = 0;
    for (uint32_t m = 0; m < header->numMeshes; ++m, ++record) {
        const RpMesh& source = mesh[m];
        if (unindexed) {
            record->firstVertex = running;
            record->vertexCount = source.numIndices;
            running += source.numIndices;
        } else {
            RwD3D9IndexRange(source.indices, source.numIndices, &record->vertexCount, &record->firstVertex);
        }
        record->material = source.material;
        record->vertexAlpha = 0;
        record->vertexShader = nullptr;
        uint32_t n = source.numIndices;
        if (locked) {
            uint16_t* out = locked + running;
            record->firstIndex = running;
            if (convert) {
                // The conversion changes the number of indices, so n must be replaced before the
                // count, the sort and the running offset use it.
                n = RwD3D9StripToTriangleList(out, source.indices, source.numIndices, record->firstVertex);
            } else {
                // Indices are stored relative to the mesh's first vertex, so drawing has to add
                // firstVertex back.
                for (uint32_t i = 0; i < n; ++i)
                    out[i] = uint16_t(source.indices[i] - record->firstVertex);
            }
            record->indexCount = n;
            // Only lists can be reordered; in a strip each triangle depends on the indices before
            // it.
            if (data->primitiveType == D3D9::D3DPT_TRIANGLELIST)
                RwD3D9SortTriangles(out, n);
            running += n;
        } else {
            record->indexCount = 0;
            record->firstIndex = 0;
        }
        record->primitiveCount = RwD3D9PrimitiveCount(data->primitiveType, n);
        record->baseVertex = 0;
    }
    if (locked)
        data->indexBuffer->Unlock();
    // Runs after the buffer is unlocked and the mesh records are filled. If the callback refuses,
    // the whole record is freed and the caller gets null.
    if (instanceCallBack && !instanceCallBack(object, data, 0)) {
        FreeRecord(entry, ownerRef, engineMemory);
        return nullptr;
    }
    return entry;
}

void RwD3D9DestroyInstanceData(RwResEntry* entry) {
    RwD3D9InstanceData* data = RwD3D9EntryInstanceData(entry);
    if (entry->owner) {
        // The first byte of the owner tells its kind, which decides whether the geometry is the
        // owner itself or must be fetched from the atomic.
        const uint8_t kind = static_cast<const uint8_t*>(entry->owner)[0];
        if ((kind == RpObjectKindGeometry || kind == RpObjectKindAtomic) &&
            (!data->streams[0].pooled || !data->streams[1].pooled))
            RwD3D9RemoveDynamicGeometry(kind == RpObjectKindAtomic
                                            ? RpAtomics().geometry(static_cast<RpAtomic*>(entry->owner))
                                            : static_cast<RpGeometry*>(entry->owner));
    }
    if (data->indexBuffer) {
        data->indexBuffer->Release();
        data->indexBuffer = nullptr;
    }
    if (data->vertexDeclaration) {
        RwD3D9ReleaseVertexDeclaration(data->vertexDeclaration);
        data->vertexDeclaration = nullptr;
    }
    // A pooled range is returned by stride and size, so stride and totalVertices must still match
    // the allocation. An unpooled buffer is destroyed only through a stream at offset 0 that is
    // not marked keep.
    for (RwD3D9VertexStream& stream : data->streams) {
        if (stream.vertexBuffer) {
            if (stream.pooled)
                RwD3D9DestroyVertexBuffer(stream.stride, stream.stride * data->totalVertices, stream.vertexBuffer,
                                          stream.offset);
            else if (stream.offset == 0 && !stream.keep)
                RwD3D9DynamicVertexBufferDestroy(stream.vertexBuffer);
        }
        // Clears the stream so that no pointer to the released buffer remains in the record.
        stream = RwD3D9VertexStream{};
    }
}
