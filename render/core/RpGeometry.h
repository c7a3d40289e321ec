#pragma once

#include "render/core/RpMaterialList.h"
#include "render/core/RwCamera.h"
#include "render/core/RwObject.h"
#include "render/core/RwPlugin.h"
#include "render/core/RwTypes.h"

#include <cstdint>

struct RpGeometry;
struct RpMeshHeader;
struct RpMeshOwner;
struct RwResEntry;
struct RwRGBA;
struct RwStream;
struct RwTexCoords;

// Geometries: vertices in morph targets, triangles with material indices,
// prelit colours, texture-coordinate sets, a material list and the mesh
// header built from the triangles. A geometry and its arrays live in one
// block; the morph targets and their positions and normals in a second.
// Reference counted; edited between RpGeometryLock and RpGeometryUnlock.

struct RpTriangle {
    uint16_t vertIndex[3];
    int16_t matIndex;  // -1: no material
};

struct RwTexCoords {
    float u;
    float v;
};

struct RpMorphTarget {
    RpGeometry* parentGeom;
    RwSphere boundingSphere;
    RwV3d* verts;
    RwV3d* normals;  // null without normals
};

enum RpGeometryFormat : uint32_t {
    rpGEOMETRYTRISTRIP = 0x1,
    rpGEOMETRYPOSITIONS = 0x2,
    rpGEOMETRYTEXTURED = 0x4,
    rpGEOMETRYPRELIT = 0x8,
    rpGEOMETRYNORMALS = 0x10,
    rpGEOMETRYLIGHT = 0x20,
    rpGEOMETRYMODULATEMATERIALCOLOR = 0x40,
    rpGEOMETRYTEXTURED2 = 0x80,
    rpGEOMETRYNATIVE = 0x01000000,
    rpGEOMETRYNATIVEINSTANCE = 0x02000000,
};

enum RpGeometryLockMode : uint32_t {
    rpGEOMETRYLOCKPOLYGONS = 0x1,
    rpGEOMETRYLOCKVERTICES = 0x2,
    rpGEOMETRYLOCKNORMALS = 0x4,
    rpGEOMETRYLOCKPRELIGHT = 0x8,
    rpGEOMETRYLOCKTEXCOORDS = 0x10,  // shifted left by the set
    rpGEOMETRYLOCKALL = 0xFFF,
};

constexpr int32_t RpGeometryMaxTexCoordSets = 8;
constexpr uint32_t RpChunkGeometry = 15;
constexpr uint32_t RpPluginIdGeometryModule = 0x503;
// The module id geometry errors of the world plugin are raised with.
constexpr uint32_t RpPluginIdWorld = 2;

struct RpGeometry {
    RwObject object;
    uint32_t flags;
    uint16_t lockedSinceLastInst;
    // Every atomic that shows the geometry holds a reference: a map may have
    // more than 32,767 entities of one model.
    int32_t refCount;
    int32_t numTriangles;
    int32_t numVertices;
    int32_t numMorphTargets;
    int32_t numTexCoordSets;
    RpMaterialList matList;
    RpTriangle* triangles;
    RwRGBA* preLitLum;
    RwTexCoords* texCoords[RpGeometryMaxTexCoordSets];
    RpMeshHeader* mesh;
    RwResEntry* repEntry;
    RpMorphTarget* morphTarget;
};

RpGeometry* RpGeometryCreate(int32_t numVerts, int32_t numTriangles, uint32_t format);
RpGeometry* RpGeometryCreateEmpty(float radius);
// The index of the first new morph target, or -1.
int32_t RpGeometryAddMorphTargets(RpGeometry* geometry, int32_t count);
void RpGeometryAddRef(RpGeometry* geometry);
RwBool RpGeometryDestroy(RpGeometry* geometry);
RpGeometry* RpGeometryLock(RpGeometry* geometry, uint32_t lockMode);
// Builds the mesh header when there is none; null when it could not be built.
RpGeometry* RpGeometryUnlock(RpGeometry* geometry);
RpGeometry* RpGeometryTriangleSetMaterial(RpGeometry* geometry, RpTriangle* triangle, RpMaterial* material);
using RpMaterialCallBack = RpMaterial* (*)(RpMaterial* material, void* data);
RpGeometry* RpGeometryForAllMaterials(RpGeometry* geometry, RpMaterialCallBack callback, void* data);

// The geometry plugin registry; its object size is the fixed part of every geometry.
RwPluginRegistry* RpGeometryRegistry();
int32_t RpGeometryRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                                 RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
int32_t RpGeometryRegisterPluginStream(uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                                       RwPluginDataChunkWriteCallBack writeCB,
                                       RwPluginDataChunkGetSizeCallBack getSizeCB);

// Reads a geometry chunk whose header the caller found; `chunkLength` is its
// length, which bounds every count read. Null on failure.
RpGeometry* RpGeometryStreamRead(RwStream* stream, uint32_t chunkLength = UINT32_MAX);

// The geometry as the mesh-header and instancing code see it.
bool RpGeometryMeshOwner(RpGeometry* geometry, RpMeshOwner* owner);

// The geometry module's engine data (plugin 0x503): opened and closed by the world plugin.
void* RpGeometryModuleOpen(void* instance, int32_t offset, int32_t size);
void* RpGeometryModuleClose(void* instance, int32_t offset, int32_t size);
