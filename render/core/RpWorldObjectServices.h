#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RpGeometry;
struct RpMaterial;
struct RpMaterialList;
struct RpMeshHeader;
struct RpWorldSector;
struct RwPluginRegistry;
struct RwResEntry;
struct RwRGBA;
struct RwTexture;
struct RwSphere;
struct RwBBox;
struct RwSurfaceProperties;
struct RwStream;
struct RwPipeline;

// What the mesh, native-data and instancing code needs of geometries, world
// sectors and materials, which live in the world plugin. Until it installs
// its service, a null service answers failure (false, null, 0) and logs once
// that it is not there yet; tests install fakes.

// A geometry or world sector as the mesh-header and native-data streams see it.
struct RpMeshOwner {
    void* object;                    // the geometry or sector
    bool worldSector;
    bool native;                     // its (or its world's) format flags hold 0x01000000
    const RpMaterialList* materials; // the geometry's, or the sector's world's
    const RpMeshHeader* meshHeader;  // null when it has none yet
    RwResEntry** instanceData;       // the owner's instance-data field
    int32_t morphTargets;            // 1 for a world sector
    uint32_t numVertices;
};

constexpr uint32_t RpGeometryNativeFlag = 0x01000000;
constexpr uint8_t RpObjectKindAtomic = 1;
constexpr uint8_t RpObjectKindGeometry = 8;
constexpr uint8_t RpObjectKindWorldSector = 255;

struct RpWorldObjectService {
    bool (*geometryOwner)(RpGeometry* geometry, RpMeshOwner* owner);
    bool (*worldSectorOwner)(RpWorldSector* sector, RpMeshOwner* owner);
    const RwRGBA* (*materialColour)(const RpMaterial* material);
    RwTexture* (*materialTexture)(const RpMaterial* material);
    // An atomic's geometry triangle count (kind 1) or a sector's (kind 255).
    uint32_t (*triangleCount)(const void* object, int32_t kind);
    RwPluginRegistry* geometryRegistry;
    RwPluginRegistry* worldSectorRegistry;
    // Material references: one more, one less (destroying at zero), and the
    // reader of a material chunk whose header was found (its one reference).
    void (*materialAddRef)(RpMaterial* material);
    void (*materialDestroy)(RpMaterial* material);
    RpMaterial* (*materialStreamRead)(RwStream* stream);
    RwPipeline* (*materialPipeline)(const RpMaterial* material);
    const RwSurfaceProperties* (*materialSurfaceProperties)(const RpMaterial* material);
    // An atomic's bounding sphere in world space; a world sector's bounding box.
    const RwSphere* (*atomicWorldBoundingSphere)(void* atomic);
    const RwBBox* (*worldSectorBoundingBox)(const void* sector);
};

// Null calls in an installed service answer as the null service does.

// Null restores the null service.
void RpSetWorldObjectService(const RpWorldObjectService* service);
const RpWorldObjectService& RpWorldObjects();
