/*
 * Creates, edits, runs and destroys pipelines, and keeps the node block that holds their nodes and
 * tables at usable addresses. Locking takes the nodes down and spreads the packed block out into
 * fixed tables per node; nodes can then be appended as chains, with a rollback if one fails.
 * Execution calls the first node's body and afterwards empties the packet. Records come from a
 * free list in the engine's plugin block, while the scratch heap and open count are globals shared
 * by every pipeline. The module must therefore be open before a pipeline is created, and stay open
 * until the last one is destroyed.
 */
#include "render/core/RwPipeline.h"

#include "render/core/RwCoreModules.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwMemory.h"
#include "render/core/RwPipelineBlock.h"
#include "render/core/RwPipelineHeap.h"

#include <cstdarg>
#include <cstring>

namespace {

// Lives inside the engine instance, at the offset the engine hands to the open and close
// callbacks; PipelineState finds it again through g_offset.
struct PipelineGlobals {
    RwFreeList records;
    int32_t maxNodes;
    RwPipeline* defaultAtomic;
    RwPipeline* defaultWorldSector;
};

constexpr uint32_t kRecordsPerBlock = 64;
constexpr uint32_t kListHint = RwHintLifetimeEngine | RwPluginIdPipelines;
constexpr uint32_t kRecordHint = RwHintLifetimeObject | RwPluginIdPipelines;
constexpr uint32_t kBlockHint = RwHintReallocation | RwHintLifetimeObject | RwPluginIdPipelines;
constexpr uint32_t kHeapBytes = 4096;

// Stays -1 until the module is registered; the open callback stores the offset again, so
// PipelineState works from then on.
int32_t g_offset = -1;
// Counts successful opens only. The heap and the record list are made when it leaves 0 and
// destroyed when it returns to 0.
int32_t g_openCount = 0;
RwPipelineHeap* g_heap = nullptr;

PipelineGlobals* PipelineState() {
    return static_cast<PipelineGlobals*>(RwEnginePluginBlock(g_offset));
}

// Answers the instance on success and null on failure. A failed open leaves the count alone, so a
// close that follows it does not take down anything that was never made.
void* PipelineModuleOpen(void* instance, int32_t offset, int32_t) {
    g_offset = offset;
    auto* globals = reinterpret_cast<PipelineGlobals*>(static_cast<char*>(instance) + offset);
    // Later opens only count: creating the heap or list again would drop the ones live pipelines
    // already use.
    if (g_openCount > 0) {
        ++g_openCount;
        return instance;
    }
    g_heap = RwPipelineHeapCreate(kHeapBytes);
    if (!g_heap) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "pipeline scratch heap");
        return nullptr;
    }
    if (!RwFreeListCreateAndPreallocate(sizeof(RwPipeline), kRecordsPerBlock, 8, 1, &globals->records, kListHint)) {
        // The heap was made first, so it has to go again here; otherwise a later open would
        // overwrite g_heap and lose it.
        RwPipelineHeapDestroy(g_heap);
        g_heap = nullptr;
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "pipeline records");
        return nullptr;
    }
    globals->maxNodes = RwPipelineMaxNodes;
    globals->defaultAtomic = nullptr;
    globals->defaultWorldSector = nullptr;
    ++g_openCount;
    return instance;
}

// Pipelines have to be destroyed before the last close, because RwPipelineDestroy hands their
// records back to the list destroyed here.
void* PipelineModuleClose(void* instance, int32_t offset, int32_t) {
    auto* globals = reinterpret_cast<PipelineGlobals*>(static_cast<char*>(instance) + offset);
    if (g_openCount <= 0)
        return instance;
    if (--g_openCount == 0) {
        RwFreeListDestroy(&globals->records);
        RwPipelineHeapDestroy(g_heap);
        g_heap = nullptr;
    }
    return instance;
}

