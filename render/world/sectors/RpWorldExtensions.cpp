/*
 * Connects worlds with cameras, atomics, clumps and lights through plugin data, and ties atomics
 * and lights to the leaf sectors they reach. Attaching registers an engine block with two tie free
 * lists plus one extension per object kind. Construction of a camera, atomic or light swaps its
 * sync pointer for a world version, which calls the kept one first and then refreshes the visible
 * list or the ties. Each tie sits on an object's list and on a leaf's list, so it can be dropped
 * from either side. Ties can only be allocated while the engine is started.
 */
#include "render/world/sectors/RpWorldExtensions.h"

#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwMemory.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpAtomicPlugins.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpObjectModules.h"
#include "render/world/sectors/RpWorld.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

constexpr uint32_t AtomicTiesPerBlock = 256;
constexpr uint32_t LightTiesPerBlock = 32;
constexpr uint32_t TieHint = RwHintLifetimeObject | RpPluginIdWorldObjects;
constexpr uint32_t ListHint = RwHintLifetimeEngine | RpPluginIdWorldObjects;
constexpr uint32_t SectorListHint = RwHintLifetimeObject | RwHintReallocation | RpPluginIdWorldObjects;
constexpr int32_t VisibleGrowth = 50;
// Slots for subtrees still to be visited. Both tree walks use one slot only at a plane where the
// box reaches both sides; a walk that goes to one side needs none.
constexpr int32_t StackDepth = 64;

struct TieLists {
    RwFreeList* atomicTies;
    RwFreeList* lightTies;
};

int32_t g_starts = 0;

// Steps `offset` bytes into the object, where the plugin's data lies. The const is cast away so
// that the accessors taking const objects can share this with the constructors.
template <typename T>
T* At(const void* object, int32_t offset) {
    return reinterpret_cast<T*>(const_cast<char*>(static_cast<const char*>(object)) + offset);
}

// Offsets are looked up in the registries, which forget them when the engine
// terminates: a later engine may not have the extensions.
template <typename T>
T* Extension(const void* object, int32_t offset) {
    return offset < 0 ? nullptr : At<T>(object, offset);
}

// Null unless the engine is in its started state and the plugin has an offset. Callers pass that
// null on as the free list: allocating a tie then fails, while removing one still unlinks it.
TieLists* Lists() {
    if (!g_rwEngineInstance || g_rwEngineInstance->state != RwEngineStateStarted)
        return nullptr;
    const int32_t offset = RwEngineGetPluginOffset(RpPluginIdWorldObjects);
    return offset < 0 ? nullptr : static_cast<TieLists*>(RwEnginePluginBlock(offset));
}

float Axis(const RwV3d& v, int32_t type) {
    return type == RpSectorTypePlaneX ? v.x : type == RpSectorTypePlaneY ? v.y : v.z;
}

// Unlinks a tie from both of its lists and gives it back.
void FreeTie(RpTie* tie, RwFreeList* list) {
    RwLLLinkRemove(&tie->lInSector);
    RwLLLinkRemove(&tie->lInObject);
    // Without a free list the tie is only unlinked; its memory stays with the block it came from.
    if (list)
        g_rwEngineInstance->freeListFree(list, tie);
}

// Leaves both links pointing at themselves instead of freeing the tie. Removing such a tie once
// more would then only rewrite its own links and not touch a neighbour or a list head.
void UntieAll(void* entry, void*) {
    auto* tie = static_cast<RpTie*>(entry);
    RwLLLinkRemove(&tie->lInSector);
    RwLLLinkRemove(&tie->lInObject);
    tie->lInSector = RwLLLink{&tie->lInSector, &tie->lInSector};
    tie->lInObject = RwLLLink{&tie->lInObject, &tie->lInObject};
}

void* EngineOpen(void* instance, int32_t offset, int32_t) {
    auto* lists = At<TieLists>(instance, offset);
    lists->atomicTies = RwFreeListCreate(sizeof(RpTie), AtomicTiesPerBlock, 8, ListHint);
    // The light list is tried only once the atomic list exists, so a null `lightTies` stands for
    // either failure and the single test below covers both.
    lists->lightTies = lists->atomicTies ? RwFreeListCreate(sizeof(RpTie), LightTiesPerBlock, 8, ListHint) : nullptr;
    if (!lists->lightTies) {
        if (lists->atomicTies)
            RwFreeListDestroy(lists->atomicTies);
        *lists = TieLists{};
        RpWorldErrorSet(RwErrNoMemory);
        return nullptr;
    }
    // Starts the frame counter that CameraBeginUpdate raises and AtomicConstruct reads.
    static_cast<RwEngineInstance*>(instance)->renderFrame = 1;
    ++g_starts;
    return instance;
}

