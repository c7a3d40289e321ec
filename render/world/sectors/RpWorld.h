#pragma once

#include "render/core/RpMaterialList.h"
#include "render/core/RwBBox.h"
#include "render/core/RwPlugin.h"
#include "render/core/RwTypes.h"
#include "render/core/RwVector.h"
#include "render/world/objects/RpClump.h"

#include <cstdint>

struct RpAtomic;
struct RpLight;
struct RpMaterial;
struct RpMeshHeader;
struct RwCamera;
struct RwPipeline;
struct RwResEntry;
struct RwRGBA;

// The world: a tree of sectors dividing space into boxes, with the clumps,
// atomics, lights and cameras added to it. Atomics and local lights are tied
// to the leaves their bounds touch at their frame's next sync; a camera in a
// world collects the leaves in its frustum at its sync. Functions answer the
// object (or true) and null after recording {2, code}; nothing throws.

// A polygon of a leaf: three vertex indices and a material index.
struct RpPolygon {
    uint16_t vertIndex[3];
    uint16_t matIndex;
};

// Sector types: a leaf, a node destruction frees without more work, and the
// plane sectors splitting along x, y or z (the axis's offset in an RwV3d).
constexpr int32_t RpSectorTypeLeaf = -1;
constexpr int32_t RpSectorTypeDead = -2;
constexpr int32_t RpSectorTypePlaneX = 0;
constexpr int32_t RpSectorTypePlaneY = 4;
constexpr int32_t RpSectorTypePlaneZ = 8;

// A leaf sector, followed by the extensions of the sector registry. Every
// sector starts with its signed 32-bit type.
struct RpWorldSector {
    int32_t type;
    RpPolygon* polygons;
    RwV3d* vertices;
    int8_t* normals;  // four signed bytes a vertex
    RwV2d* texCoords[8];
    RwRGBA* preLitLum;
    RwResEntry* repEntry;
    RwLinkList collAtomicsInWorldSector;  // atomic ties
    RwLinkList lightsInWorldSector;       // light ties
    RwBBox boundingBox;
    RwBBox tightBoundingBox;
    RpMeshHeader* mesh;
    RwPipeline* pipeline;  // null: the world's
    uint16_t matListWindowBase;
    uint16_t numVertices;
    uint16_t numPolygons;
};

// A node splitting space at `value` on its axis. `leftValue` is the largest
// coordinate of anything below the left subtree, `rightValue` the smallest
// below the right one.
struct RpPlaneSector {
    int32_t type;
    float value;
    RpWorldSector* leftSubTree;
    RpWorldSector* rightSubTree;
    float leftValue;
    float rightValue;
};

struct RpWorld;
using RpWorldSectorCallBackRender = RpWorldSector* (*)(RpWorldSector* sector);

struct RpWorld {
    uint8_t type;  // 7
    uint8_t subType;
    uint8_t flags;
    uint8_t privateFlags;  // 0x01: sectors allocated in one block with the world
    void* parent;
    uint32_t worldFlags;   // 0x01 strips; the rest describes the sectors' vertices
    uint32_t renderOrder;  // 1 front to back, 2 back to front
    RpMaterialList matList;
    RpWorldSector* rootSector;
    uint32_t numTexCoordSets;  // not used by the system
    uint32_t numClumpsInWorld;
    RwLLLink* currentClumpLink;
    RwLinkList clumpList;
    RwLinkList lightList;           // kinds 0x80 and above
    RwLinkList directionalLightList;  // kinds below 0x80
    float worldOrigin[3];           // not used by the system
    RwBBox boundingBox;
    RpWorldSectorCallBackRender renderCallBack;
    RwPipeline* pipeline;  // null: the engine's default world-sector pipeline
};

constexpr uint8_t RpObjectTypeWorld = 7;
constexpr uint8_t RpWorldPrivateSingleBlock = 0x01;
constexpr uint32_t rpWORLDTRISTRIP = 0x01;
constexpr uint32_t rpWORLDRENDERFRONT2BACK = 1;
constexpr uint32_t rpWORLDRENDERBACK2FRONT = 2;
// Error codes of the world module.
constexpr uint32_t RpWorldErrClumpNotInWorld = 4;
constexpr uint32_t RpWorldErrLightSync = 0x80000016;

