/*
 * Builds and edits paths as chains of sub-path records taken from one free list. A record's node
 * storage is a growable list while it is edited and a plain array once compact, and the count
 * tells which. Each added point gets its segment's normal and running distance at once and
 * corrects the normal of the node before it, so a stroker can offset the nodes directly. The
 * module must be opened before a path is created, and it owns one scratch path that is handed out
 * again and again.
 */
#include "render/world/toolkit2d/Rt2DPath.h"

#include "render/core/RwEngine.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwMemory.h"
#include "render/core/RwVector.h"
#include "render/world/fs/SList.h"
#include "render/world/toolkit2d/Rt2DPathNodes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t PathHint = RwHintLifetimeObject;
constexpr uint32_t NodeHint = RwHintLifetimeObject | RwHintReallocation;
constexpr uint32_t ModuleHint = RwHintLifetimeEngine;

// Holds the records of all paths, the scratch path's included.
RwFreeList* g_paths = nullptr;
Rt2DPath* g_scratch = nullptr;

bool Editable(const Rt2DPath* path) {
    // This is the tag of the node union: -1 means `list` is the valid member, another value means
    // `array` is. Reading the wrong one misreads a pointer.
    return path->count == -1;
}

// Frees one record and its node storage.
void DestroyRecord(Rt2DPath* record) {
    if (Editable(record))
        SListDestroy(record->nodes.list);
    else if (record->nodes.array)
        RwFree(record->nodes.array);
    g_rwEngineInstance->freeListFree(g_paths, record);
}

// The mitred normal at a join: (n + q) scaled so that its projection on q is
// 1. A zero divisor (a zero-length segment or a turn back by 180 degrees)
// leaves q as it was, so no NaN reaches a vertex.
void Mitre(float& qx, float& qy, float nx, float ny) {
    // For q = (0, 1) and n = (1, 0) the sum is (1, 1) and the divisor 1, so q becomes (1, 1):
    // longer than a unit, which puts the offset corner where the two offset edges meet.
    const float fx = nx + qx;
    const float fy = ny + qy;
    const float divisor = fx * qx + fy * qy;
    if (divisor == 0.0f)
        return;
    const float k = 1.0f / divisor;
    // A divisor close to zero can pass the test above and still overflow its reciprocal.
    if (!std::isfinite(k))
        return;
    qx = k * fx;
    qy = k * fy;
}

// Drops the single-node records of the chain from its end; the new first record.
Rt2DPath* PruneChain(Rt2DPath* path) {
    if (!path)
        return nullptr;
    // The rest is pruned first, so each kept record can be linked straight to the next kept one.
    // The recursion goes as deep as the chain is long.
    Rt2DPath* rest = PruneChain(path->next);
    // Empty sub-paths stay; only a count of exactly 1 is dropped.
    if (Rt2DPathNodeCount(path) == 1) {
        DestroyRecord(path);
        return rest;
    }
    path->next = rest;
    return path;
}

}  // namespace

Rt2DPath* Rt2DPathEditableLast(Rt2DPath* path) {
    if (!path || !path->last || !Editable(path->last))
        return nullptr;
    return path->last;
}

void Rt2DPathSetPoint(Rt2DPathNode* node, const Rt2DPathNode& previous, uint32_t kind, float x, float y) {
    const float dy = y - previous.y;
    // Minus the x step, so (dy, e) is the direction turned right. From (0, 0) to (3, 4) it is (4,
    // -3) with length 5, which gives the normal (0.8, -0.6).
    const float e = previous.x - x;
    const float s = dy * dy + e * e;
    const float length = RwTableSqrt(s);
    const float r = RwTableInvSqrt(s);
    *node = {kind, x, y, dy * r, e * r, previous.distance + length};
}

void Rt2DPathJoin(Rt2DPathNode* joint, const Rt2DPathNode& added, bool mitre) {
    if (mitre) {
        Mitre(joint->normalX, joint->normalY, added.normalX, added.normalY);
    } else {
        joint->normalX = added.normalX;
        joint->normalY = added.normalY;
    }
}

