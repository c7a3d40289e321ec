/*
 * Keeps trees of frames whose world matrices are recomputed lazily. An edit changes a local matrix
 * and marks the frame and its root, which waits on the engine instance's dirty list.
 * RwFrameSyncDirty empties that list, recomputing from each root down and telling attached
 * objects; RwFrameGetWorldMatrix can refresh the matrices earlier without telling them. The walks
 * climb back through parent links instead of recursing, so child, next and parent must agree.
 * Frames come from a free list made when the engine opens, sized by the plugin registry.
 */
#include "render/core/RwFrame.h"

#include "render/core/RwCoreModules.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwObjectHasFrame.h"
#include "render/core/RwWorldServices.h"

#include <cstring>

namespace {

constexpr uint32_t FramesPerBlock = 50;
constexpr uint32_t FrameListHint = RwHintLifetimeEngine | 0xe;
constexpr uint32_t FrameHint = RwHintLifetimeObject | 0xe;
constexpr uint8_t FrameMarks = RwFrameMatrixChanged | RwFrameObjectsChanged;

struct FrameGlobals {
    RwFreeList* freeList;
};

int32_t g_frameOffset = -1;
// Starts at the bare frame size and grows with each registered plugin block.
RwPluginRegistry g_frameRegistry = RwPluginRegistryOf(sizeof(RwFrame));

FrameGlobals* FrameState() {
    return static_cast<FrameGlobals*>(RwEnginePluginBlock(g_frameOffset));
}

void* FrameOpen(void* instance, int32_t offset, int32_t) {
    auto* globals = reinterpret_cast<FrameGlobals*>(static_cast<char*>(instance) + offset);
    // The entry size is fixed here, so a plugin block registered later would have no room in the
    // frames.
    globals->freeList = RwFreeListCreate(uint32_t(g_frameRegistry.size), FramesPerBlock, 16, FrameListHint);
    if (!globals->freeList) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "frame free list");
        return nullptr;
    }
    // Uses the instance passed in, which is the one being opened, rather than the global pointer.
    RwLinkListInitialize(&static_cast<RwEngineInstance*>(instance)->dirtyFrameList);
    return instance;
}

void* FrameClose(void* instance, int32_t offset, int32_t) {
    auto* globals = reinterpret_cast<FrameGlobals*>(static_cast<char*>(instance) + offset);
    if (globals->freeList)
        RwFreeListDestroy(globals->freeList);
    globals->freeList = nullptr;
    return instance;
}

RwFrame* Parent(const RwFrame* frame) {
    return static_cast<RwFrame*>(frame->object.parent);
}

RwLinkList* DirtyList() {
    return &g_rwEngineInstance->dirtyFrameList;
}

// A frame with identity matrices and no links, not marked; null when the list cannot grow.
RwFrame* TakeFrame() {
    auto* frame = static_cast<RwFrame*>(g_rwEngineInstance->freeListAlloc(FrameState()->freeList, FrameHint));
    if (!frame) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "frame");
        return nullptr;
    }
    // Entries may be reused memory, so the frame's own fields are all set here; plugin blocks are
    // left to the constructors, which the callers run.
    frame->object = RwObject{0, 0, 0, 0, nullptr};
    frame->inDirtyListLink = RwLLLink{nullptr, nullptr};
    RwMatrixSetIdentity(&frame->modelling);
    RwMatrixSetIdentity(&frame->ltm);
    RwLinkListInitialize(&frame->objectList);
    frame->child = nullptr;
    frame->next = nullptr;
    frame->root = frame;
    return frame;
}

void GiveBack(RwFrame* frame) {
    g_rwEngineInstance->freeListFree(FrameState()->freeList, frame);
}

void LeaveDirtyList(RwFrame* frame) {
    // The flag bits tell whether the link is in a list. A frame that was never listed has null
    // neighbours, so it must not be unlinked.
    if (frame->object.privateFlags & RwFrameRootDirty) {
        RwLLLinkRemove(&frame->inDirtyListLink);
        frame->object.privateFlags &= uint8_t(~RwFrameRootDirty);
    }
}

