#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RpMaterial;
struct RpMaterialList;
struct RpMeshOwner;
struct RwFreeList;
struct RwStream;

// Mesh headers: a geometry's or world sector's triangles grouped into meshes,
// one per material, in one memory block (header, mesh records, indices). The
// mesh module (engine plugin 0x502) numbers the headers it reads or builds;
// a header's serial lets instance data see that the meshes changed.

// Primitive kinds of the flags; RpMeshHeaderUnindexed: each mesh's count is a
// number of consecutive vertices and the meshes hold no indices.
constexpr uint32_t RpMeshHeaderTriList = 0;
constexpr uint32_t RpMeshHeaderTriStrip = 1;
constexpr uint32_t RpMeshHeaderTriFan = 2;
constexpr uint32_t RpMeshHeaderLineList = 4;
constexpr uint32_t RpMeshHeaderPolyLine = 8;
constexpr uint32_t RpMeshHeaderPointList = 16;
constexpr uint32_t RpMeshHeaderUnindexed = 0x100;

constexpr uint32_t RpPluginIdMeshModule = 0x502;
constexpr uint32_t RpPluginIdMeshHeader = 0x50E;

struct RpMesh {
    uint16_t* indices;
    uint32_t numIndices;
    RpMaterial* material;
};

struct RpMeshHeader {
    uint32_t flags;
    uint16_t numMeshes;
    uint16_t serialNum;
    uint32_t totalIndicesInMesh;
    uint32_t firstMeshOffset;  // always 0
};

inline RpMesh* RpMeshHeaderGetMeshes(RpMeshHeader* header) {
    return reinterpret_cast<RpMesh*>(header + 1);
}
inline const RpMesh* RpMeshHeaderGetMeshes(const RpMeshHeader* header) {
    return reinterpret_cast<const RpMesh*>(header + 1);
}
// Bytes of a block for `meshes` meshes and `indices` indices.
inline uint32_t RpMeshHeaderBlockSize(uint32_t meshes, uint32_t indices) {
    return uint32_t(sizeof(RpMeshHeader) + meshes * sizeof(RpMesh) + indices * sizeof(uint16_t));
}

// The shared header of geometry without triangles; never freed.
RpMeshHeader* RpMeshHeaderGetEmpty();

RpMeshHeader* RpMeshHeaderAllocate(uint32_t size);
// Frees the block unless all five header fields are zero; true.
RwBool RpMeshHeaderFree(RpMeshHeader* header);
using RpMeshCallBack = RpMesh* (*)(RpMesh* mesh, RpMeshHeader* header, void* data);
// Calls back for each mesh in order until a callback answers null.
RpMeshHeader* RpMeshHeaderForAllMeshes(RpMeshHeader* header, RpMeshCallBack callback, void* data);

// The 0x50E extension. Indices travel only for owners that are not native.
RwStream* RpMeshHeaderStreamWrite(const RpMeshHeader* header, const RpMeshOwner* owner, RwStream* stream,
                                  const RpMaterialList* materials);
// Null on a short read or a bad count, material or index; `length` is the
// sub-chunk's payload length (unknown: UINT32_MAX).
RpMeshHeader* RpMeshHeaderStreamRead(RwStream* stream, const RpMeshOwner* owner, const RpMaterialList* materials,
                                     uint32_t length = UINT32_MAX);
int32_t RpMeshHeaderStreamSize(const RpMeshHeader* header, const RpMeshOwner* owner);

// The module's state for the current engine instance.
struct RpMeshModule {
    uint16_t nextSerialNum;
    uint8_t flagsToPrimitive[17];  // by the low byte of the flags
    uint8_t primitiveToFlags[7];   // by the engine primitive code
};

// Registers module 0x502 on the engine; false on failure.
bool RpMeshPluginAttach();
void* MeshModuleOpen(void* instance, int32_t offset, int32_t size);
void* MeshModuleClose(void* instance, int32_t offset, int32_t size);
RpMeshModule* RpMeshModuleGet();
// The next serial number (never 0), advancing the counter.
uint16_t RpMeshNextSerialNum();
// Engine primitive codes: 1 line list, 2 polyline, 3 triangle list, 4 strip, 5 fan, 6 points; 0 none.
uint32_t RpMeshHeaderGetPrimitiveType(const RpMeshHeader* header);
// The process-wide free list of triangle build lists while a module is open.
RwFreeList* RpMeshBuildListFreeList();
