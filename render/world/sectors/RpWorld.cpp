/*
 * Creates and destroys worlds and tracks the clumps, atomics, lights and cameras that belong to
 * them. A world owns a tree of plane sectors ending in leaves, and a material list from which the
 * leaf meshes are built. Clumps and lights are linked into lists in the world, whereas atomics and
 * cameras just store a pointer to it in their extension data. Materials should be added before
 * RpWorldSetSectorTree installs a tree, since meshes are built at that point. WorldDestroy
 * detaches members first, then releases meshes, materials and sectors.
 */
#include "render/world/sectors/RpWorld.h"

#include "render/core/RpMeshBuild.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RwCamera.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwMemory.h"
#include "render/core/RwResources.h"
#include "render/core/RwTexture.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/objects/RpObjectModules.h"
#include "render/world/objects/RpPluginStreams.h"
#include "render/world/sectors/RpWorldExtensions.h"
#include "render/world/sectors/RpWorldModules.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

constexpr uint32_t WorldHint = RwHintLifetimeObject | RpPluginIdWorldModule;
constexpr uint32_t SectorHint = RwHintLifetimeObject | RpPluginIdWorldSectorModule;
constexpr int32_t StackDepth = 64;
constexpr uint32_t FormatPrelit = 0x08;
constexpr uint32_t FormatNormals = 0x10;
constexpr uint32_t FormatTextured = 0x04;
constexpr uint32_t FormatTextured2 = 0x80;

// New worlds and leaves are allocated with the size their registry has at that moment, so plugins
// must be registered before such objects are created for their data to have room.
RwPluginRegistry g_worldRegistry = RwPluginRegistryOf(sizeof(RpWorld));
RwPluginRegistry g_sectorRegistry = RwPluginRegistryOf(sizeof(RpWorldSector));

RpWorldSector* NewLeaf(const RwBBox& box) {
    auto* leaf = static_cast<RpWorldSector*>(RwMalloc(size_t(g_sectorRegistry.size), SectorHint));
    if (!leaf)
        return nullptr;
    // Clears the base structure but not the plugin space behind it. The plugin constructors have
    // not run when NewLeaf returns; that is left to the caller.
    std::memset(leaf, 0, sizeof(RpWorldSector));
    leaf->type = RpSectorTypeLeaf;
    RwLinkListInitialize(&leaf->collAtomicsInWorldSector);
    RwLinkListInitialize(&leaf->lightsInWorldSector);
    leaf->boundingBox = box;
    leaf->tightBoundingBox = box;
    return leaf;
}

void FreeLeafArrays(RpWorldSector* leaf) {
    void* arrays[] = {leaf->vertices, leaf->normals, leaf->preLitLum, leaf->polygons};
    for (void* array : arrays)
        if (array)
            RwFree(array);
    for (RwV2d* coordinates : leaf->texCoords)
        if (coordinates)
            RwFree(coordinates);
}

// Leaves in order, left before right, until `visit` answers false.
template <typename Visit>
bool ForAllLeaves(RpWorldSector* root, Visit visit) {
    // Walks without recursion: down the left side, with right subtrees waiting on the stack. A
    // plane with leaf A on the left and a plane over B and C on the right is visited as A, B, C. A
    // null root visits nothing and gives true.
    RpWorldSector* stack[StackDepth];
    int32_t top = 0;
    RpWorldSector* sector = root;
    while (sector) {
        if (sector->type >= 0) {
            const auto* plane = reinterpret_cast<const RpPlaneSector*>(sector);
            if (top < StackDepth)
                stack[top++] = plane->rightSubTree;
            sector = plane->leftSubTree;
            continue;
        }
        if (sector->type == RpSectorTypeLeaf && !visit(sector))
            return false;
        sector = top > 0 ? stack[--top] : nullptr;
    }
    return true;
}