// Compares integers because the old block may already be gone after a reallocation. Null never
// counts as inside. The end address does, so an empty table placed at the very end of the block
// still moves with it.
bool Moved(const void* pointer, uintptr_t oldBase, size_t oldSize) {
    const auto p = reinterpret_cast<uintptr_t>(pointer);
    return pointer && p >= oldBase && p <= oldBase + oldSize;
}

// Keeps the distance from the block's start: with the old base at 0x1000 and the new one at
// 0x8000, a pointer 0x1040 becomes 0x8040. Pointers outside the old block, such as separately
// allocated data, stay as they are.
template <typename T>
void Rebase(T*& pointer, uintptr_t oldBase, size_t oldSize, char* newBase) {
    if (Moved(pointer, oldBase, oldSize))
        pointer = reinterpret_cast<T*>(newBase + (reinterpret_cast<uintptr_t>(pointer) - oldBase));
}

// Every pointer into the block follows it from `oldBase` to the new block.
void RebaseAll(RwPipeline* pipeline, uintptr_t oldBase, size_t oldSize) {
    char* base = static_cast<char*>(pipeline->nodeBlock);
    // Must come before the loop, which reaches the nodes through this pointer and would otherwise
    // read the old block.
    Rebase(pipeline->nodes, oldBase, oldSize, base);
    Rebase(pipeline->packet, oldBase, oldSize, base);
    Rebase(pipeline->entryRequirements, oldBase, oldSize, base);
    for (int32_t i = 0; i < pipeline->numNodes; ++i) {
        RwPipelineNode& node = pipeline->nodes[i];
        Rebase(node.outputs, oldBase, oldSize, base);
        Rebase(node.slotMap, oldBase, oldSize, base);
        Rebase(node.outputMasks, oldBase, oldSize, base);
        Rebase(node.privateData, oldBase, oldSize, base);
        Rebase(node.clusterSlots, oldBase, oldSize, base);
        Rebase(node.inputs, oldBase, oldSize, base);
        // The slot map is an array of pointers that themselves point into the block. The array's
        // own address was corrected above, so its entries can now be read and corrected in turn;
        // null entries stay null.
        if (node.slotMap) {
            for (int32_t s = 0; s < pipeline->numClusterSlots; ++s)
                Rebase(node.slotMap[s], oldBase, oldSize, base);
        }
    }
}

// Frees a definition made by allocation once no node of the pipeline but `index` uses it.
void ReleaseDefinition(RwPipeline* pipeline, int32_t index) {
    // A positive instanceCount means a node that is still set up holds the definition, so it has
    // to survive even if this pipeline no longer needs it.
    RwNodeDefinition* definition = pipeline->nodes[index].definition;
    if (!definition || !definition->allocated || definition->instanceCount > 0)
        return;
    for (int32_t i = 0; i < pipeline->numNodes; ++i) {
        if (i != index && pipeline->nodes[i].definition == definition)
            return;
    }
    RwFree(definition);
}

// Removes a node of a locked pipeline; later nodes move down one place.
void RemoveNode(RwPipeline* pipeline, int32_t index) {
    RwPipelineNode& removed = pipeline->nodes[index];
    RwFree(removed.initData);
    removed.initData = nullptr;
    // Has to run before the nodes move down, while `index` still names the removed node.
    ReleaseDefinition(pipeline, index);
    for (int32_t i = index + 1; i < pipeline->numNodes; ++i) {
        RwPipelineNode& to = pipeline->nodes[i - 1];
        // Copying the record also copies pointers to the tables of place i. Tables belong to a
        // place, not to a node, so the pointers are set back to those of place i - 1 and the
        // contents copied across. Going upwards, each record is read before the next step
        // overwrites it.
        to = pipeline->nodes[i];
        to.outputs = RwPipelineOutputTable(pipeline, i - 1);
        to.inputs = RwPipelineInputRecord(pipeline, i - 1);
        std::memcpy(to.outputs, RwPipelineOutputTable(pipeline, i), RwPipelineMaxOutputs * sizeof(int32_t));
        *to.inputs = *RwPipelineInputRecord(pipeline, i);
    }
    --pipeline->numNodes;
    // Connections are stored as node indices, so they follow the shift. When node 2 of five is
    // removed, an output leading to 2 becomes -1, those to 3 and 4 become 2 and 3, and those to 0
    // and 1 stay.
    for (int32_t i = 0; i < pipeline->numNodes; ++i) {
        RwPipelineNode& node = pipeline->nodes[i];
        for (int32_t o = 0; o < node.numOutputs; ++o) {
            if (node.outputs[o] == index)
                node.outputs[o] = -1;
            else if (node.outputs[o] > index)
                --node.outputs[o];
        }
    }
}

