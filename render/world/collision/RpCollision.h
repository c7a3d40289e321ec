#pragma once

#include "render/core/RwBBox.h"
#include "render/core/RwTypes.h"

#include <cstdint>

struct RpGeometry;
struct RpWorldSector;
struct RwStream;

// The collision plug-in (id 0x11D): an optional tree over the triangles of a
// geometry or world sector, read with the model and used by the collision
// queries to visit only the triangles a line or sphere may touch.
//
// A tree is a list of splits; a node reference names either a split (count
// 0xFF, index = the split's index) or a leaf (count triangles at map positions
// index to index + count - 1). The root is split 0, or with no splits one leaf
// of all triangles. The triangle map turns a map position into the triangle's
// index; without a map the position is the index. A subtree's leaves, left
// before right, cover one contiguous range of map positions.
//
// Trees come from files and are checked when read: split axes and indices in
// range and every split reached once, leaf ranges inside the triangle count, map entries
// below the object's triangle count, at most 32 splits from the root to any
// leaf, and a root leaf of at most 255 triangles. A tree failing a check is
// dropped with {0x11D, 1} raised (and logged); the object loads without it.

constexpr uint32_t RpPluginIdCollision = 0x11D;
// Raised when a tree read from a stream is dropped.
constexpr uint32_t RpCollisionErrBadTree = 1;
constexpr uint32_t rpCOLLISIONDATAHASMAP = 0x1;
// Splits from the root to the deepest leaf that the query stacks can hold.
constexpr int32_t RpCollisionMaxDepth = 32;
constexpr uint8_t RpCollisionNodeIsSplit = 0xFF;

struct RpCollisionNodeRef {
    uint8_t axisByte;  // in a split's left reference: the split's axis times 4 (AND 0x0C)
    uint8_t count;     // 0xFF: a split
    uint16_t index;    // the split's index, or the leaf's first map position
};

// 16 bytes, the same in memory and in the stream.
struct RpCollisionSplit {
    RpCollisionNodeRef leftNode;
    float leftValue;  // the largest coordinate along the axis of the left child's triangles
    RpCollisionNodeRef rightNode;
    float rightValue;  // the smallest coordinate along the axis of the right child's triangles
};
static_assert(sizeof(RpCollisionSplit) == 16);

// One block: this header, the splits (16-byte aligned) and the map.
struct RpCollisionData {
    uint32_t flags;
    RwBBox boundingBox;  // maximum corner first
    uint16_t numTriangles;
    uint16_t numSplits;
    RpCollisionSplit* splits;  // null without splits
    uint16_t* triangleMap;     // null without rpCOLLISIONDATAHASMAP
};

// Registers the engine, atomic, world-sector and geometry extensions and the
// stream callbacks; false at the first registration that failed.
RwBool RpCollisionPluginAttach();

// One block with the splits and map left for the caller to fill; null with
// {0x11D, 0x80000013} when memory ran out. Freed with RpCollisionDataDestroy.
RpCollisionData* RpCollisionDataCreate(uint16_t numTriangles, uint16_t numSplits, const RwBBox* box, uint32_t flags);
void RpCollisionDataDestroy(RpCollisionData* data);

// The root node reference of the data.
RpCollisionNodeRef RpCollisionDataRoot(const RpCollisionData* data);
// The split's axis as 0 (x), 1 (y) or 2 (z).
inline int32_t RpCollisionSplitAxis(const RpCollisionSplit& split) {
    return (split.leftNode.axisByte & 0x0C) >> 2;
}
// Whether the tree passes the checks above for an object of `objectTriangles`
// triangles; `reason` (may be null) names the first failed check.
bool RpCollisionDataValidate(const RpCollisionData* data, int32_t objectTriangles, const char** reason);

// The object's data; null without data or before the plug-in is attached.
RpCollisionData* RpCollisionGeometryGetData(const RpGeometry* geometry);
RpCollisionData* RpCollisionWorldSectorGetData(const RpWorldSector* sector);
// Gives the object `data` (may be null), freeing what it had. False before the
// plug-in is attached (`data` then stays the caller's).
bool RpCollisionGeometrySetData(RpGeometry* geometry, RpCollisionData* data);
bool RpCollisionWorldSectorSetData(RpWorldSector* sector, RpCollisionData* data);

// Starts minus stops of the engine extension.
int32_t RpCollisionStartCount();
