#pragma once

#include "render/core/RwCamera.h"
#include "render/core/RwTypes.h"

#include <cstdint>

struct RpAtomic;
struct RpClump;
struct RpLight;
struct RpWorld;
struct RpWorldSector;

// The world-object extensions (id 0x509): the engine record with the tie free
// lists, and the world membership of cameras, atomics, clumps and lights.
// Each constructor puts the world's sync (and a camera's begin and end
// update) in place of the object's own and keeps that to call first.

constexpr uint32_t RpPluginIdWorldObjects = 0x509;

// One atomic or light tied to one leaf: on the leaf's tie list and on the
// object's.
struct RpTie {
    RwLLLink lInSector;
    void* object;
    RwLLLink lInObject;
    RpWorldSector* sector;
};

struct RpCameraWorldExt {
    RpWorldSector** frustumSectors;  // visible leaves of the last sync
    int32_t space;
    int32_t count;
    RpWorld* world;
    RwCameraUpdateFunction beginUpdate;
    RwCameraUpdateFunction endUpdate;
    RwObjectHasFrame* (*sync)(RwObjectHasFrame* object);
};

struct RpAtomicWorldExt {
    RpWorld* world;
    RwObjectHasFrame* (*sync)(RwObjectHasFrame* object);
};

struct RpClumpWorldExt {
    RpWorld* world;
};

struct RpLightWorldExt {
    RpWorld* world;
    RwObjectHasFrame* (*sync)(RwObjectHasFrame* object);
};

// Registers the engine record and the four extensions; false when one failed.
RwBool RpWorldObjectExtensionsAttach();

// Null before the extensions are attached.
RpCameraWorldExt* RpCameraWorld(const RwCamera* camera);
RpAtomicWorldExt* RpAtomicWorld(const RpAtomic* atomic);
RpClumpWorldExt* RpClumpWorld(const RpClump* clump);
RpLightWorldExt* RpLightWorld(const RpLight* light);

// The world's syncs (also reachable to tests that drive them directly).
RwObjectHasFrame* RpWorldAtomicSync(RwObjectHasFrame* object);
RwObjectHasFrame* RpWorldLightSync(RwObjectHasFrame* object);
RwObjectHasFrame* RpWorldCameraSync(RwObjectHasFrame* object);

// Collects the leaves the camera's frustum reaches into its visible list.
void RpWorldCameraCollectSectors(RwCamera* camera);
using RwCameraSectorCallBack = RpWorldSector* (*)(RpWorldSector* sector, void* data);
RwCamera* RwCameraForAllSectorsInFrustum(RwCamera* camera, RwCameraSectorCallBack callback, void* data);

// Tying: unties the object, then ties it to every leaf its bounds touch.
// When a tie cannot be had {2, 0x80000013} is recorded and tying that object stops.
void RpWorldTieAtomic(RpAtomic* atomic);
void RpWorldTieLight(RpLight* light);
void RpAtomicRemoveTies(RpAtomic* atomic);
void RpLightRemoveTies(RpLight* light);
// Removes every tie on the leaf from both of its lists.
void RpWorldSectorRemoveTies(RpWorldSector* sector);

// Starts minus stops of the engine record (module 0x509).
int32_t RpWorldObjectsStartCount();
