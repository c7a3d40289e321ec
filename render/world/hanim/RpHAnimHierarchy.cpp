/*
 * Builds hierarchies of animated nodes, stored as a flat array whose push and pop flags encode a
 * tree, and turns an interpolator's keys into matrices for them. A hierarchy is created, given a
 * parent frame, attached so that its nodes find their frames by id, and updated once its
 * interpolator holds the wanked pose. The update walks the nodes in array order, multiplies each
 * local matrix by its parent's and keeps waiting parents on a fixed stack. A sub-hierarchy borrows
 * a slice of its parent's node and matrix arrays and depends on both.
 */
#include "render/world/hanim/RpHAnim.h"

#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMemory.h"
#include "render/world/hanim/RpHAnimHierarchyInternal.h"
#include "render/world/hanim/RpHAnimKeys.h"

#include <cstring>

using namespace RpHAnimInternal;

namespace {

constexpr uint32_t HierarchyHint = RpHAnimPluginId | RwHintLifetimeObject;
// The room the sub-hierarchy's replay of the parent's nodes keeps.
constexpr int32_t OffsetStackDepth = 32;

RwBool Raise(uint32_t code, const char* what, int32_t value) {
    RwErrorRaise(RwPluginIdEngineCore, code, "animation hierarchy: %s %d", what, value);
    return 0;
}

// Matrices aligned to 16 inside a block of their own.
bool AllocateMatrices(RpHAnimHierarchy* hierarchy) {
    // The extra 15 bytes leave room for the largest shift to a multiple of 16, and keep the
    // request above zero when there are no nodes.
    const size_t size = size_t(hierarchy->numNodes) * sizeof(RwMatrix) + 15;
    void* block = RwMalloc(size, HierarchyHint);
    if (!block)
        return false;
    std::memset(block, 0, size);
    hierarchy->pMatrixArrayUnaligned = block;
    // Both addresses are kept because the block has to be freed by the unaligned one. A block at
    // 0x1008 gives (0x1008 + 15) & ~15 = 0x1010 for the matrices.
    hierarchy->pMatrixArray =
        reinterpret_cast<RwMatrix*>((reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15));
    return true;
}

// The world matrix of the frame above `frame`, from its cache when the tree
// is current, else computed without touching the frames.
void FrameAboveMatrix(RwFrame* frame, RwMatrix* out) {
    RwFrame* above = frame ? static_cast<RwFrame*>(frame->object.parent) : nullptr;
    if (!above) {
        RwMatrixSetIdentity(out);
        return;
    }
    if (RwFrameGetDirtyFlags(above) == 0) {
        *out = *RwFrameGetWorldMatrix(above);
        return;
    }
    *out = above->modelling;
    // On a dirty tree the cached matrix may be stale, so the modelling matrices are multiplied up
    // to the root. With `above` = C under B under A the result is C * B * A.
    for (RwFrame* up = static_cast<RwFrame*>(above->object.parent); up; up = static_cast<RwFrame*>(up->object.parent)) {
        RwMatrix product;
        RwMatrixMultiply(&product, out, &up->modelling);
        *out = product;
    }
}

// The frame whose world matrix `hierarchy`'s frame-above matrix is taken from.
RwFrame* FrameForAbove(const RpHAnimHierarchy* hierarchy) {
    // The flag is tested along with the offset because an ordinary hierarchy comes from a cleared
    // record with rootParentOffset 0, which would otherwise read as a parent at node 0.
    const bool subWithOffset =
        (hierarchy->flags & rpHANIMHIERARCHYSUBHIERARCHY) && hierarchy->rootParentOffset >= 0;
    return subWithOffset ? hierarchy->parentHierarchy->parentFrame : hierarchy->parentFrame;
}

// Makes node i's local matrix from its interpolated key. A missing callback or the standard one
// takes the direct path, which requires keys laid out as RpHAnimInterpFrame; a scheme with another
// layout has to supply its own apply callback.
void LocalMatrix(RtAnimInterpolator* interpolator, int32_t i, RwMatrix* local) {
    void* key = RtAnimInterpolatorGetInterpFrame(interpolator, i);
    if (interpolator->keyFrameApplyCB && interpolator->keyFrameApplyCB != RpHAnimStdKeyApply) {
        interpolator->keyFrameApplyCB(local, key);
        return;
    }
    const auto* standard = static_cast<const RpHAnimInterpFrame*>(key);
    RpHAnimKeyToMatrix(standard->q, standard->t, local);
}

// Step 3 of the update with world matrices: the root is listed so only its objects catch up.
void ListRootForObjects(RwFrame* frame) {
    if (!frame)
        return;
    RwFrame* root = RwFrameGetRoot(frame);
    // A root already flagged dirty is left as it is, so its link is not inserted a second time.
    if (root->object.privateFlags & RwFrameRootDirty)
        return;
    RwLinkListAddLLLink(&g_rwEngineInstance->dirtyFrameList, &root->inDirtyListLink);
    root->object.privateFlags |= RwFrameHierarchyObjects;
}

// Writes the node's matrices into its frame as the flags say.
void WriteFrame(RwFrame* frame, int32_t flags, const RwMatrix& local, const RwMatrix& world,
                const RwMatrix* above) {
    if (flags & rpHANIMHIERARCHYUPDATEMODELLINGMATRICES) {
        frame->modelling = local;
        // With modelling matrices alone the frame is marked dirty so that its world matrix
        // follows. When world matrices are written as well the mark is left out, since the ltm is
        // set directly below.
        if (!(flags & rpHANIMHIERARCHYUPDATELTMS))
            RwFrameMarkDirty(frame);
    }
    if (flags & rpHANIMHIERARCHYUPDATELTMS) {
        // A non-null `above` means `world` is relative to the frame above the hierarchy and still
        // has to be brought into world space.
        if (above)
            RwMatrixMultiply(&frame->ltm, &world, above);
        else
            frame->ltm = world;
        // The ltm is now current, so the matrix flag is cleared to keep it, while the objects flag
        // tells the sync that whatever hangs on the frame must still catch up.
        frame->object.privateFlags =
            uint8_t((frame->object.privateFlags & ~RwFrameMatrixChanged) | RwFrameObjectsChanged);
    }
}

// The update without a matrix array: world matrices only on a local stack.
RwBool UpdateWithoutArray(RpHAnimHierarchy* hierarchy) {
    RwMatrix above;
    FrameAboveMatrix(FrameForAbove(hierarchy), &above);
    if (hierarchy->flags & rpHANIMHIERARCHYUPDATELTMS)
        ListRootForObjects(hierarchy->parentFrame);
    // The stack holds copies, not pointers, because `world` is overwritten on each pass of the
    // loop.
    RwMatrix stack[RpHAnimMaxStackDepth];
    int32_t depth = 0;
    RwMatrix parent = above;
    for (int32_t i = 0; i < hierarchy->numNodes; ++i) {
        const RpHAnimNodeInfo& node = hierarchy->pNodeInfo[i];
        RwMatrix local;
        RwMatrix world;
        LocalMatrix(hierarchy->currentAnim, i, &local);
        RwMatrixMultiply(&world, &local, &parent);
        if (node.pFrame)
            WriteFrame(node.pFrame, hierarchy->flags & ~rpHANIMHIERARCHYLOCALSPACEMATRICES, local, world, nullptr);
        // Nesting past the stack or popping it empty keeps to the base matrix.
        if ((node.flags & rpHANIMPUSHPARENTMATRIX) && depth < RpHAnimMaxStackDepth)
            stack[depth++] = parent;
        if (node.flags & rpHANIMPOPPARENTMATRIX)
            parent = depth > 0 ? stack[--depth] : above;
        else
            parent = world;
    }
    return 1;
}

// Counts the nodes of the subtree at `first`. The depth starts at 1 and each pop closes a branch,
// so the subtree ends where it reaches 0. For nodes A (no flags), B (push), C (pop), D (pop),
// starting at B counts B, then C brings the depth to 0: two nodes.
int32_t CountSubNodes(const RpHAnimHierarchy* parent, int32_t first) {
    // A node that pops has no children, so it is a subtree of one, whether or not it also pushes
    // for a sibling.
    if (parent->pNodeInfo[first].flags & rpHANIMPOPPARENTMATRIX)
        return 1;
    int32_t count = 1;
    int32_t depth = 1;
    for (int32_t i = first + 1; i < parent->numNodes && depth > 0; ++i) {
        ++count;
        if (parent->pNodeInfo[i].flags & rpHANIMPUSHPARENTMATRIX)
            ++depth;
        if (parent->pNodeInfo[i].flags & rpHANIMPOPPARENTMATRIX)
            --depth;
    }
    return count;
}

// Replays the parent's flags up to `first` with node indices in place of matrices, which leaves
// the index of that node's parent, or -1 for the base. For A (no flags), B (push), C (pop), D
// (pop) and first = 3, B pushes index 0 and C pops it, so D's parent is node 0.
int32_t RootParentOffset(const RpHAnimHierarchy* parent, int32_t first) {
    int32_t stack[OffsetStackDepth];
    int32_t depth = 0;
    int32_t current = -1;
    for (int32_t i = 0; i < first; ++i) {
        const int32_t flags = parent->pNodeInfo[i].flags;
        if ((flags & rpHANIMPUSHPARENTMATRIX) && depth < OffsetStackDepth)
            stack[depth++] = current;
        if (flags & rpHANIMPOPPARENTMATRIX)
            current = depth > 0 ? stack[--depth] : -1;
        else
            current = i;
    }
    return current;
}

}  // namespace

