#pragma once

#include <cstdint>

struct RwStream;

// The extension chunk callbacks of the material effects plug-in. Material
// body: the effect kind, then per slot its kind and fields (bump map:
// coefficient and the bumped and bump texture records; environment map:
// coefficient, frame-buffer alpha, texture record; dual: both blend codes,
// texture record). A texture record is a presence word and a texture chunk.
// A slot kind that is not the one its effect kind lays out fails the read.
RwStream* RpMatFXMaterialStreamRead(RwStream* stream, int32_t length, void* object, int32_t offset, int32_t size);
RwStream* RpMatFXMaterialStreamWrite(RwStream* stream, int32_t length, const void* object, int32_t offset,
                                     int32_t size);
// 0 (no chunk) without a block or with kind 0.
int32_t RpMatFXMaterialStreamGetSize(const void* object, int32_t offset, int32_t size);

// The effects-enabled flag of atomics (`atomic`) and world sectors: one word.
RwStream* RpMatFXFlagStreamRead(RwStream* stream, int32_t length, void* object, int32_t offset, bool atomic);
RwStream* RpMatFXFlagStreamWrite(RwStream* stream, int32_t length, const void* object, int32_t offset, int32_t size);
// 4 when the flag is set, else 0 (no chunk).
int32_t RpMatFXFlagStreamGetSize(const void* object, int32_t offset, int32_t size);
