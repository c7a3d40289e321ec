#pragma once

#include "render/core/RwPipeline.h"

#include <cstddef>
#include <cstdint>

// The node block of a pipeline, shared by the pipeline module's source files.
// Locked layout: the 64 node records, then 64 output tables of 32 entries,
// then 64 input records; a node's table and input record sit at its index.
// Unlocked layout: the node records, each node's outputs packed one after
// another, then what the unlock built.

inline constexpr size_t RwPipelineNodeRecordsBytes = size_t(RwPipelineMaxNodes) * sizeof(RwPipelineNode);
inline constexpr size_t RwPipelineOutputTablesBytes =
    size_t(RwPipelineMaxNodes) * RwPipelineMaxOutputs * sizeof(int32_t);
inline constexpr size_t RwPipelineLockedBlockBytes =
    RwPipelineNodeRecordsBytes + RwPipelineOutputTablesBytes + RwPipelineMaxNodes * sizeof(RwPipelineNodeInputs);

inline int32_t* RwPipelineOutputTable(RwPipeline* pipeline, int32_t index) {
    return reinterpret_cast<int32_t*>(static_cast<char*>(pipeline->nodeBlock) + RwPipelineNodeRecordsBytes) +
           index * RwPipelineMaxOutputs;
}

inline RwPipelineNodeInputs* RwPipelineInputRecord(RwPipeline* pipeline, int32_t index) {
    return reinterpret_cast<RwPipelineNodeInputs*>(static_cast<char*>(pipeline->nodeBlock) +
                                                   RwPipelineNodeRecordsBytes + RwPipelineOutputTablesBytes) +
           index;
}

// Makes the block hold at least `size` bytes, moving every pointer into it
// along; false (error 0x80000013 raised) without memory.
bool RwPipelineBlockReserve(RwPipeline* pipeline, size_t size);
// Resizes the block to exactly `size` bytes (shrinking after an unlock).
bool RwPipelineBlockResize(RwPipeline* pipeline, size_t size);
// Back to the locked layout: outputs in their 32-entry tables, fresh input
// records, the unlocked tables forgotten. The block holds the locked size.
void RwPipelineReExpand(RwPipeline* pipeline);
// Node term, then the definition's instance count (with its term at 0).
void RwPipelineNodeTakeDown(RwPipelineNode* node);