// Counts the push before the pop, in the order the update handles them, so a node with both flags
// still needs one free slot for a moment.
bool RpHAnimInternal::NestingFits(const RpHAnimNodeInfo* nodes, int32_t count, int32_t depth) {
    int32_t used = 0;
    for (int32_t i = 0; i < count; ++i) {
        if ((nodes[i].flags & rpHANIMPUSHPARENTMATRIX) && ++used > depth)
            return false;
        // The last leaf pops the base matrix, which is on no stack.
        if ((nodes[i].flags & rpHANIMPOPPARENTMATRIX) && used > 0)
            --used;
    }
    return true;
}

// Null lists give the nodes id 0 or flags 0. The result has no parent frame and no node frames;
// those come from RpHAnimFrameSetHierarchy and RpHAnimHierarchyAttach.
RpHAnimHierarchy* RpHAnimHierarchyCreate(int32_t numNodes, const int32_t* nodeFlags, const int32_t* nodeIDs,
                                         int32_t flags, int32_t maxKeySize) {
    if (numNodes < 0 || numNodes > (1 << 16)) {
        Raise(RwErrBadValue, "node count", numNodes);
        return nullptr;
    }
    RpHAnimHierarchy* hierarchy = TakeRecord();
    if (!hierarchy) {
        Raise(RwErrNoMemory, "no record for nodes", numNodes);
        return nullptr;
    }
    // Only sub-hierarchies share another's arrays.
    hierarchy->flags = flags & ~rpHANIMHIERARCHYSUBHIERARCHY;
    hierarchy->numNodes = numNodes;
    hierarchy->parentHierarchy = hierarchy;
    hierarchy->currentAnim = EngineAnimInterpolatorCreate(numNodes, maxKeySize);
    // The spare byte keeps the size above zero for an empty hierarchy.
    hierarchy->pNodeInfo =
        static_cast<RpHAnimNodeInfo*>(RwMalloc(size_t(numNodes) * sizeof(RpHAnimNodeInfo) + 1, HierarchyHint));
    const bool matrices = (flags & rpHANIMHIERARCHYNOMATRICES) || AllocateMatrices(hierarchy);
    // The allocations are tested together so that one path releases whichever succeeded. The
    // record was cleared and has no parent frame yet, so destroying it touches no frame.
    if (!hierarchy->currentAnim || !hierarchy->pNodeInfo || !matrices) {
        RpHAnimHierarchyDestroy(hierarchy);
        Raise(RwErrNoMemory, "no memory for nodes", numNodes);
        return nullptr;
    }
    for (int32_t i = 0; i < numNodes; ++i)
        hierarchy->pNodeInfo[i] = RpHAnimNodeInfo{nodeIDs ? nodeIDs[i] : 0, i, nodeFlags ? nodeFlags[i] : 0, nullptr};
    // The update's stack has a fixed depth and ignores pushes beyond it, after which later pops
    // would restore the wrong parent, so such flags are refused here.
    if (!NestingFits(hierarchy->pNodeInfo, numNodes, RpHAnimMaxStackDepth)) {
        RpHAnimHierarchyDestroy(hierarchy);
        Raise(RwErrBadValue, "node flags nest past the stack in nodes", numNodes);
        return nullptr;
    }
    return hierarchy;
}

