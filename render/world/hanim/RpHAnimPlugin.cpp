/*
 * Hooks hierarchies into the engine and into frames. Attaching registers the engine callbacks,
 * which manage the record free list and the standard key scheme, and a frame extension holding an
 * id and a hierarchy link. Frame callbacks then construct, copy, destroy and stream that
 * extension, so a hierarchy follows the life of the frame that carries it. The hierarchy functions
 * take their records from here and return them here, which works between engine start and stop.
 */
#include "render/world/hanim/RpHAnim.h"

#include "render/core/RwEngine.h"
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwStream.h"
#include "render/world/hanim/RpHAnimHierarchyInternal.h"
#include "render/world/hanim/RpHAnimKeys.h"

#include <cstring>

using namespace RpHAnimInternal;

namespace {

constexpr uint32_t FreeListHint = RpHAnimPluginId | RwHintLifetimeEngine;
// The number of records the free list is asked to hold in each block.
constexpr uint32_t HierarchiesPerBlock = 128;
// Bytes of the stream form: format and id; node count, flags and key size; one node.
constexpr int32_t StreamIdSize = 12;
// The first 12 bytes plus flags and key size, which are present just when there are nodes.
constexpr int32_t StreamHeaderSize = 20;
constexpr int32_t StreamNodeSize = 12;
// Interpolated keys larger than this no scheme has.
constexpr int32_t MaxKeySize = 4096;

// Where the extension lies inside a frame; -1 until the plug-in is attached, which Extension
// tests.
int32_t g_frameOffset = -1;
RwFreeList* g_hierarchies = nullptr;

// Returns null on failure. A failed registration also takes the free list down again, so
// TakeRecord sees null and hands out nothing.
void* HAnimEngineStart(void* instance, int32_t, int32_t) {
    g_hierarchies = RwFreeListCreate(sizeof(RpHAnimHierarchy), HierarchiesPerBlock, alignof(RpHAnimHierarchy),
                                     FreeListHint);
    if (!g_hierarchies)
        return nullptr;
    if (!EngineAnimRegisterScheme(&RpHAnimStdKeyScheme())) {
        RwFreeListDestroy(g_hierarchies);
        g_hierarchies = nullptr;
        return nullptr;
    }
    return instance;
}

// Frees the storage of the records themselves, so hierarchies should be destroyed before the
// engine stops.
void* HAnimEngineStop(void* instance, int32_t, int32_t) {
    if (g_hierarchies)
        RwFreeListDestroy(g_hierarchies);
    g_hierarchies = nullptr;
    return instance;
}

RpHAnimFrameExtension* ExtensionAt(void* frame, int32_t offset) {
    return reinterpret_cast<RpHAnimFrameExtension*>(static_cast<char*>(frame) + offset);
}

// The id -1 stands for a frame without one, and is what RpHAnimFrameGetID returns without an
// extension too.
void* Construct(void* frame, int32_t offset, int32_t) {
    *ExtensionAt(frame, offset) = RpHAnimFrameExtension{-1, nullptr};
    return frame;
}

// The frame is going away: its nodes lose it and a hierarchy it carries dies with it.
void* Destruct(void* object, int32_t offset, int32_t) {
    RpHAnimFrameExtension* extension = ExtensionAt(object, offset);
    if (RpHAnimHierarchy* hierarchy = extension->hierarchy) {
        RpHAnimHierarchyDetach(hierarchy);
        // A hierarchy that has since been given to another frame just loses its node frames here
        // and is not destroyed.
        if (hierarchy->parentFrame == object)
            RpHAnimHierarchyDestroy(hierarchy);
    }
    *extension = RpHAnimFrameExtension{-1, nullptr};
    return object;
}

// Copies the id and, for a full hierarchy, makes a new one with the same nodes. The copy's node
// frames are null until it is attached to the destination's tree. A sub-hierarchy is not copied,
// because it borrows its arrays.
void* Copy(void* destination, const void* source, int32_t offset, int32_t) {
    const RpHAnimFrameExtension* from = ExtensionAt(const_cast<void*>(source), offset);
    RpHAnimFrameExtension* to = ExtensionAt(destination, offset);
    to->id = from->id;
    const RpHAnimHierarchy* hierarchy = from->hierarchy;
    if (!hierarchy || (hierarchy->flags & rpHANIMHIERARCHYSUBHIERARCHY))
        return destination;
    RpHAnimHierarchy* copy = RpHAnimHierarchyCreateFromHierarchy(const_cast<RpHAnimHierarchy*>(hierarchy),
                                                                 hierarchy->flags,
                                                                 hierarchy->currentAnim->maxInterpKeyFrameSize);
    if (!copy)
        return nullptr;
    // The link runs both ways: Destruct compares parentFrame with the frame to decide whether the
    // hierarchy goes with it.
    copy->parentFrame = static_cast<RwFrame*>(destination);
    to->hierarchy = copy;
    return destination;
}

RwStream* ReadFail(const char* what, int32_t value) {
    RwErrorRaise(0, RwErrStreamRead, "hierarchy extension: %s %d", what, value);
    return nullptr;
}

// Reads what follows the node count. The result has no parent frame yet, so the failure paths
// below can destroy it without touching the frame.
RpHAnimHierarchy* ReadHierarchy(RwStream* stream, int32_t numNodes) {
    int32_t words[2];
    if (!RwStreamReadInt32(stream, words, sizeof(words))) {
        ReadFail("cut short before the nodes of", numNodes);
        return nullptr;
    }
    const int32_t flags = words[0];
    const int32_t keySize = words[1];
    // The lower bound makes room for a standard interpolated key, which is what the standard
    // callbacks read and write.
    if (keySize < RpHAnimStdInterpKeySize || keySize > MaxKeySize) {
        ReadFail("key size", keySize);
        return nullptr;
    }
    RpHAnimHierarchy* hierarchy = RpHAnimHierarchyCreate(numNodes, nullptr, nullptr, flags, keySize);
    if (!hierarchy)
        return nullptr;
    for (int32_t i = 0; i < numNodes; ++i) {
        int32_t node[3];
        if (!RwStreamReadInt32(stream, node, sizeof(node))) {
            RpHAnimHierarchyDestroy(hierarchy);
            ReadFail("cut short in node", i);
            return nullptr;
        }
        hierarchy->pNodeInfo[i] = RpHAnimNodeInfo{node[0], node[1], node[2], nullptr};
    }
    // Creation ran with all flags zero, so its own nesting test said nothing about the flags read
    // here.
    if (!NestingFits(hierarchy->pNodeInfo, numNodes, RpHAnimMaxStackDepth)) {
        RpHAnimHierarchyDestroy(hierarchy);
        ReadFail("node flags nest past the stack in nodes", numNodes);
        return nullptr;
    }
    return hierarchy;
}

// Parses the whole chunk before touching the extension, so a failed read leaves the frame's id and
// hierarchy as they were.
RwStream* Read(RwStream* stream, int32_t length, void* object, int32_t offset, int32_t) {
    int32_t words[3];
    if (length < StreamIdSize || !RwStreamReadInt32(stream, words, sizeof(words)))
        return ReadFail("cut short at", length);
    if (words[0] != RpHAnimStreamFormat)
        return nullptr;
    const int32_t numNodes = words[2];
    int32_t used = StreamIdSize;
    RpHAnimHierarchy* hierarchy = nullptr;
    if (numNodes != 0) {
        // Dividing the room left avoids overflow from multiplying an unchecked count. A length of
        // 56 allows (56 - 20) / 12 = 3 nodes; a length below 20 gives 0, so any positive count
        // fails.
        if (numNodes < 0 || numNodes > (length - StreamHeaderSize) / StreamNodeSize)
            return ReadFail("node count past the sub-chunk:", numNodes);
        hierarchy = ReadHierarchy(stream, numNodes);
        if (!hierarchy)
            return nullptr;
        used = StreamHeaderSize + numNodes * StreamNodeSize;
    }
    // Skips bytes after the known fields, leaving the stream at the end of the chunk.
    if (length > used && !RwStreamSkip(stream, uint32_t(length - used))) {
        if (hierarchy)
            RpHAnimHierarchyDestroy(hierarchy);
        return ReadFail("cut short skipping", length - used);
    }
    RpHAnimFrameExtension* extension = ExtensionAt(object, offset);
    extension->id = words[1];
    if (hierarchy) {
        // A second hierarchy chunk on one frame replaces the first.
        if (extension->hierarchy && extension->hierarchy->parentFrame == object)
            RpHAnimHierarchyDestroy(extension->hierarchy);
        hierarchy->parentFrame = static_cast<RwFrame*>(object);
        extension->hierarchy = hierarchy;
    }
    return stream;
}

// True for a hierarchy that owns its nodes. A sub-hierarchy is streamed as if the frame had an id
// alone.
bool Carries(const RpHAnimFrameExtension* extension) {
    return extension->hierarchy && !(extension->hierarchy->flags & rpHANIMHIERARCHYSUBHIERARCHY);
}

RwStream* Write(RwStream* stream, int32_t, const void* object, int32_t offset, int32_t) {
    const RpHAnimFrameExtension* extension = ExtensionAt(const_cast<void*>(object), offset);
    const RpHAnimHierarchy* hierarchy = extension->hierarchy;
    const int32_t numNodes = Carries(extension) ? hierarchy->numNodes : 0;
    // The same three words that Read takes first, with a count of 0 when there is no hierarchy to
    // follow.
    const int32_t head[3] = {RpHAnimStreamFormat, extension->id, numNodes};
    if (!RwStreamWriteInt32(stream, head, sizeof(head)))
        return nullptr;
    if (numNodes == 0)
        return stream;
    const int32_t more[2] = {hierarchy->flags, hierarchy->currentAnim->maxInterpKeyFrameSize};
    if (!RwStreamWriteInt32(stream, more, sizeof(more)))
        return nullptr;
    for (int32_t i = 0; i < numNodes; ++i) {
        const RpHAnimNodeInfo& node = hierarchy->pNodeInfo[i];
        const int32_t record[3] = {node.nodeID, node.nodeIndex, node.flags};
        if (!RwStreamWriteInt32(stream, record, sizeof(record)))
            return nullptr;
    }
    return stream;
}

// Zero for a frame with neither id nor hierarchy. A hierarchy of 3 nodes gives 20 + 3 * 12 = 56
// bytes.
int32_t Size(const void* object, int32_t offset, int32_t) {
    const RpHAnimFrameExtension* extension = ExtensionAt(const_cast<void*>(object), offset);
    if (extension->id == -1 && !extension->hierarchy)
        return 0;
    if (!Carries(extension))
        return StreamIdSize;
    return StreamHeaderSize + StreamNodeSize * extension->hierarchy->numNodes;
}

}  // namespace