// One leaf spanning `box`; null with {2, 0x80000013} when memory runs out.
RpWorld* RpWorldCreate(const RwBBox* box);
RwBool WorldDestroy(RpWorld* world);

RpWorld* RpWorldAddCamera(RpWorld* world, RwCamera* camera);
// Null (no error) when the camera was in no world.
RpWorld* RpWorldRemoveCamera(RpWorld* world, RwCamera* camera);
RpWorld* RwCameraGetWorld(const RwCamera* camera);
RpWorld* RpWorldAddAtomic(RpWorld* world, RpAtomic* atomic);
RpWorld* RpWorldRemoveAtomic(RpWorld* world, RpAtomic* atomic);
RpWorld* RpAtomicGetWorld(const RpAtomic* atomic);
RpWorld* WorldAddLight(RpWorld* world, RpLight* light);
RpWorld* WorldRemoveLight(RpWorld* world, RpLight* light);
RpWorld* RpLightGetWorld(const RpLight* light);
RpWorld* RpWorldAddClump(RpWorld* world, RpClump* clump);
// Null with {2, 4} when the clump is in no world.
RpWorld* RpWorldRemoveClump(RpWorld* world, RpClump* clump);
RpWorld* RpClumpGetWorld(const RpClump* clump);

using RpWorldSectorCallBack = RpWorldSector* (*)(RpWorldSector* sector, void* data);
// Callbacks in list order (leaves left before right) until one answers null;
// the next clump is taken before the call.
RpWorld* RpWorldForAllClumps(RpWorld* world, RpClumpCallBack callback, void* data);
RpWorld* RpWorldForAllWorldSectors(RpWorld* world, RpWorldSectorCallBack callback, void* data);
// The world on the engine's list that owns the leaf, or null.
RpWorld* RpWorldSectorGetWorld(const RpWorldSector* sector);

// Draws the current camera's visible sectors and each visible atomic tied to
// them once a frame.
RpWorld* RpWorldRender(RpWorld* world);
// Atomic frustum tests RpWorldRender made since the program started, for
// measurements.
uint64_t RpWorldFrustumTestCount();
// The default sector render callback: the sector's pipeline, else the world's,
// else the engine's default.
RpWorldSector* RpWorldSectorDefaultRender(RpWorldSector* sector);

int32_t RpWorldRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                              RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
int32_t RpWorldSetStreamCallbacks(uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                                  RwPluginDataChunkWriteCallBack writeCB,
                                  RwPluginDataChunkGetSizeCallBack getSizeCB);
int32_t RpWorldGetPluginOffset(uint32_t pluginID);
RwPluginRegistry* RpWorldGetRegistry();
RwPluginRegistry* RpWorldSectorGetRegistry();

// Leaves and planes on the engine's memory, for whoever builds a sector tree
// (no world reader exists yet): a leaf has empty tie lists, both boxes `box`,
// its extensions constructed, and arrays for `numVertices` vertices and
// `numPolygons` polygons as the world format flags ask (normals 0x10,
// prelit 0x08, texture sets 0x04 / 0x80). Null when memory runs out.
RpWorldSector* RpWorldSectorCreateLeaf(const RwBBox* box, uint16_t numVertices, uint16_t numPolygons,
                                       uint32_t formatFlags);
RpWorldSector* RpPlaneSectorCreate(int32_t type, float value, RpWorldSector* left, RpWorldSector* right,
                                   float leftValue, float rightValue);
// Destroys the world's tree and takes `root` in its place, building the
// missing meshes; null when a mesh cannot be built (the new tree stays).
RpWorld* RpWorldSetSectorTree(RpWorld* world, RpWorldSector* root);
// Appends to the world's material list (one more reference); the index or -1.
int32_t RpWorldAddMaterial(RpWorld* world, RpMaterial* material);