Rt2DPathNode* Rt2DPathAppendPoint(Rt2DPath* sub, uint32_t kind, float x, float y) {
    SList* list = sub->nodes.list;
    // Also the index of the new node, so the joint sits at before - 1.
    const int32_t before = list->count;
    if (before == 0)
        return nullptr;
    auto* added = static_cast<Rt2DPathNode*>(SListGetNewEntry(list, NodeHint));
    if (!added)
        return nullptr;
    // Taken after the growth, which may have moved the array.
    auto* joint = static_cast<Rt2DPathNode*>(SListGetEntry(list, before - 1));
    Rt2DPathSetPoint(added, *joint, kind, x, y);
    // With one node before, the joint is the sub-path's start and has no incoming segment to mitre
    // with, so it takes the new normal as it is.
    Rt2DPathJoin(joint, *added, before >= 2);
    return added;
}

int32_t Rt2DPathNodeCount(const Rt2DPath* path) {
    return Editable(path) ? path->nodes.list->count : path->count;
}

Rt2DPathNode* Rt2DPathNodeArray(const Rt2DPath* path) {
    // While the path is editable the pointer holds only until the list grows.
    return static_cast<Rt2DPathNode*>(Editable(path) ? SListGetArray(path->nodes.list) : path->nodes.array);
}

Rt2DPath* Rt2DPathCreate() {
    if (!g_paths)
        return nullptr;
    auto* path = static_cast<Rt2DPath*>(g_rwEngineInstance->freeListAlloc(g_paths, PathHint));
    if (!path)
        return nullptr;
    *path = Rt2DPath{{nullptr}, 0, 0, 1, nullptr, path};
    // The record starts as a compact, empty one, and locking it gives it its list.
    if (!Rt2DPathLock(path)) {
        g_rwEngineInstance->freeListFree(g_paths, path);
        return nullptr;
    }
    return path;
}

RwBool Rt2DPathDestroy(Rt2DPath* path) {
    if (!path)
        return 0;
    while (path) {
        // Read before the record goes back to the free list.
        Rt2DPath* next = path->next;
        DestroyRecord(path);
        path = next;
    }
    return 1;
}

Rt2DPath* Rt2DPathLock(Rt2DPath* path) {
    // Stops at the first record that is already editable, so a chain is expected to be in one form
    // throughout.
    for (Rt2DPath* record = path; record && !Editable(record); record = record->next) {
        SList* list = SListCreate(sizeof(Rt2DPathNode), NodeHint);
        if (!list)
            return nullptr;
        if (record->count > 0) {
            void* entries = SListGetNewEntries(list, record->count, NodeHint);
            if (!entries) {
                // The record has not been touched yet and keeps its array.
                SListDestroy(list);
                return nullptr;
            }
            std::copy(record->nodes.array, record->nodes.array + record->count, static_cast<Rt2DPathNode*>(entries));
        }
        if (record->nodes.array)
            RwFree(record->nodes.array);
        // Overwrites the array pointer in the union, so the copy and the free must come before it.
        record->nodes.list = list;
        record->count = -1;
    }
    return path;
}

Rt2DPath* Rt2DPathUnlock(Rt2DPath* path) {
    for (Rt2DPath* record = path; record && Editable(record); record = record->next) {
        SList* list = record->nodes.list;
        // Read while the list is still at hand, since the next line replaces it in the union.
        record->count = list->count;
        record->nodes.array = static_cast<Rt2DPathNode*>(SListToArray(list));
    }
    return path;
}

Rt2DPath* Rt2DPathMoveto(Rt2DPath* path, float x, float y) {
    Rt2DPath* sub = Rt2DPathEditableLast(path);
    if (!sub)
        return nullptr;
    // True when the last sub-path has nodes and a new record is needed; an empty one is filled in
    // place.
    const bool fresh = sub->nodes.list->count > 0;
    if (fresh && !(sub = Rt2DPathCreate()))
        return nullptr;
    auto* node = static_cast<Rt2DPathNode*>(SListGetNewEntry(sub->nodes.list, NodeHint));
    if (!node) {
        if (fresh)
            Rt2DPathDestroy(sub);
        return nullptr;
    }
    *node = {Rt2DPathNodeMoveto, x, y, 0.0f, 0.0f, 0.0f};
    // Linked only after the node is in, so a failure leaves the chain as it was.
    if (fresh) {
        path->last->next = sub;
        path->last = sub;
    }
    return path;
}

Rt2DPath* Rt2DPathLineto(Rt2DPath* path, float x, float y) {
    Rt2DPath* sub = Rt2DPathEditableLast(path);
    if (!sub || !Rt2DPathAppendPoint(sub, Rt2DPathNodeLine, x, y))
        return nullptr;
    return path;
}

