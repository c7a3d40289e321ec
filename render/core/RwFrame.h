#pragma once

#include "render/core/RwMatrix.h"
#include "render/core/RwObject.h"
#include "render/core/RwPlugin.h"
#include "render/core/RwTypes.h"

#include <cstdint>

struct RwObjectHasFrame;

// Frames and the frame module (engine plugin 0x403). A frame holds its matrix
// relative to its parent (`modelling`) and in world space (`ltm`), its parent
// (the header's parent), first child, next sibling and the root of its
// hierarchy, and the objects attached to it. Edits only mark: the frame gets
// private flags 0x04 (its world matrix and those below must be recomputed)
// and 0x08 (its objects must be told), its root 0x01 (the hierarchy's world
// matrices are stale) and 0x02 (its objects must be told), and the root goes
// on the engine's dirty-frame list, where a root is exactly while 0x01 or 0x02
// is set. World matrices are recomputed at most once per change, from the
// root down, when one is asked for or when RwFrameSyncDirty runs; bits 0x10
// to 0x80 are never touched. Frames come from the module's free list and run
// the frame plugins' constructors, copy callbacks and destructors. Every
// function needs a started engine and valid frames; walks over hierarchies
// need no recursion, so a deep chain costs no stack.
struct RwFrame {
    RwObject object;
    RwLLLink inDirtyListLink;
    RwMatrix modelling;
    RwMatrix ltm;
    RwLinkList objectList;
    RwFrame* child;
    RwFrame* next;
    RwFrame* root;
};

constexpr uint8_t RwFrameHierarchyStale = 0x01;
constexpr uint8_t RwFrameHierarchyObjects = 0x02;
constexpr uint8_t RwFrameMatrixChanged = 0x04;
constexpr uint8_t RwFrameObjectsChanged = 0x08;
constexpr uint8_t RwFrameRootDirty = RwFrameHierarchyStale | RwFrameHierarchyObjects;

using RwFrameCallBack = RwFrame* (*)(RwFrame* frame, void* data);
using RwObjectCallBack = RwObjectHasFrame* (*)(RwObjectHasFrame* object, void* data);

// A root with identity matrices, not marked dirty; null when the list cannot grow.
RwFrame* RwFrameCreate();
// Detaches the frame from its parent and the dirty list; its children become
// roots of their own subtrees, each marked dirty so its world matrix follows.
RwBool RwFrameDestroy(RwFrame* frame);
// Destroys the frame and everything below it, children before parents. Does
// not detach the frame from a parent: pass a root or detach it first.
RwBool RwFrameDestroyHierarchy(RwFrame* frame);
// Links `child` (detached from any parent first) as the parent's first child
// and marks it dirty; a child that was a listed root leaves the dirty list.
RwFrame* RwFrameAddChild(RwFrame* parent, RwFrame* child);
// As above without the dirty list or the marks.
RwFrame* RwFrameAddChildNoUpdate(RwFrame* parent, RwFrame* child);
// Makes the child a root of its subtree and marks it dirty.
RwFrame* RwFrameRemoveChild(RwFrame* child);
RwFrame* RwFrameGetRoot(const RwFrame* frame);
// Sets the root of the frame's subtree to its parent's root, or to the frame.
RwFrame* RwFrameUpdateRoots(RwFrame* frame);
// The root's private flags & 3.
uint32_t RwFrameGetDirtyFlags(const RwFrame* frame);
void RwFrameMarkDirty(RwFrame* frame);
// The world matrix, brought up to date first; the root stays listed for its objects.
RwMatrix* RwFrameGetWorldMatrix(RwFrame* frame);
// Edits of the local matrix by the matrix operation of the same name; null
// (nothing marked) for a bad combine value.
RwFrame* RwFrameTranslate(RwFrame* frame, const RwV3d* translation, int32_t combine);
RwFrame* RwFrameScale(RwFrame* frame, const RwV3d* scale, int32_t combine);
RwFrame* RwFrameTransform(RwFrame* frame, const RwMatrix* transform, int32_t combine);
RwFrame* RwFrameRotate(RwFrame* frame, const RwV3d* axis, float degrees, int32_t combine);
RwFrame* RwFrameSetIdentity(RwFrame* frame);
RwFrame* RwFrameOrthoNormalize(RwFrame* frame);
// Direct children in sibling order (the next one read before each call); stops at a null answer.
RwFrame* RwFrameForAllChildren(RwFrame* frame, RwFrameCallBack callback, void* data);
RwFrame* RwFrameForAllObjects(RwFrame* frame, RwObjectCallBack callback, void* data);
// Copies the hierarchy under `root` (children in reverse order) and marks the
// copy dirty. While copying, every source frame's root field names its copy,
// so callers can find the copies; they then call RwFrameUpdateRoots(root).
// Null when a frame could not be made; the source's roots are restored then.
RwFrame* RwFrameCloneHierarchy(RwFrame* root);
// Brings every listed hierarchy up to date and tells its objects; empties the list.
RwBool RwFrameSyncDirty();

// A block on every frame: its offset, or -1 (only before the engine opens).
int32_t RwFrameRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                              RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
int32_t RwFrameRegisterPluginStream(uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                                    RwPluginDataChunkWriteCallBack writeCB,
                                    RwPluginDataChunkGetSizeCallBack getSizeCB);
int32_t RwFrameGetPluginOffset(uint32_t pluginID);
// The frame registry, for the stream readers.
const RwPluginRegistry* RwFrameGetRegistry();

// Registers the frame module on the engine; false on failure.
bool RwFramePluginAttach();
