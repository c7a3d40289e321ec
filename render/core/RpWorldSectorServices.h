#pragma once

#include "render/core/RpAtomicServices.h"

#include <cstdint>

struct RpLight;
struct RpMeshHeader;
struct RpWorld;
struct RpWorldSector;
struct RwPipeline;
struct RwResEntry;
struct RwRGBA;
struct RwV2d;
struct RwV3d;

// What the world-sector node, the sector pipelines and the pipeline extension
// need of worlds and world sectors, which live in the world plugin. Until it
// installs its service, a null service answers failure (false, null) and logs
// once that it is not there yet; tests install fakes.

// A world sector's fields as the sector node reads them; arrays absent are null.
struct RpWorldSectorInfo {
    uint16_t numVertices;
    const RwV3d* vertices;
    const int8_t* normals;  // four signed bytes per vertex (value = byte / 128)
    const RwV2d* texCoords[2];
    const RwRGBA* preLitLum;
    const RpMeshHeader* mesh;
    RwResEntry** repEntry;  // the sector's resource-entry field
};

// A world's sector-render callback: the sector, or null on failure.
using RpWorldSectorRenderCallBack = RpWorldSector* (*)(RpWorldSector* sector);

struct RpWorldInfo {
    uint32_t flags;  // format flags, the bits of a geometry's
    RpWorldSectorRenderCallBack renderCallBack;
};

struct RpWorldSectorService {
    bool (*sectorInfo)(RpWorldSector* sector, RpWorldSectorInfo* info);
    bool (*worldInfo)(const RpWorld* world, RpWorldInfo* info);
    // Every light tied to the sector, in the order of its light list.
    void (*forAllLights)(RpWorldSector* sector, RpSectorLightCallBack callback, void* data);
    // The own pipeline of an atomic, a world or a world sector; null when it has none.
    RwPipeline* (*ownPipeline)(const void* object);
};

// Null restores the null service; null calls answer as the null service does.
void RpSetWorldSectorService(const RpWorldSectorService* service);
const RpWorldSectorService& RpWorldSectors();

// The world being rendered (the engine instance's), or null.
RpWorld* RpCurrentWorld();
