#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RpMaterial;
struct RpMesh;
struct RpMeshHeader;

// Building mesh headers from triangles. The owner fills a build list with one
// entry per triangle and calls RpMeshHeaderBuild, which sorts the triangles
// (opaque materials first, then by raster, pipeline and texture rank and
// material index; equal entries keep their order) and makes one mesh per
// material: a triangle list spread so that consecutive triangles share no
// vertex, or one joined triangle strip. Out of memory raises 0x80000013.

struct RpBuildMeshTriangle {
    uint16_t vertices[3];
    RpMaterial* material;
    uint16_t materialIndex;
    uint16_t textureRank;
    uint16_t rasterRank;
    uint16_t pipelineRank;
};

struct RpBuildMesh {
    uint32_t capacity;
    uint32_t count;
    RpBuildMeshTriangle* triangles;
};

RpBuildMesh* MeshBuildListCreate(uint32_t capacity);
RpBuildMesh* MeshBuildListAddTriangle(RpBuildMesh* list, RpMaterial* material, uint16_t a, uint16_t b, uint16_t c,
                                      uint16_t materialIndex, uint16_t textureRank, uint16_t rasterRank,
                                      uint16_t pipelineRank);
RwBool EngineD3D9ReleaseBuffer(RpBuildMesh* list);

// Geometry flags bit 0 builds strips. Consumes the list unless it answers null.
RpMeshHeader* RpMeshHeaderBuild(RpBuildMesh* list, uint32_t geometryFlags);
RpMeshHeader* MeshDefaultStripBuilder(RpBuildMesh* list, void* data);
RpMeshHeader* MeshBuildStrips(RpBuildMesh* list, RwBool keepWinding);
RpMeshHeader* MeshBuildLists(RpBuildMesh* list);

// True for a colour alpha below 255 or a texture raster with alpha (1555, 4444, 8888).
bool RpMaterialIsTransparent(const RpMaterial* material);
int32_t MeshTriangleCompare(const RpBuildMeshTriangle* a, const RpBuildMeshTriangle* b);
RpMesh* MeshSpreadTriangles(RpMesh* mesh, RpMeshHeader* header, void* data);
