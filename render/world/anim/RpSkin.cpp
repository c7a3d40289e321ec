/*
 * Builds, sorts and frees skins: bone indices and weights by vertex, inverse matrices and optional
 * split data. The arrays of a skin share one allocated block and the split data a second one, with
 * the record's pointers aimed inside them, so the blocks are freed whole. RpSkinCreate copies the
 * caller's arrays and derives the counts given as 0; attaching the skin to a geometry then sorts
 * it in place.
 */
#include "render/world/anim/RpSkin.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwError.h"
#include "render/core/RwMemory.h"
#include "render/world/anim/RpSkinInternal.h"

#include <cstring>
#include <utility>

using namespace RpSkinInternal;

namespace {

constexpr uint32_t BlockHint = RpSkinPluginId | RwHintLifetimeObject;

// Weights compare as non-negative floats: by their bit patterns.
uint32_t Bits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Rounds up by masking, so the alignment must be a power of two: 0x1009 to 16 gives 0x1010.
uintptr_t AlignUp(uintptr_t address, uintptr_t alignment) {
    return (address + alignment - 1) & ~(alignment - 1);
}

// Lays out the array block: used bones, matrices at the next 16-byte boundary, indices, weights.
bool MakeArrayBlock(RpSkin* skin, int32_t numVertices, int32_t numBones, int32_t numUsedBones) {
    // A vertex takes 20 bytes, 4 of indices and 16 of weights. The 15 spare bytes cover the worst
    // gap before the aligned matrices.
    const size_t bytes = size_t(numBones) * sizeof(RwMatrix) + size_t(numVertices) * 20 + 15 + size_t(numUsedBones);
    auto* block = static_cast<uint8_t*>(RwMalloc(bytes, BlockHint));
    if (!block)
        return false;
    std::memset(block, 0, bytes);
    skin->arrayBlock = block;
    skin->usedBones = block;
    uint8_t* matrices = reinterpret_cast<uint8_t*>(AlignUp(uintptr_t(block + numUsedBones), 16));
    skin->inverseMatrices = reinterpret_cast<RwMatrix*>(matrices);
    uint8_t* indices = matrices + size_t(numBones) * sizeof(RwMatrix);
    skin->vertexBoneIndices = reinterpret_cast<uint32_t*>(indices);
    skin->vertexBoneWeights = reinterpret_cast<float*>(indices + size_t(numVertices) * 4);
    return true;
}

uint8_t IndexByte(uint32_t indices, int slot) {
    return uint8_t(indices >> (8 * slot));
}

}  // namespace

// Writes bones in the order they are first met, without duplicates, skipping slots of zero weight.
// The list needs room for 256 entries, since an index byte can name that many bones.
int32_t RpSkinInternal::CollectUsedBones(const RpSkin* skin, uint8_t* list) {
    bool seen[RpSkinMaxBones] = {};
    int32_t count = 0;
    for (int32_t v = 0; v < skin->numVertices; ++v)
        for (int slot = 0; slot < skin->maxWeights; ++slot) {
            if (skin->vertexBoneWeights[v * 4 + slot] == 0.0f)
                continue;
            const uint8_t bone = IndexByte(skin->vertexBoneIndices[v], slot);
            if (!seen[bone]) {
                seen[bone] = true;
                list[count++] = bone;
            }
        }
    return count;
}

namespace {

// One vertex's four weights in non-increasing order, each bone byte moving with its weight.
void SortVertex(float* weights, uint32_t* indices) {
    uint8_t bones[4];
    for (int k = 0; k < 4; ++k)
        bones[k] = IndexByte(*indices, k);
    // Bubble sort until a pass swaps nothing. The strict comparison leaves equal weights in place,
    // without which the loop would not end. Weights 0.25, 0.75 with bones 5, 9 become 0.75, 0.25
    // with bones 9, 5.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int k = 0; k < 3; ++k)
            if (Bits(weights[k]) < Bits(weights[k + 1])) {
                std::swap(weights[k], weights[k + 1]);
                std::swap(bones[k], bones[k + 1]);
                swapped = true;
            }
    }
    *indices = uint32_t(bones[0]) | uint32_t(bones[1]) << 8 | uint32_t(bones[2]) << 16 | uint32_t(bones[3]) << 24;
}

}  // namespace

// Raises the count while the weight in slot `most` is non-zero. Once 3 is reached just the fourth
// weight of the later vertices matters, and 4 ends the scan. No vertices give 1.
int32_t RpSkinComputeMaxWeights(const float* weights, int32_t numVertices) {
    int32_t most = 1;
    for (int32_t v = 0; v < numVertices && most < 4; ++v)
        for (int32_t k = most; k < 4 && weights[v * 4 + k] != 0.0f; ++k)
            most = k + 1;
    return most;
}

// Works in place on the skin's own arrays. A vertex whose first weight is 1 or more is left as it
// stands, since that bone already carries the full weight.
void RpSkinSort(RpSkin* skin) {
    for (int32_t v = 0; v < skin->numVertices; ++v)
        if (skin->vertexBoneWeights[v * 4] < 1.0f)
            SortVertex(skin->vertexBoneWeights + v * 4, skin->vertexBoneIndices + v);
    uint8_t* used = skin->usedBones;
    for (int32_t i = 1; i < skin->numUsedBones; ++i)
        for (int32_t j = i; j > 0 && used[j - 1] > used[j]; --j)
            std::swap(used[j - 1], used[j]);
}