// The objects stop after this record: every tie is unlinked first, so that
// what they destroy later finds empty tie lists.
void* EngineClose(void* instance, int32_t offset, int32_t) {
    auto* lists = At<TieLists>(instance, offset);
    for (RwFreeList* list : {lists->atomicTies, lists->lightTies})
        if (list) {
            // Has to run before the list is destroyed: the ties live in its blocks, and the list
            // heads in leaves and objects would otherwise point into freed memory.
            RwFreeListForAllUsed(list, UntieAll, nullptr);
            RwFreeListDestroy(list);
        }
    *lists = TieLists{};
    --g_starts;
    return instance;
}

// Sets the current world and a new frame number before the camera's own function, so both are in
// place when that runs. The number rises with each begin, so two cameras updated in turn get
// different frame numbers.
RwCamera* CameraBeginUpdate(RwCamera* camera) {
    RpCameraWorldExt* ext = RpCameraWorld(camera);
    g_rwEngineInstance->currentWorld = ext->world;
    ++g_rwEngineInstance->renderFrame;
    return ext->beginUpdate(camera);
}

RwCamera* CameraEndUpdate(RwCamera* camera) {
    RpCameraWorldExt* ext = RpCameraWorld(camera);
    // Cleared before the kept function runs, so no current world is set by the time the camera's
    // own end update is called.
    g_rwEngineInstance->currentWorld = nullptr;
    return ext->endUpdate(camera);
}

// Keeps the three function pointers the camera has at this moment and puts the world versions in
// their place. The camera must therefore already hold its own functions when its extensions are
// constructed, or the wrappers would chain to nothing useful.
void* CameraConstruct(void* object, int32_t offset, int32_t) {
    auto* camera = static_cast<RwCamera*>(object);
    auto* ext = At<RpCameraWorldExt>(object, offset);
    *ext = RpCameraWorldExt{};
    ext->beginUpdate = camera->beginUpdate;
    ext->endUpdate = camera->endUpdate;
    ext->sync = camera->object.sync;
    camera->beginUpdate = CameraBeginUpdate;
    camera->endUpdate = CameraEndUpdate;
    camera->object.sync = RpWorldCameraSync;
    return object;
}

void* CameraDestruct(void* object, int32_t offset, int32_t) {
    auto* camera = static_cast<RwCamera*>(object);
    auto* ext = At<RpCameraWorldExt>(object, offset);
    if (ext->frustumSectors)
        RwFree(ext->frustumSectors);
    ext->frustumSectors = nullptr;
    ext->space = ext->count = 0;
    // With the camera's own functions back in place, later steps of its destruction no longer go
    // through the extension whose list was just freed.
    camera->beginUpdate = ext->beginUpdate;
    camera->endUpdate = ext->endUpdate;
    camera->object.sync = ext->sync;
    return object;
}

void* CameraCopy(void* destination, const void* source, int32_t offset, int32_t) {
    auto* ext = At<RpCameraWorldExt>(destination, offset);
    // The copy must not share the source's array, since each camera frees its own in
    // CameraDestruct. It starts with an empty list, and marking its frame dirty asks for the sync
    // that fills it.
    ext->frustumSectors = nullptr;
    ext->space = ext->count = 0;
    RpWorld* world = At<RpCameraWorldExt>(source, offset)->world;
    if (world) {
        auto* camera = static_cast<RwCamera*>(destination);
        if (RwFrame* frame = RwCameraGetFrame(camera))
            RwFrameMarkDirty(frame);
        ext->world = world;
    }
    return destination;
}

void* AtomicConstruct(void* object, int32_t offset, int32_t) {
    auto* atomic = static_cast<RpAtomic*>(object);
    auto* ext = At<RpAtomicWorldExt>(object, offset);
    ext->world = nullptr;
    ext->sync = atomic->object.sync;
    atomic->object.sync = RpWorldAtomicSync;
    // One behind the engine's counter, so a new atomic does not look as if it had been handled in
    // the current frame. With the counter at 1 this gives 0; with 0 it wraps to 65535.
    atomic->renderFrame = uint16_t(g_rwEngineInstance->renderFrame - 1);
    return object;
}

