#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct SList;
struct Rt2DBrush;

// Node kinds.
inline constexpr uint32_t Rt2DPathNodeMoveto = 0;
inline constexpr uint32_t Rt2DPathNodeLine = 1;
inline constexpr uint32_t Rt2DPathNodeCurve = 2;  // three in a row: two control points, the end point

// A point of a sub-path with the unit normal of the segment that ends there
// (turned right of the direction of travel; mitred once a segment follows)
// and the distance from the sub-path's first node.
struct Rt2DPathNode {
    uint32_t kind;
    float x;
    float y;
    float normalX;
    float normalY;
    float distance;
};

// The node storage: a growable array while editable, a plain array (null when empty) while compact.
union Rt2DPathNodes {
    SList* list;
    Rt2DPathNode* array;
};

// One sub-path. A path is a chain of them through `next`; its handle, the
// first record, points at the sub-path that receives new nodes through
// `last` (every other record points at itself). Nodes are added only while
// the path is editable; stroking and flattening take either form. Records
// come from a free list; Rt2DPathDestroy frees a whole chain.
struct Rt2DPath {
    Rt2DPathNodes nodes;
    int32_t count;  // the node count while compact, -1 while editable
    uint32_t closed;
    uint32_t flat;  // 1 while the sub-path holds no curve points
    Rt2DPath* next;
    Rt2DPath* last;
};

// An empty, editable path; null when no record or no array can be had.
Rt2DPath* Rt2DPathCreate();
// Frees the chain from `path` on; 0 for null.
RwBool Rt2DPathDestroy(Rt2DPath* path);
// Editable again; null when a growable array cannot be created.
Rt2DPath* Rt2DPathLock(Rt2DPath* path);
// Compact: each sub-path's nodes as one plain array.
Rt2DPath* Rt2DPathUnlock(Rt2DPath* path);

// The editing operations work on the handle's last sub-path. Each answers
// the path, or null with the path unchanged: a compact path, no memory, or
// (for lineto, curveto and close) a sub-path without a node to start from.
// Starts a new sub-path when the last one has nodes.
Rt2DPath* Rt2DPathMoveto(Rt2DPath* path, float x, float y);
Rt2DPath* Rt2DPathLineto(Rt2DPath* path, float x, float y);
// A cubic curve from the last node: two control points, then the end point.
Rt2DPath* Rt2DPathCurveto(Rt2DPath* path, float x1, float y1, float x2, float y2, float x3, float y3);
// Joins the last node back to the first (adding a node when they differ) and mitres both ends.
Rt2DPath* Rt2DPathClose(Rt2DPath* path);
// Drops every sub-path of exactly one node; the new first record, or null when none is left.
Rt2DPath* Rt2DPathPrune(Rt2DPath* path);

// Appends the source sub-path to the destination's last sub-path with every
// curve split into lines at half a pixel's tolerance; null on no memory.
Rt2DPath* Rt2DPathFlatten(Rt2DPath* destination, const Rt2DPath* source);
// The module's scratch path, emptied (its storage kept).
Rt2DPath* Rt2DPathGetScratch();
// Draws every sub-path as a triangle strip of the brush's half width through
// the immediate mode, in batches of at most 254 vertices from the shared
// vertex buffer; allocates nothing once the scratch path has grown. Null for
// a null path or brush, or without a current camera (nothing drawn).
Rt2DPath* Rt2DPathStroke(Rt2DPath* path, const Rt2DBrush* brush);

// The node count and the nodes of one sub-path, in either form.
int32_t Rt2DPathNodeCount(const Rt2DPath* path);
Rt2DPathNode* Rt2DPathNodeArray(const Rt2DPath* path);

// The path module's part of Rt2DOpen and Rt2DClose: the free list and the scratch path.
RwBool Rt2DPathModuleOpen();
void Rt2DPathModuleClose();
