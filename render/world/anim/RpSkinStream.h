#pragma once

#include <cstdint>

struct RpAtomic;
struct RpGeometry;
struct RwStream;

// The skin's stream forms. The geometry extension: bone, used-bone and
// weight counts (a byte each, then a spare byte), the used bones, four bone
// bytes and four weights a vertex, an inverse matrix a bone, then the split
// header (bone limit, mesh and run counts) and, with meshes, the remap, the
// mesh run ranges and the runs. A native geometry's extension holds a struct
// chunk with the platform (9) and the bone count. The legacy atomic extension
// (read only): bone count, a spare word, the vertex bones and weights, then per
// bone 12 spare bytes and its matrix. Readers consume exactly `length` bytes,
// check every count and index against the arrays it addresses and fail (null,
// nothing kept) on anything else.

RwStream* RpSkinGeometryStreamRead(RwStream* stream, int32_t length, RpGeometry* geometry);
RwStream* RpSkinGeometryStreamWrite(RwStream* stream, const RpGeometry* geometry);
// 0 for a geometry without a skin and for a native one.
int32_t RpSkinGeometryStreamSize(const RpGeometry* geometry);
// Skipped whole when the atomic's geometry already has a skin.
RwStream* RpSkinAtomicLegacyStreamRead(RwStream* stream, int32_t length, RpAtomic* atomic);
