/*
 * Reads, writes and sizes the skin data in geometry streams, and reads the older form stored with
 * an atomic. A normal read checks the declared counts against the chunk length before allocating,
 * fills a new skin, validates its bone indices and split tables, and only then attaches it to the
 * geometry. A failure on the way destroys that skin and returns null. Native geometries take a
 * separate path that keeps only the bone count. The vertex count comes from the geometry, so that
 * must be known before its skin is read.
 */
#include "render/world/anim/RpSkinStream.h"

#include "render/core/RpGeometry.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwStream.h"
#include "render/world/anim/RpSkinInternal.h"
#include "render/world/objects/RpAtomic.h"

#include <cstring>

using namespace RpSkinInternal;

namespace {

// The four bytes are the bone count, the used bone count, the maximum weights and one that the
// reader ignores.
constexpr int32_t HeaderBytes = 4;
constexpr int32_t SplitHeaderBytes = 12;
constexpr int32_t MatrixBytes = 64;
// Legacy atomic form: bone count and a spare word; per bone 12 spare bytes before its matrix.
constexpr int32_t LegacyHeaderBytes = 8;
constexpr int32_t LegacyBoneSpare = 12;
// Native skins: the platform and the library versions that wrote them.
constexpr int32_t NativePlatform = 9;
constexpr uint32_t NativeVersionFirst = 0x35000;
constexpr uint32_t NativeVersionLast = 0x37002;

// Returns null so that a caller can raise the error and leave in one statement. It frees nothing;
// Drop is for when a skin exists.
RwStream* Fail(const char* what, int64_t value) {
    RwErrorRaise(RpSkinPluginId, RwErrStreamRead, "skin extension: %s %lld", what, static_cast<long long>(value));
    return nullptr;
}

// Fails the read and frees the half-read skin.
RwStream* Drop(RpSkin* skin, const char* what, int64_t value) {
    RpSkinDestroy(skin);
    return Fail(what, value);
}

// Used for arrays of 32-bit values, floats included, while ReadBytes takes byte data. In both, a
// length of zero succeeds without touching the stream, so empty arrays need no special case.
bool ReadWords(RwStream* stream, void* destination, size_t bytes) {
    return bytes == 0 || RwStreamReadInt32(stream, static_cast<int32_t*>(destination), uint32_t(bytes));
}

bool ReadBytes(RwStream* stream, void* destination, size_t bytes) {
    return bytes == 0 || RwStreamRead(stream, destination, uint32_t(bytes)) == bytes;
}

RwStream* SkipRest(RwStream* stream, int64_t rest) {
    // Nothing left counts as success.
    if (rest > 0 && !RwStreamSkip(stream, uint32_t(rest)))
        return Fail("cut short skipping", rest);
    return stream;
}

// Whether every bone a vertex uses (the first slot, every slot below the
// maximum weights and every slot with a weight) is below the bone count.
bool VertexBonesInRange(const RpSkin* skin) {
    for (int32_t v = 0; v < skin->numVertices; ++v)
        for (int slot = 0; slot < 4; ++slot) {
            // The deformers read slots whose weight is 0. With one bone, slot 0 is used at full
            // weight whatever its stored weight, and with a maximum of 2 and weights (0.5, 0, 0,
            // 0) the matrix of slot 1 is still loaded. An index past the bones there would read
            // outside the skin's palette entries.
            const bool used = slot == 0 || slot < skin->maxWeights || skin->vertexBoneWeights[v * 4 + slot] != 0.0f;
            // For indices 0x00000503, slot 1 names bone 5, which needs at least 6 bones.
            if (used && int32_t((skin->vertexBoneIndices[v] >> (8 * slot)) & 0xFF) >= skin->numBones)
                return false;
        }
    return true;
}

// The vertex check does not cover this list, yet the deformers take usedBones[0] as the bone index
// when a skin has one used bone and one weight.
bool UsedBonesInRange(const RpSkin* skin) {
    for (int32_t i = 0; i < skin->numUsedBones; ++i)
        if (skin->usedBones[i] >= skin->numBones)
            return false;
    return true;
}

// The mesh count the split data must match: the mesh header's when read before, else at most the materials.
bool MeshCountFits(const RpGeometry* geometry, int32_t numMeshes) {
    // Zero means the skin is not split, which fits any geometry.
    if (numMeshes == 0)
        return true;
    if (geometry->mesh)
        return numMeshes == geometry->mesh->numMeshes;
    return numMeshes <= geometry->matList.numMaterials;
}

// Remap slots inside the bone limit, runs inside the bones and ranges inside the runs.
const char* SplitDataFault(const RpSkin* skin) {
    // RpSkinNoRemap marks a bone without a slot and is exempt from the limit.
    for (int32_t b = 0; b < skin->numBones; ++b)
        if (skin->remap[b] != RpSkinNoRemap && skin->remap[b] >= skin->boneLimit)
            return "remap slot past the bone limit of bone";
    // The sum is formed as an int, so 250 + 10 gives 260 and is caught instead of wrapping at a
    // byte.
    for (int32_t r = 0; r < skin->numRuns; ++r)
        if (skin->runs[r].first + skin->runs[r].count > skin->numBones)
            return "run past the bones:";
    for (int32_t m = 0; m < skin->numMeshes; ++m)
        if (skin->meshRunRanges[m].first + skin->meshRunRanges[m].count > skin->numRuns)
            return "mesh run range past the runs in mesh";
    return nullptr;
}

// Takes over the skin on failure: the error paths here destroy it, so the caller must not free it
// again. `left` is what remains of the sub-chunk after the arrays.
RwStream* ReadSplitData(RwStream* stream, int64_t left, RpSkin* skin, const RpGeometry* geometry) {
    int32_t split[3];
    if (left < SplitHeaderBytes || !ReadWords(stream, split, sizeof(split)))
        return Drop(skin, "cut short at the split header, bytes left", left);
    left -= SplitHeaderBytes;
    const int32_t boneLimit = split[0];
    const int32_t numMeshes = split[1];
    const int32_t numRuns = split[2];
    if (boneLimit < 0 || boneLimit > RpSkinMaxBones)
        return Drop(skin, "bone limit", boneLimit);
    if (numMeshes < 0 || numRuns < 0 || !MeshCountFits(geometry, numMeshes))
        return Drop(skin, "split data for meshes:", numMeshes);
    // An unsplit skin keeps just the bone limit; whatever follows in the sub-chunk is skipped.
    if (numMeshes == 0) {
        skin->boneLimit = boneLimit;
        return SkipRest(stream, left) ? stream : Drop(skin, "cut short after the split header", left);
    }
    // One remap byte per bone, then two bytes per mesh range and per run: 40 bones, 3 meshes and 5
    // runs take 40 + 2 * 8 = 56 bytes. The 64-bit sum keeps huge counts from overflowing before
    // the test against `left`.
    const int64_t bytes = int64_t(skin->numBones) + 2 * (int64_t(numMeshes) + numRuns);
    if (bytes > left)
        return Drop(skin, "split data past the sub-chunk, runs:", numRuns);
    // The setter must come first, since it provides the block that the single read fills.
    if (!RpSkinSetSplitData(skin, boneLimit, numMeshes, numRuns) ||
        !ReadBytes(stream, skin->splitBlock, size_t(bytes)))
        return Drop(skin, "split data cut short, runs:", numRuns);
    // The tables hold stream data now, so their indices are checked before anything follows them.
    if (const char* fault = SplitDataFault(skin))
        return Drop(skin, fault, 0);
    return SkipRest(stream, left - bytes) ? stream : Drop(skin, "cut short after the split data", left);
}

RwStream* ReadNative(RwStream* stream, int32_t length, RpGeometry* geometry) {
    uint32_t type = 0;
    uint32_t chunkLength = 0;
    uint32_t version = 0;
    // The struct chunk must open the sub-chunk: a search could run past it.
    if (length < int32_t(RwChunkHeaderSize) || !RwStreamReadChunkHeader(stream, &type, &chunkLength, &version, nullptr))
        return Fail("native skin cut short at", length);
    if (type != RwChunkStruct)
        return Fail("native skin without its struct chunk, found", type);
    if (version < NativeVersionFirst || version > NativeVersionLast) {
        RwErrorRaise(RpSkinPluginId, RwErrBadVersion, "native skin of version 0x%x", version);
        return nullptr;
    }
    int32_t words[2];
    // The struct must hold both words and, with its own header, end inside the sub-chunk.
    if (chunkLength < sizeof(words) || int64_t(chunkLength) + RwChunkHeaderSize > length ||
        !ReadWords(stream, words, sizeof(words)))
        return Fail("native skin cut short at", chunkLength);
    // Data for another platform fails the read without raising an error.
    if (words[0] != NativePlatform)
        return nullptr;
    if (words[1] < 0 || words[1] > RpSkinMaxBones)
        return Fail("native skin bones:", words[1]);
    RpSkin* skin = TakeRecord();
    if (!skin)
        return nullptr;
    // The record came zeroed, so this skin has a bone count but no vertex arrays;
    // RpSkinGeometryStreamSize answers 0 for it.
    skin->numBones = words[1];
    // From here the geometry owns the skin, so a failed skip below does not destroy it.
    RpSkinGeometrySetSkin(geometry, skin);
    return SkipRest(stream, int64_t(length) - RwChunkHeaderSize - int64_t(sizeof(words)));
}

}  // namespace

