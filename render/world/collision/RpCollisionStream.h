#pragma once

#include "render/core/RwBBox.h"

#include <cstdint>

struct RpCollisionData;
struct RwStream;

// The collision extension in a geometry's or world sector's extension chunk.
// Integers little-endian:
//   version (i32): 0x37002 when written; below 0x36001 the legacy form
//   chunk 0x2C, length L, then its struct chunk (type 1, length L - 12):
//     flags (u32), minimum corner (3 f32), maximum corner (3 f32),
//     triangle count (u32), split count (u32; both keep their low 16 bits),
//     16 bytes per split (left reference: axis, count, u16 index; left
//     maximum f32; right reference; right minimum f32),
//     with flag 0x1 the triangle map (u16 per triangle).
//   L = (splits + 3) x 16 + 2 x triangles with a map; the extension takes L + 16.
// Legacy form, after the split count + 1 (A) and the triangle count (B):
// per split a type word (byte 0 right child's type, byte 1 left child's, 2 a
// split; byte 2 the axis byte), an index word (left index high, right low),
// left maximum and right minimum; with no splits one word skipped; the leaves
// depth first, left before right, one word each (count high, first map
// position low); B words whose low 16 bits are the map.
//
// Readers are bounded by the sub-chunk's length. A short read fails the
// object's read; a legacy leaf above 239 triangles or a tree failing the
// checks of RpCollision.h only drops the data ({0x11D, 1}).

constexpr uint32_t RpCollisionChunk = 0x2C;
constexpr uint32_t RpCollisionFirstChunkVersion = 0x36001;
constexpr uint32_t RpCollisionLegacyMaxLeaf = 0xEF;

// The extension callbacks; the object is the geometry or sector.
RwStream* RpCollisionGeometryStreamRead(RwStream* stream, int32_t length, void* geometry, int32_t offset, int32_t size);
RwStream* RpCollisionWorldSectorStreamRead(RwStream* stream, int32_t length, void* sector, int32_t offset,
                                           int32_t size);
RwStream* RpCollisionStreamWrite(RwStream* stream, int32_t length, const void* object, int32_t offset, int32_t size);
// 0 without data (nothing is written), else L + 16.
int32_t RpCollisionStreamGetSize(const void* object, int32_t offset, int32_t size);

// The 0x2C chunk with its header; null when a write failed.
RwStream* RpCollisionDataStreamWrite(const RpCollisionData* data, RwStream* stream);
// L, the 0x2C chunk's length without its header.
int32_t RpCollisionDataStreamGetSize(const RpCollisionData* data);
// The struct chunk after the 0x2C chunk's header, within `bytesLeft`; null
// when it is short or memory ran out.
RpCollisionData* RpCollisionDataStreamRead(RwStream* stream, uint32_t bytesLeft);

enum class RpCollisionLegacyResult { Read, LeafTooLarge, Failed };
// The legacy form after its two words; `box` is the object's box.
RpCollisionLegacyResult RpCollisionDataStreamReadLegacy(RwStream* stream, uint32_t bytesLeft, int32_t splitsPlusOne,
                                                        int32_t triangles, const RwBBox* box, RpCollisionData** data);
