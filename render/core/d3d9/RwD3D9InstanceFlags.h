#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RpGeometry;
struct RpWorldSector;

// A 32-bit word on every geometry and world sector (plugin 0x50F) that steers
// the vertex layout of their next instancing: bits 0x2 to 0x800 name the
// geometry's elements that go to the dynamic stream, 0x10000 asks for a
// tangent element. 0 after construction, copied with the object.

constexpr uint32_t RpPluginIdInstanceFlags = 0x50F;
constexpr uint32_t RwD3D9InstanceFlagTangents = 0x10000;

// Needs the world plugin's geometry and world-sector registries (see RpWorldObjectServices.h).
RwBool RpD3D9InstanceFlagsPluginAttach();
void RpD3D9GeometrySetInstanceFlags(RpGeometry* geometry, uint32_t flags);
uint32_t RpD3D9GeometryGetInstanceFlags(const RpGeometry* geometry);
void RpD3D9WorldSectorSetInstanceFlags(RpWorldSector* sector, uint32_t flags);
uint32_t RpD3D9WorldSectorGetInstanceFlags(const RpWorldSector* sector);
// How often the engine plugin is open.
int32_t RpD3D9InstanceFlagsOpenCount();
