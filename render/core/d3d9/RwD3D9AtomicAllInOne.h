#pragma once

#include "render/core/RwTypes.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"

#include <cstdint>

struct RpAtomic;
struct RwNodeDefinition;
struct RwPipelineExecParams;
struct RwPipelineNode;

// The atomic all-in-one pipeline node: keeps an atomic's geometry instanced in
// device buffers, refreshes what the geometry's locked word says changed, sets
// up lights and the world transform and hands the instance data to a render
// step. Its four steps live in the node's private data, shared in layout with
// the world-sector node, and can be replaced. Rendering thread only.

using RwD3D9AllInOneInstanceCallBack = RwD3D9InstanceCallBack;
using RwD3D9AllInOneReinstanceCallBack = RwBool (*)(void* object, RwResEntry* entry,
                                                    RwD3D9AllInOneInstanceCallBack instanceCallBack);
using RwD3D9AllInOneLightingCallBack = void (*)(void* object);
using RwD3D9AllInOneRenderCallBack = void (*)(RwResEntry* entry, void* object, uint8_t objectKind, uint32_t flags);

struct RwD3D9AllInOnePrivateData {
    RwD3D9AllInOneInstanceCallBack instance;
    RwD3D9AllInOneReinstanceCallBack reinstance;
    RwD3D9AllInOneLightingCallBack lighting;
    RwD3D9AllInOneRenderCallBack render;
};

RwNodeDefinition* RwD3D9GetAtomicAllInOneNode();
RwBool RwD3D9AtomicAllInOneNodeInit(RwPipelineNode* node);
RwBool RwD3D9AtomicAllInOneNodeBody(RwPipelineNode* node, const RwPipelineExecParams* params);

void RwD3D9AllInOneNodeSetInstanceCallBack(RwPipelineNode* node, RwD3D9AllInOneInstanceCallBack callback);
RwD3D9AllInOneInstanceCallBack RwD3D9AllInOneNodeGetInstanceCallBack(RwPipelineNode* node);
void RwD3D9AllInOneNodeSetLightingCallBack(RwPipelineNode* node, RwD3D9AllInOneLightingCallBack callback);
void RwD3D9AllInOneNodeSetRenderCallBack(RwPipelineNode* node, RwD3D9AllInOneRenderCallBack callback);

RwBool RwD3D9AtomicDefaultInstanceCallBack(void* atomic, RwD3D9InstanceData* data, RwBool reinstance);
RwBool RwD3D9AtomicDefaultReinstanceCallBack(void* atomic, RwResEntry* entry,
                                             RwD3D9AllInOneInstanceCallBack instanceCallBack);
void RwD3D9AtomicDefaultLightingCallBack(void* atomic);