// Releases what a leaf holds of the engine; frees the leaf when it was allocated alone.
void DestroyLeaf(RpWorldSector* leaf, bool ownBlock) {
    // Plugin destructors run while the leaf's arrays still exist. The arrays and the leaf are
    // freed last, and not here for a single-block world, where they are part of the world's own
    // allocation.
    if (leaf->repEntry)
        RwResourcesFreeEntry(leaf->repEntry);
    RpWorldSectorRemoveTies(leaf);
    RwPluginRegistryDeinitObject(&g_sectorRegistry, leaf);
    if (leaf->mesh)
        RpMeshHeaderFree(leaf->mesh);
    leaf->mesh = nullptr;
    if (ownBlock) {
        FreeLeafArrays(leaf);
        RwFree(leaf);
    }
}

void DestroyTree(RpWorldSector* sector) {
    if (!sector)
        return;
    if (sector->type == RpSectorTypeLeaf) {
        DestroyLeaf(sector, true);
        return;
    }
    if (sector->type >= 0) {
        auto* plane = reinterpret_cast<RpPlaneSector*>(sector);
        DestroyTree(plane->leftSubTree);
        DestroyTree(plane->rightSubTree);
    }
    RwFree(sector);
}

void DestroySectors(RpWorld* world) {
    if (world->privateFlags & RpWorldPrivateSingleBlock)
        ForAllLeaves(world->rootSector, [](RpWorldSector* leaf) {
            DestroyLeaf(leaf, false);
            return true;
        });
    else
        DestroyTree(world->rootSector);
    // Cleared so that a later walk meets an empty tree instead of freed sectors.
    world->rootSector = nullptr;
}

// The index of `item` in a first-seen list, adding it when new.
uint16_t Rank(std::vector<const void*>& seen, const void* item) {
    // Items A, B, A give 0, 1, 0. Null counts as an item, so polygons without a texture share one
    // rank.
    for (size_t i = 0; i < seen.size(); ++i)
        if (seen[i] == item)
            return uint16_t(i);
    seen.push_back(item);
    return uint16_t(seen.size() - 1);
}

bool BuildLeafMesh(const RpWorld* world, RpWorldSector* leaf) {
    RpBuildMesh* build = MeshBuildListCreate(leaf->numPolygons);
    if (!build)
        return false;
    const RpMaterialList& list = world->matList;
    std::vector<const void*> textures, rasters, pipelines;
    for (uint32_t i = 0; list.numMaterials > 0 && i < leaf->numPolygons; ++i) {
        const RpPolygon& polygon = leaf->polygons[i];
        // matIndex is relative to the leaf's window into the world's material list: base 10 and
        // index 3 pick material 13. If the list holds just 13 materials that entry does not exist,
        // and the polygon is left out of the mesh.
        const int32_t index = int32_t(leaf->matListWindowBase) + polygon.matIndex;
        if (index >= list.numMaterials)
            continue;
        RpMaterial* material = list.materials[index];
        const RwTexture* texture = material->texture;
        if (!MeshBuildListAddTriangle(build, material, polygon.vertIndex[0], polygon.vertIndex[1],
                                      polygon.vertIndex[2], polygon.matIndex, Rank(textures, texture),
                                      Rank(rasters, texture ? texture->raster : nullptr),
                                      Rank(pipelines, material->pipeline))) {
            EngineD3D9ReleaseBuffer(build);
            return false;
        }
    }
    RpMeshHeader* header = RpMeshHeaderBuild(build, world->worldFlags & rpWORLDTRISTRIP);
    if (!header) {
        EngineD3D9ReleaseBuffer(build);
        return false;
    }
    leaf->mesh = header;
    return true;
}

bool BuildMeshes(const RpWorld* world) {
    // Leaves that already have a mesh keep it. The walk stops at the first failure, with the
    // meshes made so far still on their leaves.
    return ForAllLeaves(world->rootSector,
                        [world](RpWorldSector* leaf) { return leaf->mesh || BuildLeafMesh(world, leaf); });
}

void MarkDirty(RwFrame* frame) {
    if (frame)
        RwFrameMarkDirty(frame);
}

RwLinkList* LightListOf(RpWorld* world, const RpLight* light) {
    // WorldAddLight uses the same threshold to decide whether the light's frame is marked dirty.
    return light->object.object.subType >= rpLIGHTPOINT ? &world->lightList : &world->directionalLightList;
}

