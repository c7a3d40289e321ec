#pragma once

#include <cstdint>

struct RpMaterial;

// The materials of a geometry or a world: each entry holds one reference.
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
