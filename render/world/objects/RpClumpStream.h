#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RpAtomic;
struct RpClump;
struct RpGeometry;
struct RpLight;
struct RpMaterial;
struct RwFrameList;
struct RwStream;

// Model chunks: clumps (16) with their frame list, geometry list (26),
// atomics (20), lights (18) and cameras (5); materials (7). Each reader is
// handed the stream after its chunk's header. A struct longer than its record
// is read and the rest skipped. A failure raises {2, 0x8000001a} and leaves
// nothing behind: what the reader made so far is destroyed.

constexpr uint32_t RpChunkClump = 16;

// At most this many atomics, lights, cameras or geometries in one clump.
constexpr int32_t RpClumpMaxMembers = 65536;

// `chunkLength` bounds the counts and lengths read inside the chunk.
RpClump* RpClumpStreamRead(RwStream* stream, uint32_t chunkLength = UINT32_MAX);
// An atomic inside a clump: bound to frames[frame index] when there are
// frames and to geometries[geometry index], or to its own geometry chunk when
// the list is empty.
RpAtomic* AtomicStreamRead(const RwFrameList* frames, RpGeometry* const* geometries, int32_t numGeometries,
                           RwStream* stream, uint32_t chunkLength = UINT32_MAX);
RpLight* RpLightStreamRead(RwStream* stream);
// One reference; a texture that cannot be loaded leaves the material untextured.
RpMaterial* RpMaterialStreamRead(RwStream* stream);

// Writers of the same chunks, with their headers. Frames and geometries are
// numbered by their place in the clump's frame hierarchy (depth first) and by
// first use among its atomics. Null when a write failed ({2, 0x8000001c}).
const RpClump* RpClumpStreamWrite(const RpClump* clump, RwStream* stream);
const RpLight* RpLightStreamWrite(const RpLight* light, RwStream* stream);
const RpMaterial* RpMaterialStreamWrite(const RpMaterial* material, RwStream* stream);
// Chunk lengths without their own headers.
uint32_t RpLightStreamGetSize(const RpLight* light);
uint32_t RpMaterialStreamGetSize(const RpMaterial* material);

// Registers the right-to-render sub-chunk on atomics and materials, the
// mesh-set and native-data sub-chunks (RpMeshStreams.h), and
// installs the extension machinery and the material reader as the core's
// services. Between RwEngineInit and RwEngineOpen; false on failure.
RwBool RpModelStreamsAttach();
// Installs the services again, over what another caller installed since.
void RpModelStreamsInstall();
