#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RpWorld;

// The engine modules of the world plug-in beside the object free lists: the
// mesh (0x502) and geometry (0x503) modules of the engine core, the
// world-sector module (0x50A, counts starts), the default world pipelines and
// the engine's list of worlds (0x507), and module 0x50B (counts starts).
// Each attach registers one module; false when the registration failed.

constexpr uint32_t RpPluginIdWorldSectorModule = 0x50A;
constexpr uint32_t RpPluginIdWorldModule = 0x507;
constexpr uint32_t RpPluginIdWorldLastModule = 0x50B;

RwBool RpMeshModuleAttach();
RwBool RpGeometryModuleAttach();
RwBool RpWorldSectorModuleAttach();
RwBool RpWorldListModuleAttach();
RwBool RpWorldLastModuleAttach();

// Starts minus stops of 0x50A, 0x507 or 0x50B.
int32_t RpWorldModuleStartCount(uint32_t pluginID);

// The engine's list of worlds; adding fails (false) only when no record can be had.
bool RpWorldListAdd(RpWorld* world, int32_t size);
void RpWorldListRemove(RpWorld* world);
// Each world and its recorded size, newest first, until the callback answers false.
using RpWorldListCallBack = bool (*)(RpWorld* world, int32_t size, void* data);
void RpWorldListForAll(RpWorldListCallBack callback, void* data);