RwStream* RpSkinGeometryStreamRead(RwStream* stream, int32_t length, RpGeometry* geometry) {
    if (geometry->flags & rpGEOMETRYNATIVE)
        return ReadNative(stream, length, geometry);
    uint8_t header[HeaderBytes];
    if (length < HeaderBytes || !ReadBytes(stream, header, sizeof(header)))
        return Fail("cut short at the header, length", length);
    const int32_t numBones = header[0];
    const int32_t numUsed = header[1];
    const int32_t maxWeights = header[2];
    const int64_t numVertices = geometry->numVertices;
    if (numUsed > numBones || maxWeights > 4)
        return Fail("used bones or weights past their bounds, bones:", numBones);
    // A vertex takes 4 index bytes and 16 weight bytes. With 100 vertices, 30 bones and 25 used
    // bones this is 25 + 2000 + 1920 = 3945, and the two headers bring the least length to 3961.
    const int64_t arrays = numUsed + 20 * numVertices + int64_t(MatrixBytes) * numBones;
    if (HeaderBytes + arrays + SplitHeaderBytes > length)
        return Fail("arrays past the sub-chunk, length", length);
    // A stored maximum of 0 means unknown; 4 stands in until the weights are read and the real
    // value can be computed.
    RpSkin* skin = RpSkinCreate(int32_t(numVertices), numBones, numUsed, maxWeights == 0 ? 4 : maxWeights, nullptr,
                                nullptr, nullptr);
    if (!skin)
        return nullptr;
    // The order of these reads is the stream's layout and must match RpSkinGeometryStreamWrite.
    if (!ReadBytes(stream, skin->usedBones, size_t(numUsed)) ||
        !ReadBytes(stream, skin->vertexBoneIndices, size_t(numVertices) * 4) ||
        !ReadWords(stream, skin->vertexBoneWeights, size_t(numVertices) * 16) ||
        !ReadWords(stream, skin->inverseMatrices, size_t(numBones) * MatrixBytes))
        return Drop(skin, "arrays cut short, vertices", numVertices);
    // A maximum of 0 comes from the weights, now that they are read.
    skin->maxWeights = maxWeights != 0 ? maxWeights : RpSkinComputeMaxWeights(skin->vertexBoneWeights,
                                                                               skin->numVertices);
    if (!UsedBonesInRange(skin))
        return Drop(skin, "used bone past the bones:", numBones);
    // Has to follow the setting of maxWeights, which decides the slots it checks.
    if (!VertexBonesInRange(skin))
        return Drop(skin, "vertex bone past the bones:", numBones);
    // No Drop here: ReadSplitData has already destroyed the skin when it fails.
    if (!ReadSplitData(stream, length - HeaderBytes - arrays, skin, geometry))
        return nullptr;
    // A second skin chunk on one geometry replaces the first.
    RpSkinDestroy(RpSkinGeometryGetSkin(geometry));
    // Clears the pointer to the destroyed skin before the new one is set.
    RpSkinGeometrySetSkin(geometry, nullptr);
    RpSkinGeometrySetSkin(geometry, skin);
    return stream;
}

