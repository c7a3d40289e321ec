/*
 * Hangs an optional collision tree on geometries and world sectors, and allocates, checks and
 * frees those trees. Attaching the plug-in registers a pointer-sized slot in each kind of object
 * and keeps its byte offset; the getters and setters reach the tree through that offset, which is
 * -1 until then. An object owns the tree in its slot, and FreeData releases it. A tree is one
 * block made by RpCollisionDataCreate, which the caller fills and can pass through
 * RpCollisionDataValidate before handing it over.
 */
#include "render/world/collision/RpCollision.h"

#include "render/core/RpGeometry.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwMemory.h"
#include "render/core/d3d9/RwD3D9WorldDriver.h"
#include "render/world/collision/RpCollisionStream.h"
#include "render/world/objects/RpAtomicPlugins.h"
#include "render/world/sectors/RpWorld.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t DataHint = 0x30000 | RpPluginIdCollision;

// Byte offset of the tree pointer inside a geometry; while it is -1 the getter returns null and
// the setter refuses.
int32_t g_geometryOffset = -1;
int32_t g_sectorOffset = -1;
// Raised by CollisionEngineStart and lowered by CollisionEngineStop, so balanced calls bring it
// back to 0.
int32_t g_starts = 0;

// Extension offsets need not be pointer-aligned.
RpCollisionData* CollisionDataOf(const void* object, int32_t offset) {
    RpCollisionData* data;
    std::memcpy(&data, static_cast<const uint8_t*>(object) + offset, sizeof data);
    return data;
}

void SetDataOf(void* object, int32_t offset, RpCollisionData* data) {
    std::memcpy(static_cast<uint8_t*>(object) + offset, &data, sizeof data);
}

