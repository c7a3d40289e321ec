#pragma once

#include "render/core/RwFreeList.h"
#include "render/core/RwTypes.h"

#include <cstdint>

// The engine modules of the world objects: the free lists of materials
// (module 0x501, 256 a block), atomics and clumps (0x504, 128 a block each)
// and lights (0x505, 32 a block), made when the engine starts and destroyed
// when it stops, and the clump membership of lights and cameras (id 0x10).
// Entries have the size their registry has when the engine starts.

constexpr uint32_t RpWorldErrorModule = 2;
constexpr uint32_t RpPluginIdMaterialModule = 0x501;
constexpr uint32_t RpPluginIdAtomicModule = 0x504;
constexpr uint32_t RpPluginIdLightModule = 0x505;
constexpr uint32_t RpPluginIdClumpMembership = 0x10;

// Each registers one module (or the membership extensions of cameras and
// lights); false when a registration failed. The world plug-in's attach
// calls them in its order.
RwBool RpMaterialModuleAttach();
RwBool RpAtomicModuleAttach();
RwBool RpLightModuleAttach();
RwBool RpClumpMembershipAttach();
// All four, for a program that needs the objects without worlds.
RwBool RpObjectModulesAttach();

// Null while the engine is not started.
RwFreeList* RpMaterialFreeList();
RwFreeList* RpAtomicFreeList();
RwFreeList* RpClumpFreeList();
RwFreeList* RpLightFreeList();

// Starts minus stops of each module.
int32_t RpObjectModuleStartCount(uint32_t pluginID);

// Records {2, code} (or a common code) as the pending error.
void RpWorldErrorSet(uint32_t code);