RwStream* RpSkinGeometryStreamWrite(RwStream* stream, const RpGeometry* geometry) {
    const RpSkin* skin = RpSkinGeometryGetSkin(geometry);
    if (!skin)
        return stream;
    const uint8_t header[HeaderBytes] = {uint8_t(skin->numBones), uint8_t(skin->numUsedBones),
                                         uint8_t(skin->maxWeights), 0};
    // Written even without split data, because the reader insists on these 12 bytes.
    const int32_t split[3] = {skin->boneLimit, skin->numMeshes, skin->numRuns};
    const size_t vertices = size_t(skin->numVertices);
    if (!RwStreamWrite(stream, header, sizeof(header)) ||
        (skin->numUsedBones > 0 && !RwStreamWrite(stream, skin->usedBones, uint32_t(skin->numUsedBones))) ||
        (vertices > 0 && !RwStreamWrite(stream, skin->vertexBoneIndices, uint32_t(vertices * 4))) ||
        (vertices > 0 && !RwStreamWriteReal(stream, skin->vertexBoneWeights, uint32_t(vertices * 16))) ||
        (skin->numBones > 0 &&
         !RwStreamWriteInt32(stream, reinterpret_cast<const int32_t*>(skin->inverseMatrices),
                             uint32_t(skin->numBones * MatrixBytes))) ||
        !RwStreamWriteInt32(stream, split, sizeof(split)))
        return nullptr;
    if (skin->numMeshes == 0)
        return stream;
    // The same sum as in ReadSplitData; the block goes out whole, as it is read.
    const uint32_t bytes = uint32_t(skin->numBones + 2 * (skin->numMeshes + skin->numRuns));
    return RwStreamWrite(stream, skin->splitBlock, bytes);
}

