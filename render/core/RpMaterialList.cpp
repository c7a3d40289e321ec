/*
 * Grows, fills and frees an array of material pointers in which each entry owns one reference. The
 * list must be initialized before any other call, since destroying it reads its count and pointer.
 * Reading bounds the count, reserves once, then appends entry by entry; a failure during that
 * phase empties the list again.
 */
#include "render/core/RpMaterialList.h"

#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwStream.h"
#include "render/core/RwMemory.h"

#include <vector>

namespace {

constexpr int32_t GrowBy = 20;
constexpr uint32_t MaterialListHint = 0x30000 | 0x0F;

RpMaterialList* Fail(RpMaterialList* list) {
    RpMaterialListDestroy(list);
    return nullptr;
}

}  // namespace

RpMaterialList* RpMaterialListInitialize(RpMaterialList* list) {
    *list = {nullptr, 0, 0};
    return list;
}

RpMaterialList* RpMaterialListDestroy(RpMaterialList* list) {
    for (int32_t i = 0; i < list->numMaterials; ++i)
        RpWorldObjects().materialDestroy(list->materials[i]);
    if (list->materials)
        RwFree(list->materials);
    return RpMaterialListInitialize(list);
}

RpMaterialList* RpMaterialListReserve(RpMaterialList* list, int32_t count) {
    if (list->space >= count)
        return list;
    const size_t bytes = sizeof(RpMaterial*) * size_t(count);
    // The list's fields change only after the allocation succeeded, so on failure the pointer and
    // space keep their old values.
    void* grown = list->materials ? RwRealloc(list->materials, bytes, MaterialListHint | RwHintReallocation)
                                  : RwMalloc(bytes, MaterialListHint);
    if (!grown) {
        RwErrorRaise(0, RwErrNoMemory, "material list of %d entries", count);
        return nullptr;
    }
    list->materials = static_cast<RpMaterial**>(grown);
    list->space = count;
    return list;
}

int32_t RpMaterialListAdd(RpMaterialList* list, RpMaterial* material) {
    // From empty, the first add reserves 20 slots and the 21st reserves 40. The reference is taken
    // after growth, so a failed grow leaves the material's count alone.
    if (list->numMaterials >= list->space && !RpMaterialListReserve(list, list->space + GrowBy))
        return -1;
    RpWorldObjects().materialAddRef(material);
    list->materials[list->numMaterials] = material;
    return list->numMaterials++;
}

RpMaterialList* RpMaterialListRead(RwStream* stream, RpMaterialList* list, uint32_t maximumBytes) {
    uint32_t length = 0;
    uint32_t version = 0;
    if (!RwStreamFindChunk(stream, RwChunkStruct, &length, &version))
        return nullptr;
    int32_t count = 0;
    if (!RwStreamReadInt32(stream, &count, sizeof(count)))
        return nullptr;
    RpMaterialListDestroy(list);
    // Zero is a valid empty list, a negative count a failure. Below, a count of 3 needs a struct
    // chunk of at least 16 bytes: 4 for the count, 12 for the entries.
    if (count <= 0)
        return count == 0 ? list : nullptr;
    // Every entry takes four bytes of the struct chunk, and of the stream.
    if (uint64_t(count) * 4 + 4 > length || length > maximumBytes || !RwStreamHolds(stream, uint64_t(count), 4)) {
        RwErrorRaise(0, RwErrStreamRead, "material list of %d entries in %u bytes", count, length);
        return nullptr;
    }
    std::vector<int32_t> entries(static_cast<size_t>(count));
    if (!RpMaterialListReserve(list, count) ||
        !RwStreamReadInt32(stream, entries.data(), uint32_t(entries.size() * sizeof(int32_t))))
        return Fail(list);
    // A negative entry means a material chunk follows; any other is the index of an earlier entry
    // to share. Entries -1, -1, 0 read two materials and make the third entry the first material
    // again.
    for (int32_t entry : entries) {
        RpMaterial* material = nullptr;
        if (entry < 0) {
            uint32_t materialLength = 0;
            if (!RwStreamFindChunk(stream, RpChunkMaterial, &materialLength, &version))
                return Fail(list);
            material = RpWorldObjects().materialStreamRead(stream);
            if (!material)
                return Fail(list);
        } else {
            if (entry >= list->numMaterials)
                return Fail(list);
            material = list->materials[entry];
            RpWorldObjects().materialAddRef(material);
        }
        const int32_t index = RpMaterialListAdd(list, material);
        // Adding took the list's own reference, so the one held here is dropped whether or not the
        // add succeeded.
        RpWorldObjects().materialDestroy(material);
        if (index < 0)
            return Fail(list);
    }
    return list;
}
