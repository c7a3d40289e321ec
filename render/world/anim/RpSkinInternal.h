#pragma once

#include "render/world/anim/RpSkin.h"

#include <cstdint>

// What the skin plug-in's files share: the skin records' free list, the
// extension offsets and the engine-wide palette buffer.
namespace RpSkinInternal {

// A zeroed record from the free list, or null (no engine started, no memory).
RpSkin* TakeRecord();
void GiveBack(RpSkin* skin);
// Frees the array and split blocks and clears the split fields.
void FreeBlocks(RpSkin* skin);

// Lists the bones with a weight in the first maxWeights slots, in order of first appearance; answers the count.
int32_t CollectUsedBones(const RpSkin* skin, uint8_t* list);

// The geometry's skin slot; null while the plug-in is not registered.
RpSkin** GeometrySlot(const RpGeometry* geometry);
RpHAnimHierarchy** AtomicSlot(const RpAtomic* atomic);

// The 256-matrix palette work buffer, 16-byte aligned; null while no engine runs.
RwMatrix* PaletteBuffer();

// Whether the given plug-in is attached on the engine.
bool PluginAttached(uint32_t pluginId);

}  // namespace RpSkinInternal