// Appends one node; false (with the error raised) when the definition cannot be taken.
bool AppendNode(RwPipeline* pipeline, RwNodeDefinition* definition) {
    // Every check comes before numNodes changes, so a refused definition leaves the pipeline as it
    // was. The definition must not be null, and the pipeline must be locked so that its block has
    // room for all tables.
    if (pipeline->numNodes >= RwPipelineMaxNodes) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrTooManyNodes, "%s", definition->name ? definition->name : "");
        return false;
    }
    if (definition->numOutputs < 0 || definition->numOutputs > RwPipelineMaxOutputs) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrTooManyOutputs, "%s", definition->name ? definition->name : "");
        return false;
    }
    if (definition->numClusters < 0 || definition->numClusters > RwPipelineMaxClusters) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrTooManyClusters, "%s", definition->name ? definition->name : "");
        return false;
    }
    const int32_t index = pipeline->numNodes++;
    RwPipelineNode& node = pipeline->nodes[index];
    node = RwPipelineNode{};
    node.definition = definition;
    node.numOutputs = definition->numOutputs;
    node.outputs = RwPipelineOutputTable(pipeline, index);
    // Clears the whole table, not just the outputs the definition has, so that unused entries read
    // as unconnected.
    for (int32_t o = 0; o < RwPipelineMaxOutputs; ++o)
        node.outputs[o] = -1;
    node.inputs = RwPipelineInputRecord(pipeline, index);
    *node.inputs = RwPipelineNodeInputs{};
    return true;
}

}  // namespace

// Grows or shrinks the block and corrects the pointers into it. On failure the pipeline's fields
// are untouched. Node and table pointers held by callers may be stale after a success.
bool RwPipelineBlockResize(RwPipeline* pipeline, size_t size) {
    const auto oldBase = reinterpret_cast<uintptr_t>(pipeline->nodeBlock);
    const size_t oldSize = pipeline->nodeBlockSize;
    void* block = RwRealloc(pipeline->nodeBlock, size, kBlockHint);
    if (!block) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "pipeline node block of %zu bytes", size);
        return false;
    }
    // RebaseAll reads the new base from nodeBlock, so the field is set first.
    pipeline->nodeBlock = block;
    pipeline->nodeBlockSize = uint32_t(size);
    // A first allocation has no old base and hence nothing to correct; neither has a block resized
    // in place.
    if (oldBase && reinterpret_cast<uintptr_t>(block) != oldBase)
        RebaseAll(pipeline, oldBase, oldSize);
    return true;
}

// Only ever grows the block: one that is already large enough keeps its address, and so do all
// pointers into it.
bool RwPipelineBlockReserve(RwPipeline* pipeline, size_t size) {
    if (pipeline->nodeBlock && pipeline->nodeBlockSize >= size)
        return true;
    return RwPipelineBlockResize(pipeline, size);
}