// Copies ids, indices and flags but not the frames, so the copy needs a parent frame and an attach
// of its own. A sub-hierarchy as source yields a full hierarchy with its own arrays, because
// creation strips the sub flag.
RpHAnimHierarchy* RpHAnimHierarchyCreateFromHierarchy(RpHAnimHierarchy* source, int32_t flags, int32_t maxKeySize) {
    RpHAnimHierarchy* hierarchy = RpHAnimHierarchyCreate(source->numNodes, nullptr, nullptr, flags, maxKeySize);
    if (!hierarchy)
        return nullptr;
    for (int32_t i = 0; i < source->numNodes; ++i) {
        const RpHAnimNodeInfo& from = source->pNodeInfo[i];
        hierarchy->pNodeInfo[i] = RpHAnimNodeInfo{from.nodeID, from.nodeIndex, from.flags, nullptr};
    }
    return hierarchy;
}

// Only the record and the interpolator are new; nodes and matrices point into the parent's arrays,
// so the parent must outlive the result.
RpHAnimHierarchy* RpHAnimHierarchyCreateSubHierarchy(RpHAnimHierarchy* parent, int32_t firstNode, int32_t flags,
                                                     int32_t keySize) {
    if (firstNode < 0 || firstNode >= parent->numNodes) {
        Raise(RwErrBadValue, "sub-hierarchy at node", firstNode);
        return nullptr;
    }
    RpHAnimHierarchy* sub = TakeRecord();
    if (!sub) {
        Raise(RwErrNoMemory, "no record for a sub-hierarchy at node", firstNode);
        return nullptr;
    }
    sub->flags = flags | rpHANIMHIERARCHYSUBHIERARCHY;
    sub->numNodes = CountSubNodes(parent, firstNode);
    sub->currentAnim = RtAnimInterpolatorCreateSub(parent->currentAnim, firstNode, sub->numNodes, keySize);
    if (!sub->currentAnim) {
        GiveBack(sub);
        return nullptr;
    }
    sub->rootParentOffset = firstNode == 0 ? -1 : RootParentOffset(parent, firstNode);
    // Null unless the parent was attached before this call, since attaching is what fills the
    // node's frame.
    sub->parentFrame = parent->pNodeInfo[firstNode].pFrame;
    sub->pMatrixArray = parent->pMatrixArray ? parent->pMatrixArray + firstNode : nullptr;
    // Without the parent's matrices the sub-hierarchy keeps its world matrices on the stack only.
    if (!sub->pMatrixArray)
        sub->flags |= rpHANIMHIERARCHYNOMATRICES;
    sub->parentHierarchy = parent;
    sub->pNodeInfo = parent->pNodeInfo + firstNode;
    return sub;
}