// Pre-order walk of the frames below `top`, children in sibling order.
// `visit` runs on entering a frame, `finish` once everything below it is done,
// so a mark set on a frame in `visit` is still there for its children.
template <typename Visit, typename Finish>
void WalkBelow(RwFrame* top, Visit visit, Finish finish) {
    // For a top with children A and B, where A has a child A1, the order is: visit A, visit A1,
    // finish A1, finish A, visit B, finish B. The top itself gets neither call, so callers handle
    // it themselves.
    RwFrame* frame = top->child;
    while (frame) {
        visit(frame);
        if (frame->child) {
            frame = frame->child;
            continue;
        }
        // Climbs until a finished frame has a sibling to enter. Reaching the top ends the walk
        // before the top's own siblings are looked at.
        for (;;) {
            finish(frame);
            if (frame->next) {
                frame = frame->next;
                break;
            }
            frame = Parent(frame);
            if (frame == top) {
                frame = nullptr;
                break;
            }
        }
    }
}

// The first frame of a post-order walk of `top`'s subtree.
RwFrame* FirstPostOrder(RwFrame* top) {
    while (top->child)
        top = top->child;
    return top;
}

// The frame after `frame` in a post-order walk (children before parents,
// siblings in order), or null after `top`.
RwFrame* NextPostOrder(RwFrame* frame, const RwFrame* top) {
    // Tested first, so a top that has siblings or a parent does not lead the walk out of its
    // subtree.
    if (frame == top)
        return nullptr;
    // With children A and B and A's child A1, the order is A1, A, B, top. The answer is never a
    // frame already passed, so a caller may free the current frame once it has read the next.
    return frame->next ? FirstPostOrder(frame->next) : Parent(frame);
}

void SetSubtreeRoot(RwFrame* top, RwFrame* root) {
    top->root = root;
    WalkBelow(top, [root](RwFrame* frame) { frame->root = root; }, [](RwFrame*) {});
}

void TellObjects(RwFrame* frame) {
    RwLLLink* const head = &frame->objectList.link;
    for (RwLLLink* link = head->next; link != head;) {
        // Read before the callback, so an object may unlink itself from the frame in its sync.
        RwLLLink* const next = link->next;
        RwObjectHasFrame* object = RW_LINK_OWNER(link, RwObjectHasFrame, lFrame);
        if (object->sync)
            object->sync(object);
        link = next;
    }
}

// World = local x parent's world where the frame or an ancestor changed.
void UpdateBelow(RwFrame* root, bool tell) {
    WalkBelow(
        root,
        [tell](RwFrame* frame) {
            // A parent keeps its mark until its whole subtree is done, so a change reaches all
            // descendants. If only A is marked, A and its child A1 are recomputed, while A's
            // unmarked sibling B keeps its matrix.
            if ((frame->object.privateFlags | Parent(frame)->object.privateFlags) & RwFrameMatrixChanged) {
                RwMatrixMultiply(&frame->ltm, &frame->modelling, &Parent(frame)->ltm);
                frame->object.privateFlags |= RwFrameMatrixChanged;
            }
            // Runs once this frame's matrix is current. Objects are told even on frames whose
            // matrix did not change.
            if (tell)
                TellObjects(frame);
        },
        [tell](RwFrame* frame) {
            // Without telling, the 0x08 mark stays for the next synchronisation.
            frame->object.privateFlags &= uint8_t(~(tell ? FrameMarks : RwFrameMatrixChanged));
        });
}

void UpdateHierarchy(RwFrame* root, bool tell) {
    // A root has no parent, so its local matrix is its world matrix. Its marks stay set here
    // because its children test them in UpdateBelow; the caller clears them afterwards.
    if (root->object.privateFlags & RwFrameMatrixChanged)
        root->ltm = root->modelling;
    if (tell)
        TellObjects(root);
    UpdateBelow(root, tell);
}

// For a hierarchy whose matrices were already refreshed by RwFrameGetWorldMatrix: only the objects
// still have to hear of it.
void TellHierarchy(RwFrame* root) {
    TellObjects(root);
    WalkBelow(root, TellObjects,
              [](RwFrame* frame) { frame->object.privateFlags &= uint8_t(~RwFrameObjectsChanged); });
}

