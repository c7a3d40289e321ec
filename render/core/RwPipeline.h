#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

// Pipelines: small graphs of nodes that the engine runs on an object to draw
// it. A node is an instance of a node definition (its code, the clusters it
// reads and writes, its outputs). A pipeline is edited while locked (nodes are
// added as chains through output 0); unlocking checks the graph, sorts it so
// that every node comes after the nodes feeding it, gives every cluster that
// flows through it a slot and sets the nodes up; executing an unlocked
// pipeline calls its first node. All of a pipeline's nodes and tables live in
// one node block, grown and moved when a lock or unlock needs room (every
// pointer into it moves along) and shrunk to what is used after an unlock.
// Failures answer null or false after raising an RwError (plugin id 1 for the
// module codes below). Rendering thread only; one unlock at a time.

struct RwPipeline;
struct RwPipelineNode;
struct RwNodeDefinition;
struct RwPipelineHeap;

inline constexpr int32_t RwPipelineMaxNodes = 64;
inline constexpr int32_t RwPipelineMaxOutputs = 32;
inline constexpr int32_t RwPipelineMaxClusters = 32;

// Module error codes (plugin id 1).
inline constexpr uint32_t RwErrPipelineCycle = 28;
inline constexpr uint32_t RwErrClusterRequirement = 29;
inline constexpr uint32_t RwErrClusterTwice = 30;
inline constexpr uint32_t RwErrClusterMissing = 31;
inline constexpr uint32_t RwErrRequirementRoom = 32;
inline constexpr uint32_t RwErrNodeWithoutInput = 34;
inline constexpr uint32_t RwErrEntryNode = 36;
inline constexpr uint32_t RwErrTooManyClusters = 40;
inline constexpr uint32_t RwErrTooManyOutputs = 41;
inline constexpr uint32_t RwErrTooManyNodes = 42;
inline constexpr uint32_t RwErrPipelineNotLocked = 52;

// Cluster needs of a definition: none, required, optional.
inline constexpr uint32_t RwClusterNeedNone = 0;
inline constexpr uint32_t RwClusterNeedRequired = 1;
inline constexpr uint32_t RwClusterNeedOptional = 2;
// Output modes of a cluster: passes through unchanged, valid on the output, invalid on it.
inline constexpr uint32_t RwClusterPassThrough = 0;
inline constexpr uint32_t RwClusterValid = 1;
inline constexpr uint32_t RwClusterInvalid = 2;

// A cluster definition is known by its address only.
struct RwClusterDefinition {
    const char* name;
    uint32_t defaultAttributes;
};

// A definition's use of a cluster; `creates` non-zero when the node makes it.
struct RwClusterRef {
    const RwClusterDefinition* cluster;
    uint32_t creates;
    uint32_t reserved;
};

// One output: per cluster reference its mode, and the mode of clusters the node does not reference.
struct RwOutputSpec {
    uint32_t reserved;
    const uint32_t* clusterModes;  // null: every reference takes the default mode
    uint32_t defaultMode;
};

// What a node body is given: the data handed to RwPipelineExecute and the scratch heap.
struct RwPipelineExecParams {
    void* data;
    RwPipelineHeap* heap;
};

using RwNodeBodyFunction = RwBool (*)(RwPipelineNode* node, const RwPipelineExecParams* params);
using RwNodeDefinitionInitFunction = RwBool (*)(RwNodeDefinition* definition);
using RwNodeDefinitionTermFunction = void (*)(RwNodeDefinition* definition);
using RwPipelineNodeInitFunction = RwBool (*)(RwPipelineNode* node);
using RwPipelineNodeTermFunction = void (*)(RwPipelineNode* node);
using RwPipelineNodeConfigFunction = RwBool (*)(RwPipelineNode* node, RwPipeline* pipeline);