// Turns the packed layout of an unlocked pipeline into the locked one, keeping definitions, init
// data and connections and dropping what an unlock computes. The nodes must have been taken down
// already, as their private data is forgotten here.
void RwPipelineReExpand(RwPipeline* pipeline) {
    if (!RwPipelineBlockReserve(pipeline, RwPipelineLockedBlockBytes)) {
        // Nothing can be kept without room for the tables.
        for (int32_t i = 0; i < pipeline->numNodes; ++i)
            RwFree(pipeline->nodes[i].initData);
        RwFree(pipeline->nodeBlock);
        pipeline->nodeBlock = nullptr;
        pipeline->nodeBlockSize = 0;
        pipeline->nodes = nullptr;
        // With no nodes left, the loops below do nothing and the closing resets leave a valid
        // empty pipeline.
        pipeline->numNodes = 0;
    } else {
        pipeline->nodes = static_cast<RwPipelineNode*>(pipeline->nodeBlock);
    }
    // Packed outputs never lie above their table: moving the last node's first keeps every source intact.
    for (int32_t i = pipeline->numNodes - 1; i >= 0; --i) {
        RwPipelineNode& node = pipeline->nodes[i];
        int32_t* table = RwPipelineOutputTable(pipeline, i);
        // A packed run may overlap its destination, hence memmove. A node with two outputs keeps
        // entries 0 and 1 and gets -1 in 2 to 31; a node without a table gets -1 throughout.
        if (node.outputs && node.outputs != table)
            std::memmove(table, node.outputs, size_t(node.numOutputs) * sizeof(int32_t));
        const int32_t kept = node.outputs ? node.numOutputs : 0;
        for (int32_t o = kept; o < RwPipelineMaxOutputs; ++o)
            table[o] = -1;
        node.outputs = table;
    }
    // Runs as a second pass, once all outputs are in place, so clearing an input record cannot
    // overwrite packed outputs still waiting to be moved.
    for (int32_t i = 0; i < pipeline->numNodes; ++i) {
        RwPipelineNode& node = pipeline->nodes[i];
        node.inputs = RwPipelineInputRecord(pipeline, i);
        *node.inputs = RwPipelineNodeInputs{};
        node.slotMap = nullptr;
        node.outputMasks = nullptr;
        node.privateData = nullptr;
        node.clusterSlots = nullptr;
    }
    pipeline->packet = nullptr;
    pipeline->entryRequirements = nullptr;
    pipeline->numEntryRequirements = 0;
    pipeline->numClusterSlots = 0;
}

// Undoes the set-up of one node. The node's own term runs first, while its definition is still
// initialised; the definition's term follows with the last instance. With a count of 2, the first
// call leaves 1 and the second reaches 0 and ends the definition. The definition's memory is not
// freed here.
void RwPipelineNodeTakeDown(RwPipelineNode* node) {
    RwNodeDefinition* definition = node->definition;
    if (!definition)
        return;
    if (definition->nodeTerm)
        definition->nodeTerm(node);
    if (definition->instanceCount > 0 && --definition->instanceCount == 0 && definition->definitionTerm)
        definition->definitionTerm(definition);
}

RwPipeline* RwPipelineCreate() {
    if (g_openCount <= 0) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNotStarted, "RwPipelineCreate");
        return nullptr;
    }
    auto* pipeline =
        static_cast<RwPipeline*>(g_rwEngineInstance->freeListAlloc(&PipelineState()->records, kRecordHint));
    if (!pipeline) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "pipeline record");
        return nullptr;
    }
    *pipeline = RwPipeline{};
    return pipeline;
}

void RwPipelineDestroy(RwPipeline* pipeline) {
    if (!pipeline)
        return;
    // Locking has already taken the nodes of a locked pipeline down; doing it again would run
    // their terms twice.
    if (!pipeline->locked) {
        for (int32_t i = 0; i < pipeline->numNodes; ++i)
            RwPipelineNodeTakeDown(&pipeline->nodes[i]);
    }
    // A separate loop, because taking down a later node still reads a definition it may share with
    // an earlier one. For nodes using A, B, A, definition A is freed at the third node, not the
    // first.
    for (int32_t i = 0; i < pipeline->numNodes; ++i) {
        RwFree(pipeline->nodes[i].initData);
        RwNodeDefinition* definition = pipeline->nodes[i].definition;
        bool usedLater = false;
        for (int32_t j = i + 1; j < pipeline->numNodes && !usedLater; ++j)
            usedLater = pipeline->nodes[j].definition == definition;
        // A definition shared by several nodes is freed once, with the last of them.
        if (definition && definition->allocated && definition->instanceCount == 0 && !usedLater)
            RwFree(definition);
    }
    // The nodes live in this block, so it goes only after the loops that read them.
    RwFree(pipeline->nodeBlock);
    g_rwEngineInstance->freeListFree(&PipelineState()->records, pipeline);
}

