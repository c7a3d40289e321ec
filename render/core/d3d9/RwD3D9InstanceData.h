#pragma once

#include "render/core/RwResources.h"
#include "render/core/RwTypes.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"

#include <cstdint>

struct RpMaterial;
struct RpMeshHeader;

// Instance data: what the all-in-one nodes keep of an atomic's geometry or a
// world sector in device buffers between frames, one record per mesh of its
// mesh header. Creation builds the 16-bit index buffer (long strips become
// lists, indices rebased to each mesh's first vertex, list triangles sorted);
// the vertex contents are the instance callback's. Rendering thread only.

struct RwD3D9MeshInstance {
    uint32_t indexCount;
    uint32_t firstVertex;  // the mesh's smallest index
    RpMaterial* material;
    RwBool vertexAlpha;
    D3D9::IDirect3DVertexShader9* vertexShader;
    uint32_t baseVertex;
    uint32_t vertexCount;
    uint32_t firstIndex;  // in the index buffer
    uint32_t primitiveCount;
};

struct RwD3D9InstanceData {
    uint32_t serialNumber;
    uint32_t numMeshes;
    D3D9::IDirect3DIndexBuffer9* indexBuffer;
    uint32_t primitiveType;
    RwD3D9VertexStream streams[2];
    RwBool useStreamOffsets;
    D3D9::IDirect3DVertexDeclaration9* vertexDeclaration;
    uint32_t totalIndices;
    uint32_t totalVertices;
};

inline RwD3D9MeshInstance* RwD3D9InstanceDataMeshes(RwD3D9InstanceData* data) {
    return reinterpret_cast<RwD3D9MeshInstance*>(data + 1);
}
inline const RwD3D9MeshInstance* RwD3D9InstanceDataMeshes(const RwD3D9InstanceData* data) {
    return reinterpret_cast<const RwD3D9MeshInstance*>(data + 1);
}
inline RwD3D9InstanceData* RwD3D9EntryInstanceData(RwResEntry* entry) {
    return static_cast<RwD3D9InstanceData*>(RwResEntryPayload(entry));
}
// Payload bytes of instance data with `meshes` meshes.
inline int32_t RwD3D9InstanceDataSize(uint32_t meshes) {
    return int32_t(sizeof(RwD3D9InstanceData) + meshes * sizeof(RwD3D9MeshInstance));
}

// Object kinds of the creator: 1 atomic, 255 world sector, others the rendering extension's.
using RwD3D9InstanceCallBack = RwBool (*)(void* object, RwD3D9InstanceData* data, RwBool reinstance);

// The entry, or null: the arena refused it, the index buffer could not be made
// (the record is freed, so the caller tries again) or the callback failed.
RwResEntry* RwD3D9CreateInstanceData(void* object, void* owner, int32_t objectKind, RwResEntry** ownerRef,
                                     const RpMeshHeader* header, RwD3D9InstanceCallBack instanceCallBack,
                                     RwBool engineMemory);
void RwD3D9DestroyInstanceData(RwResEntry* entry);

void RwD3D9IndexRange(const uint16_t* indices, uint32_t count, uint32_t* vertexCount, uint32_t* firstVertex);
uint32_t RwD3D9StripToTriangleList(uint16_t* destination, const uint16_t* strip, uint32_t count,
                                   uint32_t firstVertex);
void RwD3D9SortTriangles(uint16_t* indices, uint32_t indexCount);
int32_t RwD3D9TriangleCompare(const uint16_t* a, const uint16_t* b);
int32_t RwD3D9VertexElementCompare(const D3D9::D3DVERTEXELEMENT9* a, const D3D9::D3DVERTEXELEMENT9* b);
// The device primitive type of an engine primitive code (0-6).
uint32_t RwD3D9PrimitiveTypeOf(uint32_t enginePrimitive);
uint32_t RwD3D9PrimitiveCount(uint32_t primitiveType, uint32_t indexCount);