size_t AlignUp(size_t value, size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

void* CollisionEngineStart(void* instance, int32_t offset, int32_t) {
    ++g_starts;
    // The width must match the 4 bytes requested in RpCollisionPluginAttach.
    std::memset(static_cast<uint8_t*>(instance) + offset, 0, 4);
    return instance;
}

void* CollisionEngineStop(void* instance, int32_t, int32_t) {
    --g_starts;
    return instance;
}

void* ClearWord(void* object, int32_t offset, int32_t) {
    std::memset(static_cast<uint8_t*>(object) + offset, 0, 4);
    return object;
}

void* NoData(void* object, int32_t offset, int32_t) {
    SetDataOf(object, offset, nullptr);
    return object;
}

// Clearing the slot after the free makes a second call harmless, since RpCollisionDataDestroy
// skips null. The setters use it too, to drop the old tree.
void* FreeData(void* object, int32_t offset, int32_t) {
    RpCollisionDataDestroy(CollisionDataOf(object, offset));
    SetDataOf(object, offset, nullptr);
    return object;
}

// Walks the tree from the root, checking each node once. Splits are visited
// through an explicit stack bounded by the depth limit.
class TreeCheck {
public:
    TreeCheck(const RpCollisionData& data, int32_t objectTriangles)
        : m_data(data), m_objectTriangles(objectTriangles), m_reached(data.numSplits, 0) {}

    const char* Run() {
        if (const char* map = CheckMap())
            return map;
        const RpCollisionNodeRef root = RpCollisionDataRoot(&m_data);
        if (m_data.numSplits == 0)
            return m_data.numTriangles > 0xFF ? "more than 255 triangles in a root leaf" : CheckLeaf(root);
        struct Pending {
            uint16_t split;
            int32_t depth;
        };
        // Each pop pushes at most two splits one level deeper, so one sibling per level can be
        // left waiting. With depth capped at 32, no more than 32 entries wait at once.
        Pending stack[RpCollisionMaxDepth + 1];
        int32_t count = 0;
        stack[count++] = {0, 1};
        // Marked up front so that a child pointing back to split 0 counts as a second visit; this
        // is what ends the walk on a cycle.
        m_reached[0] = 1;
        while (count > 0) {
            const Pending pending = stack[--count];
            const RpCollisionSplit& split = m_data.splits[pending.split];
            // Bits 2 and 3 hold the axis: 8 means z, while 12 would mean axis 3, and the queries
            // index three-element arrays with it.
            if ((split.leftNode.axisByte & 0x0C) == 0x0C)
                return "split axis out of range";
            for (const RpCollisionNodeRef& child : {split.leftNode, split.rightNode}) {
                if (child.count != RpCollisionNodeIsSplit) {
                    if (const char* leaf = CheckLeaf(child))
                        return leaf;
                    continue;
                }
                // Has to come before the m_reached lookup, which holds one entry per split.
                if (child.index >= m_data.numSplits)
                    return "split index out of range";
                if (m_reached[child.index]++)
                    return "split reached twice";
                // The root has depth 1, so a split at depth 32 may have only leaves below it. The
                // query stacks are sized on this limit.
                if (pending.depth >= RpCollisionMaxDepth)
                    return "tree deeper than 32 splits";
                stack[count++] = {child.index, pending.depth + 1};
            }
        }
        for (uint8_t reached : m_reached)
            if (!reached)
                return "split never reached";
        return nullptr;
    }

private:
    // A map may list fewer triangles than the object has or repeat one; only the entries are
    // bounded. Without a map, positions serve as triangle indices, so the count itself must fit
    // the object.
    const char* CheckMap() const {
        if (!(m_data.flags & rpCOLLISIONDATAHASMAP)) {
            return m_data.numTriangles > m_objectTriangles ? "more triangles than the object has" : nullptr;
        }
        for (uint16_t i = 0; i < m_data.numTriangles; ++i)
            if (m_data.triangleMap[i] >= m_objectTriangles)
                return "map entry beyond the object's triangles";
        return nullptr;
    }

    // Summed in 32 bits so it can't wrap: index 65,535 with count 10 gives 65,545 and fails. With
    // 10 triangles, index 6 and count 4 just fits.
    const char* CheckLeaf(const RpCollisionNodeRef& leaf) const {
        return uint32_t(leaf.index) + leaf.count > m_data.numTriangles ? "leaf beyond the triangle count" : nullptr;
    }

    const RpCollisionData& m_data;
    int32_t m_objectTriangles;
    std::vector<uint8_t> m_reached;
};

}  // namespace

RwBool RpCollisionPluginAttach() {
    g_geometryOffset = -1;
    g_sectorOffset = -1;
    if (RwEngineRegisterPlugin(4, RpPluginIdCollision, CollisionEngineStart, CollisionEngineStop) < 0)
        return 0;
    if (RpAtomicRegisterPlugin(4, RpPluginIdCollision, ClearWord, nullptr, nullptr) < 0)
        return 0;
    // World sectors exist only once the world plug-in has installed their registry.
    if (RpWorldObjects().worldSectorRegistry) {
        // When the registry is absent this step is skipped and attaching still succeeds, but
        // g_sectorOffset stays -1 and sectors can hold no trees. The world plug-in has to come
        // first for them to work.
        g_sectorOffset = RpWorldSectorRegisterPlugin(sizeof(RpCollisionData*), RpPluginIdCollision, NoData,
                                                     FreeData, nullptr);
        if (g_sectorOffset < 0 ||
            RpWorldSectorRegisterPluginStream(RpPluginIdCollision, RpCollisionWorldSectorStreamRead,
                                              RpCollisionStreamWrite, RpCollisionStreamGetSize) < 0)
            return 0;
    }
    g_geometryOffset =
        RpGeometryRegisterPlugin(sizeof(RpCollisionData*), RpPluginIdCollision, NoData, FreeData, nullptr);
    if (g_geometryOffset < 0 || RpGeometryRegisterPluginStream(RpPluginIdCollision, RpCollisionGeometryStreamRead,
                                                               RpCollisionStreamWrite, RpCollisionStreamGetSize) < 0)
        return 0;
    return 1;
}