// Runs the plugin constructors and copy callbacks on every copy, children
// before parents, each copy found through its source's root field.
void InitCopies(RwFrame* sourceRoot) {
    // The walk follows child, next and parent only, so it works while the root fields of the
    // sources name their copies.
    for (RwFrame* source = FirstPostOrder(sourceRoot); source; source = NextPostOrder(source, sourceRoot)) {
        RwFrame* copy = source->root;
        if (RwPluginRegistryInitObject(&g_frameRegistry, copy))
            RwPluginRegistryCopyObject(&g_frameRegistry, copy, source);
    }
}

// Gives back copies whose plugins never ran.
void FreeBareCopies(RwFrame* copyRoot) {
    for (RwFrame* frame = FirstPostOrder(copyRoot); frame;) {
        // Must be read before the frame is given back, since it comes from the frame's own links.
        RwFrame* next = NextPostOrder(frame, copyRoot);
        GiveBack(frame);
        frame = next;
    }
}

RwFrame* CopyFrame(const RwFrame* source) {
    RwFrame* copy = TakeFrame();
    if (!copy)
        return nullptr;
    copy->object.type = source->object.type;
    copy->object.subType = source->object.subType;
    copy->object.flags = source->object.flags;
    // The copy is on no dirty list, so it must not carry the bits that say it is. Its world matrix
    // stays identity until the copied hierarchy is updated, and objects attached to the source are
    // not copied.
    copy->object.privateFlags = source->object.privateFlags & uint8_t(~RwFrameRootDirty);
    copy->modelling = source->modelling;
    return copy;
}

}  // namespace

RwFrame* RwFrameCreate() {
    RwFrame* frame = TakeFrame();
    if (frame)
        RwPluginRegistryInitObject(&g_frameRegistry, frame);
    return frame;
}

RwBool RwFrameDestroy(RwFrame* frame) {
    // Destructors run first, while the frame still has its parent, children and plugin data.
    RwPluginRegistryDeinitObject(&g_frameRegistry, frame);
    if (Parent(frame))
        RwFrameRemoveChild(frame);
    // Needed even for a former child, because RwFrameRemoveChild has just listed it as a root. A
    // freed frame left on the list would be walked by the next synchronisation.
    LeaveDirtyList(frame);
    for (RwFrame* child = frame->child; child;) {
        RwFrame* const next = child->next;
        child->object.parent = nullptr;
        child->next = nullptr;
        // The root must change before the marking, which lists whatever root the child names;
        // otherwise the frame about to be freed would go back on the list.
        SetSubtreeRoot(child, child);
        RwFrameMarkDirty(child);
        child = next;
    }
    GiveBack(frame);
    return 1;
}

RwBool RwFrameDestroyHierarchy(RwFrame* top) {
    for (RwFrame* frame = FirstPostOrder(top); frame;) {
        RwFrame* const next = NextPostOrder(frame, top);
        RwPluginRegistryDeinitObject(&g_frameRegistry, frame);
        // Has an effect only on a listed root; frames below it do not carry the list bits.
        LeaveDirtyList(frame);
        GiveBack(frame);
        frame = next;
    }
    return 1;
}

RwFrame* RwFrameAddChildNoUpdate(RwFrame* parent, RwFrame* child) {
    if (Parent(child))
        RwFrameRemoveChild(child);
    // The newest child goes first: adding A and then B gives the order B, A.
    child->next = parent->child;
    parent->child = child;
    child->object.parent = parent;
    SetSubtreeRoot(child, parent->root);
    return parent;
}

RwFrame* RwFrameAddChild(RwFrame* parent, RwFrame* child) {
    RwFrameAddChildNoUpdate(parent, child);
    // The child may have been a listed root, or become one when detached from its old parent. Only
    // roots belong on the list, so it leaves before the marking lists its new root.
    LeaveDirtyList(child);
    RwFrameMarkDirty(child);
    return parent;
}

RwFrame* RwFrameRemoveChild(RwFrame* child) {
    RwFrame* const parent = Parent(child);
    if (parent) {
        if (parent->child == child) {
            parent->child = child->next;
        } else {
            RwFrame* sibling = parent->child;
            // Siblings are singly linked, so the one before the child has to be searched for from
            // the first.
            while (sibling && sibling->next != child)
                sibling = sibling->next;
            if (sibling)
                sibling->next = child->next;
        }
    }
    child->object.parent = nullptr;
    child->next = nullptr;
    // With the child as its own root, the marking lists the child; the hierarchy it left is not
    // marked.
    SetSubtreeRoot(child, child);
    RwFrameMarkDirty(child);
    return child;
}