void LeaveWorld(void* entry, void* world) {
    RpAtomicWorldExt* ext = RpAtomicWorld(static_cast<RpAtomic*>(entry));
    if (ext->world == world)
        RpWorldRemoveAtomic(ext->world, static_cast<RpAtomic*>(entry));
}

// Members leave a dying world, so that none keeps a pointer into it.
void EmptyWorld(RpWorld* world) {
    // Removing a clump also takes out its own atomics and lights, so the later loops deal with
    // what was added singly. Atomics are not linked into the world, so they are found by going
    // through the atomics in use and comparing their world pointer.
    while (!RwLinkListEmpty(&world->clumpList))
        RpWorldRemoveClump(world, RW_LINK_OWNER(world->clumpList.link.next, RpClump, inWorldLink));
    for (RwLinkList* lights : {&world->lightList, &world->directionalLightList})
        while (!RwLinkListEmpty(lights))
            WorldRemoveLight(world, RW_LINK_OWNER(lights->link.next, RpLight, inWorld));
    if (RwFreeList* atomics = RpAtomicFreeList())
        RwFreeListForAllUsed(atomics, LeaveWorld, world);
}

}  // namespace

RpWorld* RpWorldCreate(const RwBBox* box) {
    auto* world = static_cast<RpWorld*>(RwMalloc(size_t(g_worldRegistry.size), WorldHint));
    RpWorldSector* leaf = world ? NewLeaf(*box) : nullptr;
    if (!leaf) {
        if (world)
            RwFree(world);
        RpWorldErrorSet(RwErrNoMemory);
        return nullptr;
    }
    std::memset(world, 0, sizeof(RpWorld));
    world->type = RpObjectTypeWorld;
    world->renderOrder = rpWORLDRENDERBACK2FRONT;
    RpMaterialListInitialize(&world->matList);
    world->rootSector = leaf;
    world->currentClumpLink = &world->clumpList.link;
    RwLinkListInitialize(&world->clumpList);
    RwLinkListInitialize(&world->lightList);
    RwLinkListInitialize(&world->directionalLightList);
    world->boundingBox = *box;
    world->renderCallBack = RpWorldSectorDefaultRender;
    // The size is recorded with the world so that RpWorldSectorGetWorld can test whether a sector
    // lies inside the world's block.
    if (!RpWorldListAdd(world, g_worldRegistry.size)) {
        RwFree(leaf);
        RwFree(world);
        RpWorldErrorSet(RwErrNoMemory);
        return nullptr;
    }
    // On failure the blocks are freed by hand, because WorldDestroy would run the destructors on a
    // world whose constructors did not complete.
    if (!RwPluginRegistryInitObject(&g_worldRegistry, world)) {
        RpWorldListRemove(world);
        RwFree(leaf);
        RwFree(world);
        return nullptr;
    }
    if (!RwPluginRegistryInitObject(&g_sectorRegistry, leaf)) {
        // The leaf's plugin data was not fully constructed, so the leaf is detached and freed
        // directly. WorldDestroy then meets an empty tree and runs no leaf destructors.
        world->rootSector = nullptr;
        RwFree(leaf);
        WorldDestroy(world);
        return nullptr;
    }
    if (!BuildMeshes(world)) {
        WorldDestroy(world);
        return nullptr;
    }
    return world;
}

RwBool WorldDestroy(RpWorld* world) {
    // Off the list first, so that searches over the worlds no longer reach this one. Members leave
    // next, while the sectors they are tied to still exist.
    RpWorldListRemove(world);
    EmptyWorld(world);
    ForAllLeaves(world->rootSector, [](RpWorldSector* leaf) {
        // Meshes are built from the materials, so they go before the material list. Clearing the
        // pointer keeps DestroyLeaf from freeing a mesh twice.
        if (leaf->mesh)
            RpMeshHeaderFree(leaf->mesh);
        leaf->mesh = nullptr;
        return true;
    });
    RpMaterialListDestroy(&world->matList);
    DestroySectors(world);
    RwPluginRegistryDeinitObject(&g_worldRegistry, world);
    RwFree(world);
    return 1;
}