void* AtomicDestruct(void* object, int32_t offset, int32_t) {
    auto* atomic = static_cast<RpAtomic*>(object);
    // The ties go while the atomic is still intact, because the leaves' lists would otherwise keep
    // links into a dead object.
    RpAtomicRemoveTies(atomic);
    atomic->object.sync = At<RpAtomicWorldExt>(object, offset)->sync;
    return object;
}

void* ClumpConstruct(void* object, int32_t offset, int32_t) {
    At<RpClumpWorldExt>(object, offset)->world = nullptr;
    return object;
}

// A clump that dies in a world leaves it, so the world keeps no link to it.
void* ClumpDestruct(void* object, int32_t offset, int32_t) {
    RpWorld* world = At<RpClumpWorldExt>(object, offset)->world;
    if (world)
        RpWorldRemoveClump(world, static_cast<RpClump*>(object));
    return object;
}

// Joins the copy to the source's world through the normal add call instead of copying the pointer,
// so that the world gets its own link to the new clump.
void* ClumpCopy(void* destination, const void* source, int32_t offset, int32_t) {
    RpWorld* world = At<RpClumpWorldExt>(source, offset)->world;
    if (world)
        RpWorldAddClump(world, static_cast<RpClump*>(destination));
    return destination;
}

void* LightConstruct(void* object, int32_t offset, int32_t) {
    auto* light = static_cast<RpLight*>(object);
    auto* ext = At<RpLightWorldExt>(object, offset);
    ext->world = nullptr;
    ext->sync = light->object.sync;
    light->object.sync = RpWorldLightSync;
    return object;
}

// Besides its ties, a light that dies in a world leaves the world's light list.
void* LightDestruct(void* object, int32_t offset, int32_t) {
    auto* light = static_cast<RpLight*>(object);
    auto* ext = At<RpLightWorldExt>(object, offset);
    // Leaving the world needs the extension's `world`, so it comes before the ties are dropped and
    // the kept sync is restored.
    if (ext->world)
        WorldRemoveLight(ext->world, light);
    RpLightRemoveTies(light);
    light->object.sync = ext->sync;
    return object;
}

void* LightCopy(void* destination, const void* source, int32_t offset, int32_t) {
    RpWorld* world = At<RpLightWorldExt>(source, offset)->world;
    if (world)
        WorldAddLight(world, static_cast<RpLight*>(destination));
    return destination;
}

// Ties the object to every leaf the box touches; false when a tie could not be had.
template <typename Tie>
bool TieWalk(RpWorldSector* root, const RwBBox& box, Tie tie) {
    RpWorldSector* stack[StackDepth];
    int32_t top = 0;
    RpWorldSector* sector = root;
    while (sector) {
        // Negative types end a branch: a leaf is offered to `tie`, another negative type is passed
        // over, and the walk resumes with the subtree pushed last.
        if (sector->type < 0) {
            if (sector->type == RpSectorTypeLeaf && !tie(sector))
                return false;
            sector = top > 0 ? stack[--top] : nullptr;
            continue;
        }
        const auto* plane = reinterpret_cast<const RpPlaneSector*>(sector);
        const float low = Axis(box.inf, plane->type);
        const float high = Axis(box.sup, plane->type);
        // The left side is reached when the box starts below `leftValue`, the right side when it
        // ends above `rightValue`. The two values may overlap: with leftValue 10 and rightValue 8,
        // a box from 9 to 12 goes left and leaves the right subtree on the stack. A box from 10 to
        // 12 goes only right, as equality counts as not reached. If the values leave a gap and the
        // box lies inside it, neither side is visited.
        if (plane->leftValue <= low) {
            if (high <= plane->rightValue)
                sector = top > 0 ? stack[--top] : nullptr;
            else
                sector = plane->rightSubTree;
        } else {
            if (plane->rightValue < high && top < StackDepth)
                stack[top++] = plane->rightSubTree;
            sector = plane->leftSubTree;
        }
    }
    return true;
}