int32_t RpSkinGeometryStreamSize(const RpGeometry* geometry) {
    const RpSkin* skin = RpSkinGeometryGetSkin(geometry);
    if (!skin || (geometry->flags & rpGEOMETRYNATIVE) || !skin->arrayBlock)
        return 0;
    // Adds up what RpSkinGeometryStreamWrite puts out, so a change to the layout must be made in
    // both. The skin of 100 vertices, 30 bones and 25 used bones gives 3961; 3 meshes and 5 runs
    // add 30 + 16, giving 4007.
    int32_t size = HeaderBytes + skin->numUsedBones + 20 * skin->numVertices + MatrixBytes * skin->numBones +
                   SplitHeaderBytes;
    if (skin->numMeshes > 0)
        size += skin->numBones + 2 * (skin->numMeshes + skin->numRuns);
    return size;
}

RwStream* RpSkinAtomicLegacyStreamRead(RwStream* stream, int32_t length, RpAtomic* atomic) {
    RpGeometry* geometry = atomic->geometry;
    // A skin already on the geometry wins: the legacy data is skipped and the read still succeeds.
    // This also means no old skin needs destroying at the end.
    if (!geometry || RpSkinGeometryGetSkin(geometry))
        return SkipRest(stream, length);
    int32_t head[2];
    if (length < LegacyHeaderBytes || !ReadWords(stream, head, sizeof(head)))
        return Fail("legacy skin cut short at", length);
    const int32_t numBones = head[0];
    if (numBones < 0 || numBones > RpSkinMaxBones)
        return Fail("legacy skin bones:", numBones);
    const int64_t numVertices = geometry->numVertices;
    // A bone takes 12 + 64 bytes here: 100 vertices and 30 bones need 8 + 2000 + 2280 = 4288.
    const int64_t bytes = LegacyHeaderBytes + 20 * numVertices + int64_t(LegacyBoneSpare + MatrixBytes) * numBones;
    if (bytes > length)
        return Fail("legacy skin past the sub-chunk, bones:", numBones);
    // The legacy form stores no used bone list, so room is made for the worst case, in which all
    // bones are used.
    RpSkin* skin = RpSkinCreate(int32_t(numVertices), numBones, numBones, 4, nullptr, nullptr, nullptr);
    if (!skin)
        return nullptr;
    if (!ReadBytes(stream, skin->vertexBoneIndices, size_t(numVertices) * 4) ||
        !ReadWords(stream, skin->vertexBoneWeights, size_t(numVertices) * 16))
        return Drop(skin, "legacy skin vertices cut short:", numVertices);
    // The spare bytes before each matrix rule out reading the matrices in one go.
    for (int32_t b = 0; b < numBones; ++b)
        if (!RwStreamSkip(stream, LegacyBoneSpare) || !ReadWords(stream, skin->inverseMatrices + b, MatrixBytes))
            return Drop(skin, "legacy skin cut short in bone", b);
    // Must be set before the range check and CollectUsedBones, as both look at the slots below it.
    skin->maxWeights = RpSkinComputeMaxWeights(skin->vertexBoneWeights, skin->numVertices);
    // Checked first: the list has room for the bone count only.
    if (!VertexBonesInRange(skin))
        return Drop(skin, "legacy vertex bone past the bones:", numBones);
    // Replaces the provisional count with the number of bones found.
    skin->numUsedBones = CollectUsedBones(skin, skin->usedBones);
    if (!SkipRest(stream, length - bytes))
        return Drop(skin, "legacy skin cut short after", bytes);
    RpSkinGeometrySetSkin(geometry, skin);
    return stream;
}