RpHAnimFrameExtension* RpHAnimInternal::Extension(RwFrame* frame) {
    return g_frameOffset < 0 ? nullptr : ExtensionAt(frame, g_frameOffset);
}

// Null before engine start as well. Clearing the record matters because free-list memory may hold
// old data, and the failure paths in creation rely on null pointers.
RpHAnimHierarchy* RpHAnimInternal::TakeRecord() {
    if (!g_hierarchies)
        return nullptr;
    auto* hierarchy = static_cast<RpHAnimHierarchy*>(g_rwEngineInstance->freeListAlloc(g_hierarchies, FreeListHint));
    if (hierarchy)
        std::memset(hierarchy, 0, sizeof(*hierarchy));
    return hierarchy;
}

// Returns the record alone; the arrays and the interpolator must have been released already.
void RpHAnimInternal::GiveBack(RpHAnimHierarchy* hierarchy) {
    g_rwEngineInstance->freeListFree(g_hierarchies, hierarchy);
}

// A negative result from a registration means failure. The stream callbacks are registered last,
// after the frame extension has its offset.
RwBool RpHAnimPluginAttach() {
    if (RwEngineRegisterPlugin(0, RpHAnimPluginId, HAnimEngineStart, HAnimEngineStop) < 0)
        return 0;
    g_frameOffset = RwFrameRegisterPlugin(sizeof(RpHAnimFrameExtension), RpHAnimPluginId, Construct, Destruct, Copy);
    return g_frameOffset >= 0 && RwFrameRegisterPluginStream(RpHAnimPluginId, Read, Write, Size) >= 0;
}

RpHAnimHierarchy* RpHAnimFrameGetHierarchy(RwFrame* frame) {
    RpHAnimFrameExtension* extension = Extension(frame);
    return extension ? extension->hierarchy : nullptr;
}

// Links both ways, or clears the frame's link when `hierarchy` is null. A hierarchy already on the
// frame is not destroyed and stays with the caller. Nodes get their frames from a separate attach.
RwFrame* RpHAnimFrameSetHierarchy(RwFrame* frame, RpHAnimHierarchy* hierarchy) {
    RpHAnimFrameExtension* extension = Extension(frame);
    if (!extension)
        return nullptr;
    extension->hierarchy = hierarchy;
    if (hierarchy)
        hierarchy->parentFrame = frame;
    return frame;
}

int32_t RpHAnimFrameGetID(RwFrame* frame) {
    RpHAnimFrameExtension* extension = Extension(frame);
    return extension ? extension->id : -1;
}

// Nodes are matched by id during attach, so an id changed afterwards has no effect until the
// hierarchy is attached again.
RwFrame* RpHAnimFrameSetID(RwFrame* frame, int32_t id) {
    RpHAnimFrameExtension* extension = Extension(frame);
    if (!extension)
        return nullptr;
    extension->id = id;
    return frame;
}