// Takes a tie for the object and the leaf and links it at the head of both lists.
bool TieTo(RwFreeList* list, void* object, RwLinkList* objectTies, RpWorldSector* sector, RwLinkList* sectorTies) {
    auto* tie = list ? static_cast<RpTie*>(g_rwEngineInstance->freeListAlloc(list, TieHint)) : nullptr;
    // Returning false ends the walk in TieWalk. Ties made for earlier leaves stay, so the object
    // may be left tied to only some of the leaves it reaches.
    if (!tie) {
        RpWorldErrorSet(RwErrNoMemory);
        return false;
    }
    tie->object = object;
    tie->sector = sector;
    RwLinkListAddLLLink(sectorTies, &tie->lInSector);
    RwLinkListAddLLLink(objectTies, &tie->lInObject);
    return true;
}

// The first corner is the upper one, as in RwBBox. A centre at x 10 with radius 3 spans x 7 to 13.
// The box is larger than the sphere, so an object may be tied to a leaf that only the box's corner
// enters.
RwBBox BoxAround(const RwV3d& centre, float radius) {
    return RwBBox{{centre.x + radius, centre.y + radius, centre.z + radius},
                  {centre.x - radius, centre.y - radius, centre.z - radius}};
}

void RemoveObjectTies(RwLinkList* ties, RwFreeList* list) {
    RwLLLink* link = ties->link.next;
    while (link != &ties->link) {
        // Read before the tie goes back to the free list, since its links can no longer be relied
        // on afterwards.
        RwLLLink* next = link->next;
        RpTie* tie = RW_LINK_OWNER(link, RpTie, lInObject);
        if (tie->object && tie->sector)
            FreeTie(tie, list);
        link = next;
    }
}

void RemoveSectorTies(RwLinkList* ties, RwFreeList* list) {
    RwLLLink* link = ties->link.next;
    while (link != &ties->link) {
        RwLLLink* next = link->next;
        FreeTie(RW_LINK_OWNER(link, RpTie, lInSector), list);
        link = next;
    }
}

// The leaf is outside when one plane has its nearest corner beyond it.
bool LeafOutside(const RwCamera* camera, const RwBBox& box) {
    // For each plane the corner lying least far along the normal is tested; if even that one is
    // beyond, the whole box is. With normal (1,0,0), distance 10 and `closestX` set, a box from x
    // 12 to 15 gives 12 - 10 = 2 and is outside, while one from 8 to 15 gives -2 and passes this
    // plane. A box that no single plane excludes is kept, even if it misses the frustum near an
    // edge.
    for (const RwFrustumPlane& frustum : camera->frustumPlanes) {
        const RwV3d corner{frustum.closestX ? box.inf.x : box.sup.x, frustum.closestY ? box.inf.y : box.sup.y,
                           frustum.closestZ ? box.inf.z : box.sup.z};
        const RwV3d& n = frustum.plane.normal;
        if (n.x * corner.x + n.y * corner.y + n.z * corner.z - frustum.plane.distance > 0)
            return true;
    }
    return false;
}

// Appends to the visible list, growing it by 50; false when it could not grow.
bool AppendVisible(RpCameraWorldExt* ext, int32_t& count, RpWorldSector* sector) {
    // The first append allocates 50 slots, the 51st grows the array to 100. It is not shrunk here,
    // so later syncs reuse the space.
    if (count >= ext->space) {
        const int32_t space = ext->space + VisibleGrowth;
        const size_t bytes = sizeof(RpWorldSector*) * size_t(space);
        void* grown = ext->frustumSectors ? RwRealloc(ext->frustumSectors, bytes, SectorListHint)
                                          : RwMalloc(bytes, SectorListHint);
        if (!grown) {
            RpWorldErrorSet(RwErrNoMemory);
            return false;
        }
        // Pointer and size change only after the allocation succeeded; on failure the old array
        // and the entries in it remain valid.
        ext->frustumSectors = static_cast<RpWorldSector**>(grown);
        ext->space = space;
    }
    ext->frustumSectors[count++] = sector;
    return true;
}

}  // namespace