RwFrame* RwFrameGetRoot(const RwFrame* frame) {
    return frame->root;
}

RwFrame* RwFrameUpdateRoots(RwFrame* frame) {
    // Relies on the parent's root field being right, so after cloning this must be called on the
    // cloned top and not on a frame below it.
    SetSubtreeRoot(frame, Parent(frame) ? Parent(frame)->root : frame);
    return frame;
}

uint32_t RwFrameGetDirtyFlags(const RwFrame* frame) {
    return frame->root->object.privateFlags & RwFrameRootDirty;
}

void RwFrameMarkDirty(RwFrame* frame) {
    RwFrame* const root = frame->root;
    // A link added twice would break the list. A root at 0x02, refreshed but not yet synchronised,
    // is still listed and only gets 0x01 back.
    if (!(root->object.privateFlags & RwFrameRootDirty))
        RwLinkListAddLLLink(DirtyList(), &root->inDirtyListLink);
    root->object.privateFlags |= RwFrameRootDirty;
    frame->object.privateFlags |= FrameMarks;
}

RwMatrix* RwFrameGetWorldMatrix(RwFrame* frame) {
    RwFrame* const root = frame->root;
    // The bit covers the whole hierarchy, so asking for one frame refreshes all stale frames under
    // its root, and further calls cost nothing until the next edit.
    if (root->object.privateFlags & RwFrameHierarchyStale) {
        UpdateHierarchy(root, false);
        // Still listed with 0x02: the objects are told at the next synchronisation.
        root->object.privateFlags &= uint8_t(~(RwFrameHierarchyStale | RwFrameMatrixChanged));
    }
    return &frame->ltm;
}

RwFrame* RwFrameTranslate(RwFrame* frame, const RwV3d* translation, int32_t combine) {
    if (!RwMatrixTranslate(&frame->modelling, translation, combine))
        return nullptr;
    RwFrameMarkDirty(frame);
    return frame;
}

RwFrame* RwFrameScale(RwFrame* frame, const RwV3d* scale, int32_t combine) {
    if (!RwMatrixScale(&frame->modelling, scale, combine))
        return nullptr;
    RwFrameMarkDirty(frame);
    return frame;
}

RwFrame* RwFrameTransform(RwFrame* frame, const RwMatrix* transform, int32_t combine) {
    if (!RwMatrixTransform(&frame->modelling, transform, combine))
        return nullptr;
    RwFrameMarkDirty(frame);
    return frame;
}

RwFrame* RwFrameRotate(RwFrame* frame, const RwV3d* axis, float degrees, int32_t combine) {
    if (!RwMatrixRotate(&frame->modelling, axis, degrees, combine))
        return nullptr;
    RwFrameMarkDirty(frame);
    return frame;
}

RwFrame* RwFrameSetIdentity(RwFrame* frame) {
    RwMatrixSetIdentity(&frame->modelling);
    RwFrameMarkDirty(frame);
    return frame;
}

RwFrame* RwFrameOrthoNormalize(RwFrame* frame) {
    // Source and destination are the same matrix, so the frame is normalised in place.
    RwMatrixOrthoNormalize(&frame->modelling, &frame->modelling);
    RwFrameMarkDirty(frame);
    return frame;
}

RwFrame* RwFrameForAllChildren(RwFrame* frame, RwFrameCallBack callback, void* data) {
    for (RwFrame* child = frame->child; child;) {
        RwFrame* const next = child->next;
        if (!callback(child, data))
            break;
        child = next;
    }
    return frame;
}

RwFrame* RwFrameForAllObjects(RwFrame* frame, RwObjectCallBack callback, void* data) {
    RwLLLink* const head = &frame->objectList.link;
    for (RwLLLink* link = head->next; link != head;) {
        RwLLLink* const next = link->next;
        if (!callback(RW_LINK_OWNER(link, RwObjectHasFrame, lFrame), data))
            break;
        link = next;
    }
    return frame;
}