RwPipeline* RwPipelineLock(RwPipeline* pipeline) {
    if (!pipeline) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNullArgument, "RwPipelineLock");
        return nullptr;
    }
    if (pipeline->locked)
        return pipeline;
    // Room is secured before any node is taken down, so a failure here leaves the pipeline
    // unlocked and still runnable. It also means the reserve inside RwPipelineReExpand finds the
    // block large enough.
    if (!RwPipelineBlockReserve(pipeline, RwPipelineLockedBlockBytes))
        return nullptr;
    pipeline->nodes = static_cast<RwPipelineNode*>(pipeline->nodeBlock);
    // Nodes are taken down before their tables are overwritten, so a node term still sees its private data.
    for (int32_t i = 0; i < pipeline->numNodes; ++i)
        RwPipelineNodeTakeDown(&pipeline->nodes[i]);
    RwPipelineReExpand(pipeline);
    pipeline->locked = 1;
    return pipeline;
}

// Either the whole chain is added or none of it. The chain is linked only within itself: its first
// node is not connected to nodes already present. The argument list must end with a null
// definition.
RwPipeline* RwPipelineAddNodes(RwPipeline* pipeline, int32_t* firstIndex, ...) {
    if (!pipeline) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNullArgument, "RwPipelineAddNodes");
        return nullptr;
    }
    if (!pipeline->locked) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrPipelineNotLocked, "RwPipelineAddNodes");
        return nullptr;
    }
    va_list arguments;
    va_start(arguments, firstIndex);
    int32_t given = 0;
    // Stops counting at 65, which is already too many for any pipeline, so an overlong list is not
    // read to its end.
    while (va_arg(arguments, RwNodeDefinition*) && given <= RwPipelineMaxNodes)
        ++given;
    va_end(arguments);
    if (given == 0)
        return nullptr;
    // Checked for the whole chain at once: 60 nodes take 4 more, but 5 would make 65 and are
    // refused before anything changes.
    if (pipeline->numNodes + given > RwPipelineMaxNodes) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrTooManyNodes, "%d nodes and %d more", pipeline->numNodes, given);
        return nullptr;
    }
    const int32_t first = pipeline->numNodes;
    int32_t added = 0;
    // The first pass used up the argument list, so it is started afresh to fetch the definitions.
    va_start(arguments, firstIndex);
    for (int32_t n = 0; n < given; ++n) {
        RwNodeDefinition* definition = va_arg(arguments, RwNodeDefinition*);
        if (!AppendNode(pipeline, definition))
            break;
        // Links the previous new node to this one through output 0. Three definitions added to a
        // pipeline of three nodes become 3, 4 and 5, with 3 leading to 4, 4 to 5, and output 0 of
        // 5 unconnected. A node without outputs can therefore only end a chain.
        if (n > 0) {
            RwPipelineNode& previous = pipeline->nodes[pipeline->numNodes - 2];
            if (previous.numOutputs < 1 || previous.outputs[0] != -1) {
                RemoveNode(pipeline, pipeline->numNodes - 1);
                break;
            }
            previous.outputs[0] = pipeline->numNodes - 1;
        }
        ++added;
    }
    va_end(arguments);
    if (added < given) {
        // Removing from the end shifts no other node, and RemoveNode resets the links that led to
        // the removed ones. It also frees an allocated definition once no node needs it.
        while (pipeline->numNodes > first)
            RemoveNode(pipeline, pipeline->numNodes - 1);
        return nullptr;
    }
    if (firstIndex)
        *firstIndex = first;
    return pipeline;
}