RwBool RpWorldObjectExtensionsAttach() {
    // All five registrations are tried even if an earlier one fails, and a negative offset from
    // any of them makes the result false. Atomics pass no copy function, so this extension does
    // not bring a copied atomic into the source's world.
    const int32_t engine =
        RwEngineRegisterPlugin(sizeof(TieLists), RpPluginIdWorldObjects, EngineOpen, EngineClose);
    const int32_t camera = RwCameraRegisterPlugin(sizeof(RpCameraWorldExt), RpPluginIdWorldObjects, CameraConstruct,
                                                  CameraDestruct, CameraCopy);
    const int32_t atomic = RpAtomicRegisterPlugin(sizeof(RpAtomicWorldExt), RpPluginIdWorldObjects, AtomicConstruct,
                                                  AtomicDestruct, nullptr);
    const int32_t clump = ClumpRegisterPlugin(sizeof(RpClumpWorldExt), RpPluginIdWorldObjects, ClumpConstruct,
                                              ClumpDestruct, ClumpCopy);
    const int32_t light = LightRegisterPlugin(sizeof(RpLightWorldExt), RpPluginIdWorldObjects, LightConstruct,
                                              LightDestruct, LightCopy);
    return engine >= 0 && camera >= 0 && atomic >= 0 && clump >= 0 && light >= 0;
}

RpCameraWorldExt* RpCameraWorld(const RwCamera* camera) {
    return Extension<RpCameraWorldExt>(camera, RwCameraGetPluginOffset(RpPluginIdWorldObjects));
}

RpAtomicWorldExt* RpAtomicWorld(const RpAtomic* atomic) {
    return Extension<RpAtomicWorldExt>(atomic, RpAtomicGetPluginOffset(RpPluginIdWorldObjects));
}

RpClumpWorldExt* RpClumpWorld(const RpClump* clump) {
    return Extension<RpClumpWorldExt>(clump, ClumpGetPluginOffset(RpPluginIdWorldObjects));
}

RpLightWorldExt* RpLightWorld(const RpLight* light) {
    return Extension<RpLightWorldExt>(light, LightGetPluginOffset(RpPluginIdWorldObjects));
}

RwObjectHasFrame* RpWorldAtomicSync(RwObjectHasFrame* object) {
    auto* atomic = reinterpret_cast<RpAtomic*>(object);
    RpAtomicWorldExt* ext = RpAtomicWorld(atomic);
    // When the atomic's own sync answers null, the ties are left as they were.
    if (!ext->sync(object))
        return nullptr;
    if (ext->world)
        RpWorldTieAtomic(atomic);
    return object;
}

// Unlike the atomic and camera syncs, a failure of the kept sync is recorded as an error and the
// object is still returned. The ties are then not refreshed.
RwObjectHasFrame* RpWorldLightSync(RwObjectHasFrame* object) {
    auto* light = reinterpret_cast<RpLight*>(object);
    if (!RpLightWorld(light)->sync(object)) {
        RpWorldErrorSet(RpWorldErrLightSync);
        return object;
    }
    RpWorldTieLight(light);
    return object;
}

RwObjectHasFrame* RpWorldCameraSync(RwObjectHasFrame* object) {
    auto* camera = reinterpret_cast<RwCamera*>(object);
    RpCameraWorldExt* ext = RpCameraWorld(camera);
    if (!ext->sync(object))
        return nullptr;
    // The visible list is rebuilt after the camera's own sync, because the walk reads the camera's
    // frustum box and planes.
    if (ext->world) {
        RpWorldCameraCollectSectors(camera);
        // This driver slot may be empty. The last argument is true only for a world rendered front
        // to back.
        if (RwStandardFunc hint = g_rwEngineInstance->standardFunctions[RwSlotUnused22])
            hint(nullptr, nullptr, ext->world->renderOrder == rpWORLDRENDERFRONT2BACK);
    }
    return object;
}

// Old ties go before the world is checked, so an atomic that is in no world ends up with none.
void RpWorldTieAtomic(RpAtomic* atomic) {
    RpWorld* world = RpAtomicWorld(atomic)->world;
    RpAtomicRemoveTies(atomic);
    if (!world || !world->rootSector)
        return;
    const RwSphere* sphere = RpAtomicGetWorldBoundingSphere(atomic);
    RwFreeList* list = Lists() ? Lists()->atomicTies : nullptr;
    TieWalk(world->rootSector, BoxAround(sphere->center, sphere->radius), [&](RpWorldSector* leaf) {
        return TieTo(list, atomic, &atomic->llWorldSectorsInAtomic, leaf, &leaf->collAtomicsInWorldSector);
    });
}

