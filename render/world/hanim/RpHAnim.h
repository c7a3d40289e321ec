#pragma once

#include "render/core/RwMatrix.h"
#include "render/core/RwTypes.h"
#include "render/world/anim/RtAnim.h"

#include <cstdint>

struct RwFrame;

// Animation hierarchies (plug-in 0x11E): a tree of frames, the bones of a
// model, animated by one keyframe interpolator. Nodes are listed depth first,
// each with an id, the index it was made with and two bits of the tree's
// shape; a node is bound to the frame carrying its id. Every frame carries the
// 8-byte extension below, saved in model files when the frame has an id or a
// hierarchy. A hierarchy lives as long as the frame that carries it, or until
// RpHAnimHierarchyDestroy; a sub-hierarchy shares its parent's nodes and
// matrices and must not outlive it. Nothing here allocates during an update.

// Node flags: after node i, the next node's parent is node i (0), the parent
// popped from the stack (pop: a leaf ending a branch), node i with the
// current parent pushed (push: children and a later sibling), or the current
// parent (push and pop: a leaf with a later sibling).
constexpr int32_t rpHANIMPOPPARENTMATRIX = 0x01;
constexpr int32_t rpHANIMPUSHPARENTMATRIX = 0x02;

// Hierarchy flags.
constexpr int32_t rpHANIMHIERARCHYSUBHIERARCHY = 0x0001;
constexpr int32_t rpHANIMHIERARCHYNOMATRICES = 0x0002;
constexpr int32_t rpHANIMHIERARCHYUPDATEMODELLINGMATRICES = 0x1000;
constexpr int32_t rpHANIMHIERARCHYUPDATELTMS = 0x2000;
constexpr int32_t rpHANIMHIERARCHYLOCALSPACEMATRICES = 0x4000;

constexpr uint32_t RpHAnimPluginId = 0x11E;
constexpr int32_t RpHAnimStreamFormat = 0x100;
// Pushes the update keeps at once; a read hierarchy nesting deeper is refused.
constexpr int32_t RpHAnimMaxStackDepth = 31;

struct RpHAnimNodeInfo {
    int32_t nodeID;
    int32_t nodeIndex;
    int32_t flags;
    RwFrame* pFrame;  // null until attached
};

struct RpHAnimHierarchy {
    int32_t flags;
    int32_t numNodes;
    RwMatrix* pMatrixArray;       // N matrices aligned to 16; null with no-matrices
    void* pMatrixArrayUnaligned;  // the block; null for sub-hierarchies and no-matrices
    RpHAnimNodeInfo* pNodeInfo;
    RwFrame* parentFrame;
    RpHAnimHierarchy* parentHierarchy;  // itself unless a sub-hierarchy
    int32_t rootParentOffset;           // sub-hierarchies: the parent's node above the first; -1 at 0
    RtAnimInterpolator* currentAnim;
};

// The extension on every frame.
struct RpHAnimFrameExtension {
    int32_t id;  // -1 for none
    RpHAnimHierarchy* hierarchy;
};

// Registers the engine part (free list, scheme 1 at start) and the frame
// extension with its streams; true when every registration succeeded.
RwBool RpHAnimPluginAttach();

// `nodeFlags` and `nodeIDs` may be null (the fields are then 0). Null when
// memory ran out or the flags nest deeper than the update's stack.
RpHAnimHierarchy* RpHAnimHierarchyCreate(int32_t numNodes, const int32_t* nodeFlags, const int32_t* nodeIDs,
                                         int32_t flags, int32_t maxKeySize);
RpHAnimHierarchy* RpHAnimHierarchyCreateFromHierarchy(RpHAnimHierarchy* source, int32_t flags, int32_t maxKeySize);
// The run of `parent` starting at node `firstNode`; keySize -1 takes the parent's.
RpHAnimHierarchy* RpHAnimHierarchyCreateSubHierarchy(RpHAnimHierarchy* parent, int32_t firstNode, int32_t flags,
                                                     int32_t keySize);
// Always null.
RpHAnimHierarchy* RpHAnimHierarchyDestroy(RpHAnimHierarchy* hierarchy);
// Binds every node to the frame with its id below the parent frame, marking those frames dirty.
RpHAnimHierarchy* RpHAnimHierarchyAttach(RpHAnimHierarchy* hierarchy);
RpHAnimHierarchy* RpHAnimHierarchyDetach(RpHAnimHierarchy* hierarchy);
// Node keys to matrices, chained down the tree and written to the frames as the flags say.
RwBool RpHAnimHierarchyUpdateMatrices(RpHAnimHierarchy* hierarchy);
// The first node with the id, or -1.
int32_t RpHAnimIDGetIndex(const RpHAnimHierarchy* hierarchy, int32_t id);

RpHAnimHierarchy* RpHAnimFrameGetHierarchy(RwFrame* frame);
RwFrame* RpHAnimFrameSetHierarchy(RwFrame* frame, RpHAnimHierarchy* hierarchy);
int32_t RpHAnimFrameGetID(RwFrame* frame);
RwFrame* RpHAnimFrameSetID(RwFrame* frame, int32_t id);

