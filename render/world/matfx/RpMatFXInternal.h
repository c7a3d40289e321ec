#pragma once

#include "render/world/matfx/RpMatFX.h"

struct RwFreeList;

// Shared by the files of the material effects plug-in.
namespace RpMatFXInternal {

struct State {
    int32_t starts = 0;
    RwFreeList* blocks = nullptr;
    int32_t materialOffset = -1;
    int32_t atomicOffset = -1;
    int32_t sectorOffset = -1;
};
State& Plugin();

// The material's block pointer; the plug-in must be attached.
RpMatFXMaterialData*& DataOf(const RpMaterial* material);
// A zeroed block from the free list; null when none can be taken.
RpMatFXMaterialData* TakeBlock();
// Releases what each slot holds and zeroes every word, kind included.
void ClearBlock(RpMatFXMaterialData* data);
// Clears the block, returns it to the free list and forgets it.
void ReleaseBlock(RpMaterial* material);
// The first slot of `slotKind`; null when the material has none.
RpMatFXSlot* FindSlot(const RpMaterial* material, uint32_t slotKind);
// One reference more on a texture that may be null.
RwTexture* AddRef(RwTexture* texture);

constexpr uint32_t SlotNone = 0;
constexpr uint32_t SlotBump = 1;
constexpr uint32_t SlotEnv = 2;
constexpr uint32_t SlotDual = 4;
constexpr uint32_t SlotUV = 5;

}  // namespace RpMatFXInternal