RpWorld* RpWorldAddCamera(RpWorld* world, RwCamera* camera) {
    MarkDirty(RwCameraGetFrame(camera));
    RpCameraWorld(camera)->world = world;
    return world;
}

RpWorld* RpWorldRemoveCamera(RpWorld* world, RwCamera* camera) {
    RpCameraWorldExt* ext = RpCameraWorld(camera);
    // Null tells that the camera was in no world. The world passed in is not compared with the
    // stored one, which is why RpWorldRemoveClump checks before it calls.
    if (!ext->world)
        return nullptr;
    ext->world = nullptr;
    ext->count = 0;
    return world;
}

RpWorld* RwCameraGetWorld(const RwCamera* camera) {
    return RpCameraWorld(camera)->world;
}

RpWorld* RpWorldAddAtomic(RpWorld* world, RpAtomic* atomic) {
    // No sector ties are made here; the atomic gets its world pointer and a dirty frame.
    MarkDirty(RpAtomicGetFrame(atomic));
    RpAtomicWorld(atomic)->world = world;
    return world;
}

RpWorld* RpWorldRemoveAtomic(RpWorld* world, RpAtomic* atomic) {
    if (atomic->repEntry)
        RwResourcesFreeEntry(atomic->repEntry);
    RpAtomicRemoveTies(atomic);
    RpAtomicWorld(atomic)->world = nullptr;
    return world;
}

RpWorld* RpAtomicGetWorld(const RpAtomic* atomic) {
    return RpAtomicWorld(atomic)->world;
}

RpWorld* WorldAddLight(RpWorld* world, RpLight* light) {
    RpLightWorld(light)->world = world;
    if (light->object.object.subType >= rpLIGHTPOINT)
        MarkDirty(static_cast<RwFrame*>(light->object.object.parent));
    RwLinkListAddLLLink(LightListOf(world, light), &light->inWorld);
    return world;
}

RpWorld* WorldRemoveLight(RpWorld* world, RpLight* light) {
    RpLightWorld(light)->world = nullptr;
    RpLightRemoveTies(light);
    RwLLLinkRemove(&light->inWorld);
    // A link pointing at itself belongs to no list, so unlinking it once more would disturb no
    // other light.
    light->inWorld = RwLLLink{&light->inWorld, &light->inWorld};
    return world;
}

RpWorld* RpLightGetWorld(const RpLight* light) {
    return RpLightWorld(light)->world;
}

RpWorld* RpWorldAddClump(RpWorld* world, RpClump* clump) {
    // The clump must not be in a world yet: linking inWorldLink a second time would break the list
    // that still holds it.
    RwLinkListAddLLLink(&world->clumpList, &clump->inWorldLink);
    ++world->numClumpsInWorld;
    RpClumpWorld(clump)->world = world;
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* atomic, void* data) {
            RpAtomicWorld(atomic)->world = static_cast<RpWorld*>(data);
            MarkDirty(RpAtomicGetFrame(atomic));
            return atomic;
        },
        world);
    // Lights go through WorldAddLight because they also need a place in one of the light lists.
    // For atomics and cameras the pointer and a dirty frame are enough.
    RpClumpForAllLights(
        clump,
        [](RpLight* light, void* data) {
            WorldAddLight(static_cast<RpWorld*>(data), light);
            return light;
        },
        world);
    RpClumpForAllCameras(
        clump,
        [](RwCamera* camera, void* data) {
            MarkDirty(RwCameraGetFrame(camera));
            RpCameraWorld(camera)->world = static_cast<RpWorld*>(data);
            return camera;
        },
        world);
    if (RwFrame* frame = RpClumpGetFrame(clump)) {
        RwMatrixOptimize(&frame->modelling, nullptr);
        RwFrameMarkDirty(frame);
    }
    return world;
}