struct RwNodeDefinition {
    const char* name;
    RwNodeBodyFunction body;
    RwNodeDefinitionInitFunction definitionInit;  // first node set up
    RwNodeDefinitionTermFunction definitionTerm;  // last node taken down
    RwPipelineNodeInitFunction nodeInit;          // each node at unlock
    RwPipelineNodeTermFunction nodeTerm;          // each node at lock and destruction
    RwPipelineNodeConfigFunction nodeConfig;      // each node after all inits
    void* reserved;
    int32_t numClusters;
    const RwClusterRef* clusters;
    const uint32_t* requirements;  // per cluster reference: RwClusterNeed*
    int32_t numOutputs;
    const RwOutputSpec* outputs;
    uint32_t privateDataSize;
    int32_t allocated;  // non-zero: freed (RwFree) with its last node
    int32_t instanceCount;
};

// The per-distinct-cluster record of an unlocked pipeline.
struct RwPipelineClusterRef {
    const RwClusterDefinition* cluster;
    uint32_t attributes;
};

struct RwPipelineRequirementTable;

// Locked and during unlock: the node's incoming connections.
struct RwPipelineNodeInputs {
    int32_t incoming;
    int32_t placed;
    RwPipelineRequirementTable* requirements;
};

struct RwPipelineNode {
    RwNodeDefinition* definition;
    int32_t numOutputs;
    int32_t* outputs;  // per output the node it leads to, -1 unconnected
    RwPipelineClusterRef** slotMap;  // unlocked: per slot its cluster, or null
    uint32_t* outputMasks;           // unlocked: outputs every cluster reaches, then per slot
    void* privateData;               // unlocked: zero-filled, the definition's size
    int32_t* clusterSlots;           // unlocked: per cluster reference its slot, -1 none
    RwPipelineNodeInputs* inputs;    // locked only
    void* initData;
    uint32_t initDataSize;
};

// A slot of the packet; flag bit 1: the packet does not own the data.
struct RwPacketSlot {
    uint32_t flags;
    void* data;
    uint32_t words[5];
};
inline constexpr uint32_t RwPacketSlotExternal = 0x02;

struct RwPipelinePacket {
    uint16_t numClustersInUse;
    uint16_t slotsTotal;
    RwPipeline* pipeline;
    uint32_t words[3];
    RwPacketSlot slots[1];  // slotsTotal records
};

// A cluster the first node requires (kind 1) or accepts (kind 2), in its slot.
struct RwPipelineEntryRequirement {
    const RwClusterDefinition* cluster;
    uint32_t kind;
    int32_t slot;
};

struct RwPipeline {
    int32_t locked;
    int32_t numNodes;
    RwPipelineNode* nodes;
    int32_t numClusterSlots;
    int32_t runState;
    RwPipelinePacket* packet;
    int32_t numEntryRequirements;
    RwPipelineEntryRequirement* entryRequirements;
    void* nodeBlock;
    uint32_t nodeBlockSize;
    int32_t entryNode;
    uint32_t pluginId;
    uint32_t reserved;
};

// A cleared, unlocked, empty pipeline; null and error 0x80000013 out of records.
RwPipeline* RwPipelineCreate();
// Takes down and destroys every node, frees the block, returns the record. Null does nothing.
void RwPipelineDestroy(RwPipeline* pipeline);
RwPipeline* RwPipelineLock(RwPipeline* pipeline);
RwPipeline* RwPipelineUnlock(RwPipeline* pipeline);
// Appends a chain of nodes, one per definition, up to a null; the first new
// node's index goes to `firstIndex` when it is not null.
RwPipeline* RwPipelineAddNodes(RwPipeline* pipeline, int32_t* firstIndex, ...);
// The next node after `start` (the first without one) whose definition has
// exactly this name; its index (-1 when none) goes to `index`.
RwPipelineNode* RwPipelineFindNodeByName(RwPipeline* pipeline, const char* name, RwPipelineNode* start,
                                         int32_t* index);
// Runs an unlocked pipeline on `data`, resetting the scratch heap first when asked and used.
RwPipeline* RwPipelineExecute(RwPipeline* pipeline, void* data, RwBool resetHeap);

// The module's scratch heap (null while closed).
RwPipelineHeap* RwPipelineGetHeap();
// The module's default atomic and world-sector pipelines, set by the world's modules.
RwPipeline** RwPipelineDefaultAtomic();
RwPipeline** RwPipelineDefaultWorldSector();
// Registers the pipeline module on the engine (plugin 0x409); false on failure.
bool RwPipelinePluginAttach();
// How often the module is open.
int32_t RwPipelineModuleOpenCount();
