#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RpGeometry;
struct RpMeshOwner;
struct RpWorldSector;
struct RwStream;

// The native-data extension (plugin 0x510) of geometries and world sectors
// whose format flags (a sector's: its world's) hold 0x01000000: their
// Direct3D 9 instance data as a struct chunk of platform 9 (the record's
// image, the vertex declaration, 16-bit indices and up to two vertex
// streams), so that a pre-instanced owner draws without instancing. Reading
// checks every count, offset, stride and range against the chunk and the
// owner and leaves nothing behind when it fails. Owners that are not native
// write nothing and measure 0.

constexpr uint32_t RpPluginIdNativeData = 0x510;
constexpr uint32_t RwD3D9NativeDataPlatform = 9;
constexpr uint32_t RwD3D9NativeMaxElements = 20;
// Larger vertices than any device draws.
constexpr uint32_t RwD3D9NativeMaxStride = 512;

RwStream* RwD3D9NativeDataWrite(RwStream* stream, const RpMeshOwner* owner);
// The owner's instance data is replaced only when the read succeeds.
RwStream* RwD3D9NativeDataRead(RwStream* stream, const RpMeshOwner* owner);
int32_t RwD3D9NativeDataSize(const RpMeshOwner* owner);

RwStream* RpGeometryNativeDataWrite(RwStream* stream, RpGeometry* geometry);
RwStream* RpWorldSectorNativeDataWrite(RwStream* stream, RpWorldSector* sector);
RpGeometry* RpGeometryNativeDataRead(RwStream* stream, RpGeometry* geometry);
RpWorldSector* RpWorldSectorNativeDataRead(RwStream* stream, RpWorldSector* sector);
int32_t RpGeometryNativeDataSize(RpGeometry* geometry);
int32_t RpWorldSectorNativeDataSize(RpWorldSector* sector);