Rt2DPath* Rt2DPathCurveto(Rt2DPath* path, float x1, float y1, float x2, float y2, float x3, float y3) {
    Rt2DPath* sub = Rt2DPathEditableLast(path);
    if (!sub)
        return nullptr;
    SList* list = sub->nodes.list;
    const int32_t before = list->count;
    // All three nodes at once, so that a failed growth leaves the sub-path as it was.
    if (before == 0 || !SListGetNewEntries(list, 3, NodeHint))
        return nullptr;
    auto* nodes = static_cast<Rt2DPathNode*>(SListGetArray(list));
    Rt2DPathNode& joint = nodes[before - 1];
    // Normals and distances here follow the control polygon, not the curve. Flattening works them
    // out afresh for the lines that replace it.
    Rt2DPathSetPoint(&nodes[before], joint, Rt2DPathNodeCurve, x1, y1);
    Rt2DPathJoin(&joint, nodes[before], before >= 2);
    Rt2DPathSetPoint(&nodes[before + 1], nodes[before], Rt2DPathNodeCurve, x2, y2);
    Rt2DPathSetPoint(&nodes[before + 2], nodes[before + 1], Rt2DPathNodeCurve, x3, y3);
    // Makes the stroker flatten this sub-path before drawing it.
    sub->flat = 0;
    return path;
}

Rt2DPath* Rt2DPathClose(Rt2DPath* path) {
    Rt2DPath* sub = Rt2DPathEditableLast(path);
    if (!sub || sub->nodes.list->count == 0)
        return nullptr;
    return Rt2DPathCloseSub(sub) ? path : nullptr;
}

bool Rt2DPathCloseSub(Rt2DPath* sub) {
    SList* list = sub->nodes.list;
    // Copied by value, because the append below may move the array.
    const Rt2DPathNode first = *static_cast<Rt2DPathNode*>(SListGetEntry(list, 0));
    const Rt2DPathNode* last = static_cast<Rt2DPathNode*>(SListGetEntry(list, list->count - 1));
    if ((last->x != first.x || last->y != first.y) && !Rt2DPathAppendPoint(sub, Rt2DPathNodeLine, first.x, first.y))
        return false;
    auto* nodes = static_cast<Rt2DPathNode*>(SListGetArray(list));
    Rt2DPathNode& start = nodes[0];
    Rt2DPathNode& end = nodes[list->count - 1];
    float nx = start.normalX;
    float ny = start.normalY;
    // For the square (0, 0), (1, 0), (1, 1), (0, 1) a fifth node is added at (0, 0). The start
    // normal (0, -1) and the end normal (-1, 0) mitre to (-1, -1), and both ends take it, so the
    // outline meets without a notch.
    Mitre(nx, ny, end.normalX, end.normalY);
    start.normalX = end.normalX = nx;
    start.normalY = end.normalY = ny;
    sub->closed = 1;
    return true;
}

Rt2DPath* Rt2DPathPrune(Rt2DPath* path) {
    // The old handle may be freed here, so callers must go on with the returned record.
    Rt2DPath* first = PruneChain(path);
    if (!first)
        return nullptr;
    // The handle's last sub-path may have been pruned: point the new handle at the chain's end.
    Rt2DPath* tail = first;
    while (tail->next)
        tail = tail->next;
    first->last = tail;
    return first;
}

Rt2DPath* Rt2DPathGetScratch() {
    if (!g_scratch)
        return nullptr;
    // Any earlier result is wiped, so only one user can hold the scratch path at a time. It must
    // stay editable, because its list is used without a check.
    Rt2DPathDestroy(g_scratch->next);
    SListEmpty(g_scratch->nodes.list);
    g_scratch->closed = 0;
    g_scratch->flat = 1;
    g_scratch->next = nullptr;
    g_scratch->last = g_scratch;
    return g_scratch;
}

RwBool Rt2DPathModuleOpen() {
    g_paths = RwFreeListCreate(sizeof(Rt2DPath), 32, 4, ModuleHint);
    // Needs the free list. If either step fails, Rt2DPathModuleClose can still release what was
    // made.
    g_scratch = Rt2DPathCreate();
    return g_paths && g_scratch;
}

void Rt2DPathModuleClose() {
    if (g_scratch)
        Rt2DPathDestroy(g_scratch);
    g_scratch = nullptr;
    if (g_paths)
        RwFreeListDestroy(g_paths);
    g_paths = nullptr;
}
