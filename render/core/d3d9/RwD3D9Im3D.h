#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

// The Direct3D 9 back end of immediate mode in 3D: the node of the default
// transform pipeline ("ImmInstance.csl"), which remembers the batch, and the
// node of the default render pipelines ("nodeD3D9SubmitNoLight.csl"), which
// draws the last remembered batch unlit. Vertices go through the shared
// dynamic vertex buffers in the smallest layout the batch needs; indices
// through one dynamic index buffer filled ring-wise. Every device failure
// ends in a draw from the caller's memory; the nodes answer true. The index
// buffer and the three declarations are made when the immediate-mode module
// opens and after each device reset, released when it closes and before each
// reset. Without a device (another driver runs the engine) there is nothing
// to make and nothing is drawn. Rendering thread only.

struct RwNodeDefinition;
struct RwPipelineNode;
struct RwPipelineExecParams;

inline constexpr uint32_t RwD3D9Im3DMaxIndices = 65535;

RwNodeDefinition* RwD3D9GetIm3DInstanceNode();
RwNodeDefinition* RwD3D9GetIm3DSubmitNode();
// The parameters' data (the batch, or null to forget it) becomes the current batch.
RwBool RwD3D9Im3DInstanceNodeBody(RwPipelineNode* node, const RwPipelineExecParams* params);
// Draws the current batch.
RwBool RwD3D9Im3DSubmitNodeBody(RwPipelineNode* node, const RwPipelineExecParams* params);
// Creates the index buffer and the declarations; false when the buffer cannot be made.
RwBool RwD3D9Im3DOpen();
void RwD3D9Im3DClose();

// Inspection: the index buffer's write offset in indices, how often it was
// discarded, whether it exists; the write offset may be moved (tests of the ring).
uint32_t RwD3D9Im3DIndexOffset();
void RwD3D9Im3DSetIndexOffset(uint32_t offset);
uint64_t RwD3D9Im3DDiscardCount();
bool RwD3D9Im3DHasIndexBuffer();