// The borrowed arrays of a sub-hierarchy are left to its parent, while the interpolator is freed
// in both cases.
RpHAnimHierarchy* RpHAnimHierarchyDestroy(RpHAnimHierarchy* hierarchy) {
    if (!(hierarchy->flags & rpHANIMHIERARCHYSUBHIERARCHY)) {
        RwFree(hierarchy->pMatrixArrayUnaligned);
        RwFree(hierarchy->pNodeInfo);
    }
    RwFree(hierarchy->currentAnim);
    // The frame keeps a link only to the hierarchy it carries, which a
    // sub-hierarchy starting at its parent's first node is not.
    if (hierarchy->parentFrame) {
        RpHAnimFrameExtension* extension = Extension(hierarchy->parentFrame);
        if (extension && extension->hierarchy == hierarchy)
            extension->hierarchy = nullptr;
    }
    GiveBack(hierarchy);
    return nullptr;
}

// Gives each node the frame with the same id at or below parentFrame. If several frames share an
// id, the last one visited wins. Without a parent frame nothing happens. Visited frames are marked
// dirty even when no node matches.
RpHAnimHierarchy* RpHAnimHierarchyAttach(RpHAnimHierarchy* hierarchy) {
    RwFrame* const start = hierarchy->parentFrame;
    // Depth first over the parent frame and everything below it, without recursion.
    for (RwFrame* frame = start; frame;) {
        const int32_t id = RpHAnimFrameGetID(frame);
        for (int32_t i = 0; i < hierarchy->numNodes; ++i)
            if (hierarchy->pNodeInfo[i].nodeID == id)
                hierarchy->pNodeInfo[i].pFrame = frame;
        RwFrameMarkDirty(frame);
        if (frame->child) {
            frame = frame->child;
            continue;
        }
        // Climbs to the nearest frame with an unvisited sibling. Stopping at `start` keeps the
        // walk out of the start frame's own siblings.
        while (frame != start && !frame->next)
            frame = static_cast<RwFrame*>(frame->object.parent);
        frame = frame == start ? nullptr : frame->next;
    }
    return hierarchy;
}

