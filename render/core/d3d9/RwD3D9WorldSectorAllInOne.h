#pragma once

#include "render/core/RwTypes.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"

struct RwNodeDefinition;
struct RwPipelineExecParams;
struct RwPipelineNode;

// The world-sector all-in-one pipeline node: instances a world sector once
// per mesh-header serial into one pooled vertex stream laid out by the
// current world's format flags, lights it with the lights that light world
// sectors and hands it to the render step with the identity world transform.
// Its steps live in the same private data as the atomic node's and are
// replaced with the same setters. A node body answers false only when the
// instance data could not be made. Rendering thread only.

RwNodeDefinition* RwD3D9GetWorldSectorAllInOneNode();
RwBool RwD3D9WorldSectorAllInOneNodeInit(RwPipelineNode* node);
// The execution parameters' data is the world sector.
RwBool RwD3D9WorldSectorAllInOneNodeBody(RwPipelineNode* node, const RwPipelineExecParams* params);

// False when the vertex buffer could not be made; the reinstance flag is ignored.
RwBool RwD3D9WorldSectorDefaultInstanceCallBack(void* sector, RwD3D9InstanceData* data, RwBool reinstance);
void RwD3D9WorldSectorDefaultLightingCallBack(void* sector);