RwPipelineNode* RwPipelineFindNodeByName(RwPipeline* pipeline, const char* name, RwPipelineNode* start,
                                         int32_t* index) {
    if (index)
        *index = -1;
    if (!pipeline || !name)
        return nullptr;
    int32_t i = 0;
    if (start) {
        // `start` must point into this pipeline's current node array, as its index comes from
        // pointer subtraction. Passing each result back as `start` walks all matches: for names a,
        // b, a the search for a gives 0, then 2, then null.
        const ptrdiff_t at = start - pipeline->nodes;
        if (at < 0 || at >= pipeline->numNodes)
            return nullptr;
        i = int32_t(at) + 1;
    }
    for (; i < pipeline->numNodes; ++i) {
        const RwNodeDefinition* definition = pipeline->nodes[i].definition;
        if (definition && definition->name && std::strcmp(definition->name, name) == 0) {
            if (index)
                *index = i;
            return &pipeline->nodes[i];
        }
    }
    return nullptr;
}

// Answers the pipeline when the first node's body succeeds or there are no nodes, and null when
// that node has no body or its body fails.
RwPipeline* RwPipelineExecute(RwPipeline* pipeline, void* data, RwBool resetHeap) {
    if (!pipeline) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNullArgument, "RwPipelineExecute");
        return nullptr;
    }
    if (pipeline->locked) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrBadState, "RwPipelineExecute on a locked pipeline");
        return nullptr;
    }
    // The heap is shared by all pipelines, so a caller that still needs scratch data from an
    // earlier run must not ask for the reset.
    if (resetHeap && RwPipelineHeapUsed(g_heap))
        RwPipelineHeapReset(g_heap);
    pipeline->runState = 0;
    if (pipeline->numNodes == 0)
        return pipeline;
    RwPipelineNode* first = &pipeline->nodes[0];
    const RwPipelineExecParams params{data, g_heap};
    const bool ran = first->definition && first->definition->body && first->definition->body(first, &params);
    // Runs whether the body succeeded or not, so a failed run leaves no cluster data behind in the
    // packet. It depends on the run having raised runState above 1, since it was set to 0 before
    // the body was called.
    if (pipeline->runState > 1 && pipeline->packet) {
        pipeline->runState = 2;
        RwPipelinePacket* packet = pipeline->packet;
        for (uint16_t s = 0; s < packet->slotsTotal; ++s) {
            RwPacketSlot& slot = packet->slots[s];
            // Only data the packet owns goes back to the heap; external data is merely forgotten.
            // Clearing the slot afterwards keeps the next run from seeing or freeing the same
            // pointer again.
            if (slot.data && !(slot.flags & RwPacketSlotExternal))
                RwPipelineHeapFree(g_heap, slot.data);
            slot = RwPacketSlot{};
        }
        packet->numClustersInUse = 0;
        pipeline->runState = 1;
    }
    return ran ? pipeline : nullptr;
}

RwPipelineHeap* RwPipelineGetHeap() {
    return g_heap;
}

// Answers the address of the field, so callers can both read and replace the pipeline. The field
// is null after the first open, and closing the module does not destroy what it points to.
RwPipeline** RwPipelineDefaultAtomic() {
    return &PipelineState()->defaultAtomic;
}

RwPipeline** RwPipelineDefaultWorldSector() {
    return &PipelineState()->defaultWorldSector;
}

// Only registers the callbacks; the heap and the record list are made when the engine opens the
// module. A negative offset means the registration failed.
bool RwPipelinePluginAttach() {
    g_offset =
        RwEngineRegisterPlugin(sizeof(PipelineGlobals), RwPluginIdPipelines, PipelineModuleOpen, PipelineModuleClose);
    return g_offset >= 0;
}

int32_t RwPipelineModuleOpenCount() {
    return g_openCount;
}