RpSkin* RpSkinCreate(int32_t numVertices, int32_t numBones, int32_t numUsedBones, int32_t maxWeights,
                     const float* weights, const uint32_t* indices, const RwMatrix* inverseMatrices) {
    if (numVertices < 0 || numBones < 0 || numBones > RpSkinMaxBones || numUsedBones < 0 ||
        numUsedBones > RpSkinMaxBones || maxWeights < 0 || maxWeights > 4) {
        RwErrorRaise(RpSkinPluginId, RwErrBadValue, "skin of %d vertices, %d bones, %d used", numVertices, numBones,
                     numUsedBones);
        return nullptr;
    }
    RpSkin* skin = TakeRecord();
    if (!skin)
        return nullptr;
    // The computed list may hold every bone a vertex can name.
    const int32_t room = numUsedBones == 0 ? RpSkinMaxBones : numUsedBones;
    if (!MakeArrayBlock(skin, numVertices, numBones, room)) {
        RwErrorRaise(RpSkinPluginId, RwErrNoMemory, "skin arrays of %d vertices", numVertices);
        GiveBack(skin);
        return nullptr;
    }
    skin->numVertices = numVertices;
    skin->numBones = numBones;
    if (indices)
        std::memcpy(skin->vertexBoneIndices, indices, size_t(numVertices) * 4);
    if (weights)
        std::memcpy(skin->vertexBoneWeights, weights, size_t(numVertices) * 16);
    if (inverseMatrices)
        std::memcpy(static_cast<void*>(skin->inverseMatrices), inverseMatrices, size_t(numBones) * sizeof(RwMatrix));
    // Both derivations read the copied arrays, so they follow the copies; CollectUsedBones also
    // needs numVertices and maxWeights to be set.
    skin->maxWeights = maxWeights != 0 ? maxWeights : RpSkinComputeMaxWeights(skin->vertexBoneWeights, numVertices);
    skin->numUsedBones = numUsedBones != 0 ? numUsedBones : CollectUsedBones(skin, skin->usedBones);
    return skin;
}

// Replaces the split data whole. The old block is freed and its fields cleared before the new one
// is allocated, so when memory runs out the skin is left without split data. Zero meshes just
// remove it; counts out of range return null and change nothing.
RpSkin* RpSkinSetSplitData(RpSkin* skin, int32_t boneLimit, int32_t numMeshes, int32_t numRuns) {
    if (numMeshes < 0 || numRuns < 0 || numMeshes > 0xFFFF || numRuns > 0xFFFF)
        return nullptr;
    if (skin->splitBlock)
        RwFree(skin->splitBlock);
    skin->splitBlock = nullptr;
    skin->remap = nullptr;
    skin->meshRunRanges = skin->runs = nullptr;
    skin->boneLimit = boneLimit;
    skin->numMeshes = skin->numRuns = 0;
    if (numMeshes == 0)
        return skin;
    // One remap byte per bone comes first, then the mesh run ranges, then the runs.
    const size_t bytes = size_t(skin->numBones) + size_t(numMeshes + numRuns) * sizeof(RpSkinRange);
    auto* block = static_cast<uint8_t*>(RwMalloc(bytes, BlockHint));
    if (!block) {
        RwErrorRaise(RpSkinPluginId, RwErrNoMemory, "skin split data of %d meshes", numMeshes);
        return nullptr;
    }
    std::memset(block, 0, bytes);
    // Written over the zeros because 0 is a valid slot, so a bone without one needs its own
    // marker.
    std::memset(block, RpSkinNoRemap, size_t(skin->numBones));
    skin->splitBlock = block;
    skin->remap = block;
    skin->meshRunRanges = reinterpret_cast<RpSkinRange*>(block + skin->numBones);
    skin->runs = skin->meshRunRanges + numMeshes;
    skin->numMeshes = numMeshes;
    skin->numRuns = numRuns;
    return skin;
}

void RpSkinDestroy(RpSkin* skin) {
    if (!skin)
        return;
    FreeBlocks(skin);
    GiveBack(skin);
}

// Nulls the block pointers after freeing, so a second call does not free them again.
void RpSkinInternal::FreeBlocks(RpSkin* skin) {
    if (skin->arrayBlock)
        RwFree(skin->arrayBlock);
    if (skin->splitBlock)
        RwFree(skin->splitBlock);
    skin->arrayBlock = skin->splitBlock = nullptr;
    skin->boneLimit = skin->numMeshes = skin->numRuns = 0;
    skin->remap = nullptr;
    skin->meshRunRanges = skin->runs = nullptr;
}

RpGeometry* RpSkinGeometrySetSkin(RpGeometry* geometry, RpSkin* skin) {
    RpSkin** slot = GeometrySlot(geometry);
    if (!slot)
        return nullptr;
    // Setting the same skin again skips the sort, and a null skin is stored without one.
    if (*slot != skin) {
        *slot = skin;
        if (skin)
            RpSkinSort(skin);
    }
    return geometry;
}

RpSkin* RpSkinGeometryGetSkin(const RpGeometry* geometry) {
    RpSkin** slot = GeometrySlot(geometry);
    return slot ? *slot : nullptr;
}