// Clears the node frames but leaves parentFrame alone. On a sub-hierarchy this also clears the
// parent's entries for those nodes, because the array is shared.
RpHAnimHierarchy* RpHAnimHierarchyDetach(RpHAnimHierarchy* hierarchy) {
    for (int32_t i = 0; i < hierarchy->numNodes; ++i)
        hierarchy->pNodeInfo[i].pFrame = nullptr;
    return hierarchy;
}

// Returns the position in pNodeInfo, not the stored nodeIndex; with duplicate ids the first match
// counts.
int32_t RpHAnimIDGetIndex(const RpHAnimHierarchy* hierarchy, int32_t id) {
    for (int32_t i = 0; i < hierarchy->numNodes; ++i)
        if (hierarchy->pNodeInfo[i].nodeID == id)
            return i;
    return -1;
}

// Reads the interpolated keys as they stand and does not advance the animation.
RwBool RpHAnimHierarchyUpdateMatrices(RpHAnimHierarchy* hierarchy) {
    if ((hierarchy->flags & rpHANIMHIERARCHYNOMATRICES) || !hierarchy->pMatrixArray)
        return UpdateWithoutArray(hierarchy);
    const int32_t flags = hierarchy->flags;
    const bool subWithOffset = (flags & rpHANIMHIERARCHYSUBHIERARCHY) && hierarchy->rootParentOffset >= 0;
    const bool localSpace = flags & rpHANIMHIERARCHYLOCALSPACEMATRICES;
    const bool worldNeedsAbove = localSpace && (flags & rpHANIMHIERARCHYUPDATELTMS);
    RwMatrix above;
    // `above` is filled just for the cases that read it: as the base of a world-space hierarchy,
    // or to turn local-space matrices into world matrices for the frames.
    if ((!subWithOffset && !localSpace) || worldNeedsAbove)
        FrameAboveMatrix(FrameForAbove(hierarchy), &above);
    RwMatrix identity;
    const RwMatrix* base = &above;
    if (subWithOffset) {
        // The base is a matrix the parent hierarchy computed, so the parent has to be updated
        // first or this subtree follows an old pose.
        base = &hierarchy->parentHierarchy->pMatrixArray[hierarchy->rootParentOffset];
    } else if (localSpace) {
        RwMatrixSetIdentity(&identity);
        base = &identity;
    }
    if (flags & rpHANIMHIERARCHYUPDATELTMS)
        ListRootForObjects(hierarchy->parentFrame);

    RtAnimInterpolator* interpolator = hierarchy->currentAnim;
    RwMatrix* matrices = hierarchy->pMatrixArray;
    // Pointers suffice here because the base and the matrix array stay in place for the whole
    // walk.
    const RwMatrix* stack[RpHAnimMaxStackDepth];
    int32_t depth = 0;
    const RwMatrix* parent = base;
    for (int32_t i = 0; i < hierarchy->numNodes; ++i) {
        const RpHAnimNodeInfo& node = hierarchy->pNodeInfo[i];
        RwMatrix local;
        LocalMatrix(interpolator, i, &local);
        RwMatrixMultiply(&matrices[i], &local, parent);
        if (node.pFrame)
            WriteFrame(node.pFrame, flags, local, matrices[i], worldNeedsAbove ? &above : nullptr);
        // Nesting past the stack or popping it empty keeps to the base matrix.
        if ((node.flags & rpHANIMPUSHPARENTMATRIX) && depth < RpHAnimMaxStackDepth)
            stack[depth++] = parent;
        // A popping node is a leaf, so the next node hangs below a saved parent; otherwise the
        // next node is this one's child.
        if (node.flags & rpHANIMPOPPARENTMATRIX)
            parent = depth > 0 ? stack[--depth] : base;
        else
            parent = &matrices[i];
    }
    return 1;
}