RpWorld* RpWorldRemoveClump(RpWorld* world, RpClump* clump) {
    RpClumpWorldExt* ext = RpClumpWorld(clump);
    if (!ext->world) {
        RpWorldErrorSet(RpWorldErrClumpNotInWorld);
        return nullptr;
    }
    --world->numClumpsInWorld;
    // The stored position moves on before the clump is unlinked, so that it does not stay on a
    // clump outside the world. After the last clump it becomes the list head, the value
    // RpWorldCreate starts with.
    if (world->currentClumpLink == &clump->inWorldLink)
        world->currentClumpLink = clump->inWorldLink.next;
    RwLLLinkRemove(&clump->inWorldLink);
    clump->inWorldLink = RwLLLink{&clump->inWorldLink, &clump->inWorldLink};
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* atomic, void* data) {
            // A member may have been moved to another world on its own since the clump was added,
            // and is then left alone. Lights and cameras follow the same rule.
            if (RpAtomicWorld(atomic)->world == data)
                RpWorldRemoveAtomic(static_cast<RpWorld*>(data), atomic);
            return atomic;
        },
        world);
    RpClumpForAllLights(
        clump,
        [](RpLight* light, void* data) {
            if (RpLightWorld(light)->world == data)
                WorldRemoveLight(static_cast<RpWorld*>(data), light);
            return light;
        },
        world);
    RpClumpForAllCameras(
        clump,
        [](RwCamera* camera, void* data) {
            if (RpCameraWorld(camera)->world == data)
                RpWorldRemoveCamera(static_cast<RpWorld*>(data), camera);
            return camera;
        },
        world);
    ext->world = nullptr;
    return world;
}

RpWorld* RpClumpGetWorld(const RpClump* clump) {
    return RpClumpWorld(clump)->world;
}

RpWorld* RpWorldForAllClumps(RpWorld* world, RpClumpCallBack callback, void* data) {
    RwLLLink* link = world->clumpList.link.next;
    while (link != &world->clumpList.link) {
        // The next link is read before the callback, which may therefore remove its own clump from
        // the world, but not the one after it.
        RwLLLink* next = link->next;
        if (!callback(RW_LINK_OWNER(link, RpClump, inWorldLink), data))
            break;
        link = next;
    }
    return world;
}

RpWorld* RpWorldForAllWorldSectors(RpWorld* world, RpWorldSectorCallBack callback, void* data) {
    ForAllLeaves(world->rootSector, [&](RpWorldSector* leaf) { return callback(leaf, data) != nullptr; });
    return world;
}

RpWorld* RpWorldSectorGetWorld(const RpWorldSector* sector) {
    struct Search {
        const RpWorldSector* sector;
        RpWorld* owner;
    } search{sector, nullptr};
    // The owner is found by searching the worlds until one claims the sector. Null means none
    // does, as for a leaf not yet put in a tree.
    RpWorldListForAll(
        [](RpWorld* world, int32_t size, void* data) {
            auto* search = static_cast<Search*>(data);
            // Here the sector lies inside the world's allocation, so an address test replaces the
            // walk: a block at 1000 of size 500 covers 1000 to 1499.
            if (world->privateFlags & RpWorldPrivateSingleBlock) {
                const auto* start = reinterpret_cast<const char*>(world);
                const auto* address = reinterpret_cast<const char*>(search->sector);
                if (address >= start && address < start + size)
                    search->owner = world;
            } else {
                ForAllLeaves(world->rootSector, [&](RpWorldSector* leaf) {
                    if (leaf == search->sector)
                        search->owner = world;
                    return !search->owner;
                });
            }
            return !search->owner;
        },
        &search);
    return search.owner;
}

int32_t RpWorldRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                              RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB) {
    return RwPluginRegistryAddPlugin(&g_worldRegistry, size, pluginID, constructCB, destructCB, copyCB);
}

int32_t RpWorldSetStreamCallbacks(uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                                  RwPluginDataChunkWriteCallBack writeCB,
                                  RwPluginDataChunkGetSizeCallBack getSizeCB) {
    return RpRegistrySetStreamCallbacks(&g_worldRegistry, pluginID, readCB, writeCB, getSizeCB);
}