void RpWorldTieLight(RpLight* light) {
    RpWorld* world = RpLightWorld(light)->world;
    RwFrame* frame = static_cast<RwFrame*>(light->object.object.parent);
    // Light kinds below `rpLIGHTPOINT` are not tied to leaves. These tests come before the
    // removal, so a light that is turned away here keeps whatever ties it has.
    if (light->object.object.subType < rpLIGHTPOINT || !world || !frame || !world->rootSector)
        return;
    RpLightRemoveTies(light);
    const RwV3d centre = RwFrameGetWorldMatrix(frame)->pos;
    RwFreeList* list = Lists() ? Lists()->lightTies : nullptr;
    TieWalk(world->rootSector, BoxAround(centre, light->radius), [&](RpWorldSector* leaf) {
        return TieTo(list, light, &light->tieList, leaf, &leaf->lightsInWorldSector);
    });
}

void RpAtomicRemoveTies(RpAtomic* atomic) {
    RemoveObjectTies(&atomic->llWorldSectorsInAtomic, Lists() ? Lists()->atomicTies : nullptr);
}

void RpLightRemoveTies(RpLight* light) {
    RemoveObjectTies(&light->tieList, Lists() ? Lists()->lightTies : nullptr);
}

// Must happen before the leaf's memory is released: ties still held by atomics and lights link to
// the list heads inside the leaf, and removing them later would write there.
void RpWorldSectorRemoveTies(RpWorldSector* sector) {
    RemoveSectorTies(&sector->collAtomicsInWorldSector, Lists() ? Lists()->atomicTies : nullptr);
    RemoveSectorTies(&sector->lightsInWorldSector, Lists() ? Lists()->lightTies : nullptr);
}

void RpWorldCameraCollectSectors(RwCamera* camera) {
    RpCameraWorldExt* ext = RpCameraWorld(camera);
    RpWorld* world = ext->world;
    int32_t count = 0;
    RwFrame* frame = RwCameraGetFrame(camera);
    // The eye position only decides the visiting order, not which leaves are visible. A camera
    // without a frame is taken to be at the origin.
    const RwV3d eye = frame ? RwFrameGetWorldMatrix(frame)->pos : RwV3d{0, 0, 0};
    const RwBBox& box = camera->frustumBoundBox;
    RpWorldSector* stack[StackDepth];
    int32_t top = 0;
    RpWorldSector* sector = world->rootSector;
    while (sector) {
        if (sector->type >= 0) {
            const auto* plane = reinterpret_cast<const RpPlaneSector*>(sector);
            // A difference of -0 counts as negative, so a frustum touching
            // the plane reaches into that side.
            const bool left = std::signbit(Axis(box.inf, plane->type) - plane->leftValue);
            const bool right = std::signbit(plane->rightValue - Axis(box.sup, plane->type));
            if (left && right) {
                // The order of this walk is the order of the visible list. With the plane at 10
                // and the eye at 20 the left side is the far one: back to front takes left first
                // and stacks right, any other order takes right first. The stack makes the walk
                // finish the first side entirely before the second begins.
                const bool leftIsFar = plane->value < Axis(eye, plane->type);
                const bool leftFirst = (world->renderOrder == rpWORLDRENDERBACK2FRONT) == leftIsFar;
                if (top < StackDepth)
                    stack[top++] = leftFirst ? plane->rightSubTree : plane->leftSubTree;
                sector = leftFirst ? plane->leftSubTree : plane->rightSubTree;
            } else {
                // When the box reaches neither side the walk still goes right, and LeafOutside
                // sorts out the leaves found there.
                sector = left ? plane->leftSubTree : plane->rightSubTree;
            }
            continue;
        }
        if (sector->type == RpSectorTypeLeaf && !LeafOutside(camera, sector->boundingBox) &&
            !AppendVisible(ext, count, sector))
            break;
        sector = top > 0 ? stack[--top] : nullptr;
    }
    // Stored also when the list could not grow, so the leaves collected up to then remain usable.
    ext->count = count;
}

RwCamera* RwCameraForAllSectorsInFrustum(RwCamera* camera, RwCameraSectorCallBack callback, void* data) {
    RpCameraWorldExt* ext = RpCameraWorld(camera);
    // Works on the list of the last sync and collects nothing itself. A null from the callback
    // ends the loop, but the camera is returned all the same.
    for (int32_t i = 0; i < ext->count; ++i)
        if (!callback(ext->frustumSectors[i], data))
            break;
    return camera;
}

int32_t RpWorldObjectsStartCount() {
    return g_starts;
}
