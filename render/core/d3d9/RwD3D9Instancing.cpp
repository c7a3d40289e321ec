/*
 * Keeps a singly linked list of geometries whose vertex contents must be rebuilt after a device
 * reset. Attaching puts the restore hook in front of the callback already installed, and the hook
 * walks the list and marks its geometries. The nodes come from a free list that is made on the
 * first add and destroyed when the last node goes.
 */
#include "render/core/d3d9/RwD3D9Instancing.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwMemory.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9InstanceFlags.h"
#include "render/core/d3d9/RwD3D9Lights.h"

namespace {

constexpr uint32_t EntriesPerBlock = 128;
constexpr uint32_t AllParts = 0xFFF;

struct DynamicGeometry {
    RpGeometry* geometry;
    DynamicGeometry* next;
};

RwFreeList g_record;
RwFreeList* g_entries = nullptr;
DynamicGeometry* g_first = nullptr;
RwD3D9DeviceCallBack g_previousRestore = nullptr;

}  // namespace

RwBool RwD3D9InstancingPluginAttach() {
    if (!RwD3D9LightSlotPluginAttach() || !RpD3D9InstanceFlagsPluginAttach())
        return 0;
    // If the hook is already installed, a second attach must not save it as the previous callback,
    // or the hook would call itself without end.
    const RwD3D9DeviceCallBack current = RwD3D9GetDeviceRestoreCallBack();
    if (current != RwD3D9DeviceRestoreHook)
        g_previousRestore = current;
    RwD3D9SetDeviceRestoreCallBack(RwD3D9DeviceRestoreHook);
    return 1;
}

void RwD3D9DeviceRestoreHook() {
    if (g_previousRestore)
        g_previousRestore();
    for (DynamicGeometry* entry = g_first; entry; entry = entry->next)
        entry->geometry->lockedSinceLastInst = AllParts;
}

void RwD3D9AddDynamicGeometry(RpGeometry* geometry) {
    if (!geometry || RwD3D9IsDynamicGeometry(geometry))
        return;
    if (!g_entries)
        g_entries = RwFreeListCreateAndPreallocate(sizeof(DynamicGeometry), EntriesPerBlock, 0, 1, &g_record,
                                                   RwHintLifetimeEngine);
    auto* entry = g_entries ? static_cast<DynamicGeometry*>(RwFreeListAlloc(g_entries, RwHintLifetimeObject))
                            : nullptr;
    if (!entry)
        return;
    *entry = {geometry, g_first};
    g_first = entry;
}

void RwD3D9RemoveDynamicGeometry(RpGeometry* geometry) {
    // Walks the links rather than the nodes, so unlinking the first node updates g_first by the
    // same assignment as any other.
    for (DynamicGeometry** link = &g_first; *link; link = &(*link)->next) {
        if ((*link)->geometry == geometry) {
            DynamicGeometry* entry = *link;
            *link = entry->next;
            RwFreeListFree(g_entries, entry);
            break;
        }
    }
    // An empty list gives its blocks back, so nothing outlives the last dynamic geometry.
    if (!g_first)
        RwD3D9ReleaseDynamicGeometry();
}

bool RwD3D9IsDynamicGeometry(const RpGeometry* geometry) {
    for (const DynamicGeometry* entry = g_first; entry; entry = entry->next)
        if (entry->geometry == geometry)
            return true;
    return false;
}

void RwD3D9ReleaseDynamicGeometry() {
    // The nodes are not freed one by one: destroying the free list takes their blocks, so g_first
    // is cleared with it. A null g_entries makes the next add create the free list afresh.
    g_first = nullptr;
    if (g_entries)
        RwFreeListDestroy(g_entries);
    g_entries = nullptr;
}
