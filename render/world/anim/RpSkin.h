#pragma once

#include "render/core/RwMatrix.h"
#include "render/core/RwTypes.h"

#include <cstdint>

struct RpAtomic;
struct RpGeometry;
struct RpHAnimHierarchy;

// The skin plug-in (0x116): up to four bone indices and weights per vertex and
// an inverse bind matrix per bone, carried by a geometry and deformed by the
// animation hierarchy bound to each atomic that draws it. A geometry owns its
// skin (destroyed with it, never copied); an atomic only points at its
// hierarchy. Model files carry the skin as a geometry extension; an older
// atomic extension is still read. Every count and index read from a file is
// checked against the arrays it addresses: bone counts up to 256, vertex bone
// indices below the bone count, remap entries below 256 or 0xFF, runs and
// mesh run ranges inside their arrays.

constexpr uint32_t RpSkinPluginId = 0x116;
// Bones a skin and the shared palette hold at most.
constexpr int32_t RpSkinMaxBones = 256;
// A bone without a palette slot in the remap.
constexpr uint8_t RpSkinNoRemap = 0xFF;
// Plug-in ids whose presence allows skin types 2 and 3.
constexpr uint32_t RpSkinMatFXPluginId = 0x120;
constexpr uint32_t RpSkinType3PluginId = 0x12E;

// One record of the split data: mesh run ranges and runs share it.
struct RpSkinRange {
    uint8_t first;
    uint8_t count;
};

struct RpSkin {
    int32_t numBones;
    int32_t numUsedBones;
    uint8_t* usedBones;  // sorted ascending once set on a geometry
    RwMatrix* inverseMatrices;  // 16-byte aligned, in the array block
    int32_t maxWeights;         // 1 to 4
    uint32_t* vertexBoneIndices;  // four bytes a vertex, the first weight's bone in the low byte
    float* vertexBoneWeights;     // four a vertex
    int32_t paletteSize;          // set when instanced
    int32_t useVertexShader;      // set when instanced
    int32_t boneLimit;            // split data: most palette slots one mesh needs
    int32_t numMeshes;            // split data; 0 without
    int32_t numRuns;
    uint8_t* remap;              // B bytes, RpSkinNoRemap for a bone without a slot
    RpSkinRange* meshRunRanges;  // numMeshes records: first run, number of runs
    RpSkinRange* runs;           // numRuns records: first bone, number of bones
    void* arrayBlock;            // used bones, matrices, indices, weights
    void* splitBlock;            // remap, mesh run ranges, runs
    int32_t numVertices;
};

// Registers the engine part, the atomic and geometry extensions with their
// streams and the atomic's reading callbacks; true when all succeeded.
RwBool RpSkinPluginAttach();

// A skin for `numVertices` vertices and `numBones` bones. Given arrays are
// copied (indices four bytes, weights four floats a vertex, matrices one per
// bone); absent ones stay zero. A `maxWeights` of 0 is computed from the
// weights, a `numUsedBones` of 0 makes the used-bones list from them. Null
// when a count is out of range or memory ran out.
RpSkin* RpSkinCreate(int32_t numVertices, int32_t numBones, int32_t numUsedBones, int32_t maxWeights,
                     const float* weights, const uint32_t* indices, const RwMatrix* inverseMatrices);
// Frees a skin that is on no geometry.
void RpSkinDestroy(RpSkin* skin);
// Adds split data: `numMeshes` run ranges and `numRuns` runs, zeroed, the remap all RpSkinNoRemap.
RpSkin* RpSkinSetSplitData(RpSkin* skin, int32_t boneLimit, int32_t numMeshes, int32_t numRuns);

// Stores a different skin (the previous one is not destroyed) and sorts a new one.
RpGeometry* RpSkinGeometrySetSkin(RpGeometry* geometry, RpSkin* skin);
RpSkin* RpSkinGeometryGetSkin(const RpGeometry* geometry);

inline const float* RpSkinGetVertexBoneWeights(const RpSkin* skin) {
    return skin->vertexBoneWeights;
}
inline const uint32_t* RpSkinGetVertexBoneIndices(const RpSkin* skin) {
    return skin->vertexBoneIndices;
}
inline const RwMatrix* RpSkinGetSkinToBoneMatrices(const RpSkin* skin) {
    return skin->inverseMatrices;
}
inline int32_t RpSkinGetNumBones(const RpSkin* skin) {
    return skin->numBones;
}

RpAtomic* RpSkinAtomicSetHAnimHierarchy(RpAtomic* atomic, RpHAnimHierarchy* hierarchy);
RpHAnimHierarchy* RpSkinAtomicGetHAnimHierarchy(const RpAtomic* atomic);

// Types: 1 the skin pipeline, 2 with material effects (falls back to 1 without
// that plug-in), 3 falls back to 1. Every type draws through the one skin pipeline.
RpAtomic* RpSkinAtomicSetType(RpAtomic* atomic, int32_t type);
// The pipeline's type when the atomic's own pipeline is the skin's, else 0.
int32_t RpSkinAtomicGetType(const RpAtomic* atomic);
// While non-zero, skinned geometry is instanced for processor skinning.
void RpSkinSetInstanceFlag(int32_t value);
int32_t RpSkinGetInstanceFlag();

// The skin's maximum weights per vertex from its weights (1 to 4).
int32_t RpSkinComputeMaxWeights(const float* weights, int32_t numVertices);
// Sorts every vertex's weights in non-increasing order and the used bones ascending.
void RpSkinSort(RpSkin* skin);

// The engine identity on error codes.
inline uint32_t RwEngineErrorCode(uint32_t value) {
    return value;
}