int32_t RpWorldGetPluginOffset(uint32_t pluginID) {
    return RwPluginRegistryGetPluginOffset(&g_worldRegistry, pluginID);
}

RwPluginRegistry* RpWorldGetRegistry() {
    return &g_worldRegistry;
}

RwPluginRegistry* RpWorldSectorGetRegistry() {
    return &g_sectorRegistry;
}

RpWorldSector* RpWorldSectorCreateLeaf(const RwBBox* box, uint16_t numVertices, uint16_t numPolygons,
                                       uint32_t formatFlags) {
    RpWorldSector* leaf = NewLeaf(*box);
    if (!leaf) {
        RpWorldErrorSet(RwErrNoMemory);
        return nullptr;
    }
    leaf->numVertices = numVertices;
    leaf->numPolygons = numPolygons;
    const size_t n = numVertices;
    bool ok = true;
    auto take = [&](size_t bytes) -> void* {
        // After one failure every later request gives null, so testing ok once at the end is
        // enough. Zero bytes is no failure and leaves the array null.
        void* block = bytes && ok ? RwMalloc(bytes, SectorHint) : nullptr;
        ok = ok && (bytes == 0 || block);
        return block;
    };
    leaf->vertices = static_cast<RwV3d*>(take(n * sizeof(RwV3d)));
    leaf->polygons = static_cast<RpPolygon*>(take(size_t(numPolygons) * sizeof(RpPolygon)));
    if (formatFlags & FormatNormals)
        leaf->normals = static_cast<int8_t*>(take(n * 4));
    if (formatFlags & FormatPrelit)
        leaf->preLitLum = static_cast<RwRGBA*>(take(n * sizeof(RwRGBA)));
    // The second bit wins when both are set: 0x84 gives two sets, 0x04 one and 0x08 none.
    const int sets = (formatFlags & FormatTextured2) ? 2 : (formatFlags & FormatTextured) ? 1 : 0;
    for (int i = 0; i < sets; ++i)
        leaf->texCoords[i] = static_cast<RwV2d*>(take(n * sizeof(RwV2d)));
    // NewLeaf cleared the array pointers, so FreeLeafArrays skips those that were not allocated.
    if (!ok) {
        FreeLeafArrays(leaf);
        RwFree(leaf);
        RpWorldErrorSet(RwErrNoMemory);
        return nullptr;
    }
    if (!RwPluginRegistryInitObject(&g_sectorRegistry, leaf)) {
        FreeLeafArrays(leaf);
        RwFree(leaf);
        return nullptr;
    }
    // The arrays come back unfilled and without a mesh. They must be filled in before
    // RpWorldSetSectorTree builds one from them.
    return leaf;
}

RpWorldSector* RpPlaneSectorCreate(int32_t type, float value, RpWorldSector* left, RpWorldSector* right,
                                   float leftValue, float rightValue) {
    // type must be zero or more, since ForAllLeaves and DestroyTree tell planes from leaves by it.
    // If the allocation fails, both children still belong to the caller.
    auto* plane = static_cast<RpPlaneSector*>(RwMalloc(sizeof(RpPlaneSector), SectorHint));
    if (!plane) {
        RpWorldErrorSet(RwErrNoMemory);
        return nullptr;
    }
    *plane = RpPlaneSector{type, value, left, right, leftValue, rightValue};
    return reinterpret_cast<RpWorldSector*>(plane);
}

RpWorld* RpWorldSetSectorTree(RpWorld* world, RpWorldSector* root) {
    // The old sectors are freed first, so root must not reuse any of them. The world holds the new
    // tree even when a failed mesh makes the result null, so the caller must not free it then.
    DestroySectors(world);
    world->rootSector = root;
    return BuildMeshes(world) ? world : nullptr;
}

int32_t RpWorldAddMaterial(RpWorld* world, RpMaterial* material) {
    // Leaves refer to materials by position in this list. Adding one does not change meshes that
    // are already built.
    return RpMaterialListAdd(&world->matList, material);
}