RpCollisionData* RpCollisionDataCreate(uint16_t numTriangles, uint16_t numSplits, const RwBBox* box, uint32_t flags) {
    // Order in the block is header, splits, map. For 3 splits and 10 mapped triangles, 48 bytes of
    // splits and 20 of map follow the padded header.
    const size_t splitsAt = AlignUp(sizeof(RpCollisionData), 16);
    const size_t mapAt = splitsAt + size_t(numSplits) * sizeof(RpCollisionSplit);
    const size_t size = mapAt + ((flags & rpCOLLISIONDATAHASMAP) ? size_t(numTriangles) * 2 : 0);
    // One spare alignment step so the splits can sit on 16 bytes whatever the allocator gives.
    auto* block = static_cast<uint8_t*>(RwMalloc(size + 16, DataHint));
    if (!block) {
        RwErrorRaise(0, RwErrNoMemory, "collision data of %u triangles, %u splits", numTriangles, numSplits);
        return nullptr;
    }
    // Leaves splits and map zeroed, and the bounding box too when no box is passed.
    std::memset(block, 0, size + 16);
    auto* data = reinterpret_cast<RpCollisionData*>(block);
    const uintptr_t base = reinterpret_cast<uintptr_t>(block);
    // Rounded up from the real address, so the start can lie up to 15 bytes past splitsAt; the
    // spare 16 bytes absorb that.
    const uintptr_t splits = (base + sizeof(RpCollisionData) + 15) & ~uintptr_t(15);
    data->flags = flags;
    if (box)
        data->boundingBox = *box;
    data->numTriangles = numTriangles;
    data->numSplits = numSplits;
    data->splits = numSplits ? reinterpret_cast<RpCollisionSplit*>(splits) : nullptr;
    data->triangleMap = (flags & rpCOLLISIONDATAHASMAP)
                            ? reinterpret_cast<uint16_t*>(splits + size_t(numSplits) * sizeof(RpCollisionSplit))
                            : nullptr;
    return data;
}

// Splits and map live in the same block, so one free releases everything.
void RpCollisionDataDestroy(RpCollisionData* data) {
    if (data)
        RwFree(data);
}

RpCollisionNodeRef RpCollisionDataRoot(const RpCollisionData* data) {
    if (data->numSplits == 0)
        return {0, uint8_t(data->numTriangles & 0xFF), 0};
    // The root has no stored reference, so one is made up: split 0 by index, with the axis taken
    // from its left reference.
    return {data->splits[0].leftNode.axisByte, RpCollisionNodeIsSplit, 0};
}

bool RpCollisionDataValidate(const RpCollisionData* data, int32_t objectTriangles, const char** reason) {
    const char* failed = data ? TreeCheck(*data, objectTriangles).Run() : "no data";
    // Null on success, otherwise a string literal that the caller must not free.
    if (reason)
        *reason = failed;
    return failed == nullptr;
}

RpCollisionData* RpCollisionGeometryGetData(const RpGeometry* geometry) {
    return g_geometryOffset < 0 ? nullptr : CollisionDataOf(geometry, g_geometryOffset);
}

RpCollisionData* RpCollisionWorldSectorGetData(const RpWorldSector* sector) {
    return g_sectorOffset < 0 ? nullptr : CollisionDataOf(sector, g_sectorOffset);
}

bool RpCollisionGeometrySetData(RpGeometry* geometry, RpCollisionData* data) {
    if (g_geometryOffset < 0)
        return false;
    // The old tree goes before the new pointer is stored, so `data` must be a different block from
    // the one held.
    FreeData(geometry, g_geometryOffset, 0);
    SetDataOf(geometry, g_geometryOffset, data);
    return true;
}

bool RpCollisionWorldSectorSetData(RpWorldSector* sector, RpCollisionData* data) {
    if (g_sectorOffset < 0)
        return false;
    FreeData(sector, g_sectorOffset, 0);
    SetDataOf(sector, g_sectorOffset, data);
    return true;
}

int32_t RpCollisionStartCount() {
    return g_starts;
}