RwFrame* RwFrameCloneHierarchy(RwFrame* root) {
    RwFrame* copyRoot = nullptr;
    // Pre-order, so a source's parent already names its copy in its root field.
    for (RwFrame* source = root; source;) {
        RwFrame* copy = CopyFrame(source);
        if (!copy) {
            if (copyRoot)
                FreeBareCopies(copyRoot);
            // Sources visited so far name copies that are now freed, so their roots must be reset
            // before anything follows them.
            RwFrameUpdateRoots(root);
            return nullptr;
        }
        if (source == root) {
            copyRoot = copy;
        } else {
            RwFrame* const parentCopy = Parent(source)->root;
            copy->object.parent = parentCopy;
            // Putting each copy first reverses the siblings: A, B in the source becomes B, A in
            // the copy.
            copy->next = parentCopy->child;
            parentCopy->child = copy;
            copy->root = copyRoot;
        }
        // Set before descending, as the children look up their parent's copy here.
        source->root = copy;
        if (source->child) {
            source = source->child;
            continue;
        }
        // Climbs from a finished branch to the nearest frame with a sibling; arriving at the root
        // means that everything is copied.
        while (source != root && !source->next)
            source = Parent(source);
        source = source == root ? nullptr : source->next;
    }
    // Waits until all copies are linked, so a failed allocation never has to undo plugin
    // constructors.
    InitCopies(root);
    RwFrameMarkDirty(copyRoot);
    return copyRoot;
}

RwBool RwFrameSyncDirty() {
    // Roots leave the list before their objects are told, so a root that a
    // sync callback marks again waits on the list for the next synchronisation.
    RwLinkList pending;
    RwLinkListInitialize(&pending);
    RwLinkList* const dirty = DirtyList();
    // An empty list's head points at itself, so taking over its links would tie the local list to
    // the engine's.
    if (!RwLinkListEmpty(dirty)) {
        pending.link.next = dirty->link.next;
        pending.link.prev = dirty->link.prev;
        // The first and last entries still point at the engine's head and must point at the local
        // one before the engine's list is reset.
        pending.link.next->prev = &pending.link;
        pending.link.prev->next = &pending.link;
        RwLinkListInitialize(dirty);
    }
    while (!RwLinkListEmpty(&pending)) {
        RwLLLink* const link = pending.link.next;
        RwLLLinkRemove(link);
        RwFrame* const root = RW_LINK_OWNER(link, RwFrame, inDirtyListLink);
        // Read before the bits are cleared, because the choice below depends on them: 0x03 means
        // recompute and tell, 0x02 alone means the matrices are current and only telling is left.
        const uint8_t flags = root->object.privateFlags;
        root->object.privateFlags &= uint8_t(~RwFrameRootDirty);
        if (flags & RwFrameHierarchyStale)
            UpdateHierarchy(root, true);
        else
            TellHierarchy(root);
        // The walks skip the root, so its own marks are cleared here.
        root->object.privateFlags &= uint8_t(~FrameMarks);
    }
    return 1;
}

int32_t RwFrameRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                              RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB) {
    return RwPluginRegistryAddPlugin(&g_frameRegistry, size, pluginID, constructCB, destructCB, copyCB);
}

int32_t RwFrameRegisterPluginStream(uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                                    RwPluginDataChunkWriteCallBack writeCB,
                                    RwPluginDataChunkGetSizeCallBack getSizeCB) {
    return RwPluginRegistrySetStreamCallbacks(&g_frameRegistry, pluginID, readCB, writeCB, getSizeCB);
}

int32_t RwFrameGetPluginOffset(uint32_t pluginID) {
    return RwPluginRegistryGetPluginOffset(&g_frameRegistry, pluginID);
}

const RwPluginRegistry* RwFrameGetRegistry() {
    return &g_frameRegistry;
}

bool RwFramePluginAttach() {
    // The offset stays negative if registration fails, and must be valid before FrameState is
    // used.
    g_frameOffset = RwEngineRegisterPlugin(sizeof(FrameGlobals), RwPluginIdFrames, FrameOpen, FrameClose);
    return g_frameOffset >= 0;
}
