#pragma once

#include <cstdint>

struct RpMaterial;
struct RwStream;

constexpr uint32_t RpChunkMaterialList = 8;
constexpr uint32_t RpChunkMaterial = 7;

// The materials of a geometry or a world: each entry holds one reference,
// taken and dropped through the world object service. Out of memory raises
// 0x80000013; a material-list chunk of a version outside the readable window
// raises 0x80000004.
struct RpMaterialList {
    RpMaterial** materials;
    int32_t numMaterials;
    int32_t space;
};

// The entry at `index`; the caller passes an index below the count.
inline RpMaterial* RpMaterialListMaterialAt(const RpMaterialList* list, int32_t index) {
    return list->materials[index];
}

// The index of the last entry holding `material`, or -1.
inline int32_t RpMaterialListIndexOf(const RpMaterialList* list, const RpMaterial* material) {
    for (int32_t i = list->numMaterials - 1; i >= 0; --i)
        if (list->materials[i] == material)
            return i;
    return -1;
}

RpMaterialList* RpMaterialListInitialize(RpMaterialList* list);
// Drops every entry's reference and empties the list.
RpMaterialList* RpMaterialListDestroy(RpMaterialList* list);
// Grows the array to exactly `count` entries when it holds fewer; null when out of memory.
RpMaterialList* RpMaterialListReserve(RpMaterialList* list, int32_t count);
// Appends with one more reference; the new index, or -1.
int32_t RpMaterialListAdd(RpMaterialList* list, RpMaterial* material);
// Reads a material-list chunk (its struct chunk first) into the emptied list.
// `maximumBytes` bounds the entry count by the bytes the caller's chunk holds.
// Null on failure, with no references left behind.
RpMaterialList* RpMaterialListRead(RwStream* stream, RpMaterialList* list, uint32_t maximumBytes = UINT32_MAX);
