/*
 * Manages clumps: their creation, cloning, rendering and destruction, and the lists of their
 * members. An atomic carries its list link in its own record, while lights and cameras carry
 * theirs in a membership extension, so walking those lists needs the plug-in offset to get from
 * link to object. The clump owns its members and its frame hierarchy, and destroying it takes them
 * along. Cloning relies on a temporary state of the source frames, which must be restored before
 * anything else uses them.
 */
#include "render/world/objects/RpClump.h"

#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpObjectModules.h"

namespace {

constexpr uint32_t ClumpHint = RwHintLifetimeObject | 0x10;
// An atomic without a frame cannot be placed in a copied hierarchy.
constexpr uint32_t RpErrAtomicWithoutFrame = 5;

RwPluginRegistry g_clumpRegistry = RwPluginRegistryOf(sizeof(RpClump));

RpClump* DefaultCallBack(RpClump* clump, void*) {
    return clump;
}

RpAtomic* AtomicOf(RwLLLink* link) {
    return RW_LINK_OWNER(link, RpAtomic, inClumpLink);
}

RpClumpMembership* MembershipOf(RwLLLink* link) {
    return RW_LINK_OWNER(link, RpClumpMembership, inClump);
}

// The member whose membership extension holds `link`.
template <typename T>
T* MemberOf(RwLLLink* link, int32_t offset) {
    // Steps from the link to the start of the membership block, then back by the block's offset to
    // the object. A block at offset 200 of a light thus leads to the light 200 bytes before it.
    // The offset must be that of the registered plug-in.
    return reinterpret_cast<T*>(reinterpret_cast<char*>(MembershipOf(link)) - offset);
}

// Whether `frame` lies in the hierarchy under `root` (parents are intact
// while the hierarchy is being copied; roots are not).
bool InHierarchy(const RwFrame* frame, const RwFrame* root) {
    while (frame->object.parent)
        frame = static_cast<const RwFrame*>(frame->object.parent);
    return frame == root;
}

// Works only between RwFrameCloneHierarchy and RwFrameUpdateRoots. On failure the atomics already
// made stay in `copy`, and the caller destroys them with it. A clump without a frame passes only
// if it has no atomics.
RpClump* CopyAtomics(RpClump* clump, RpClump* copy) {
    RwFrame* const root = RpClumpGetFrame(clump);
    // From the tail, so that the copy lists its atomics in the same order.
    RwLLLink* const end = &clump->atomicList.link;
    // Adding goes to the head: A, B, C are visited as C, B, A and end up as A, B, C again.
    for (RwLLLink* link = end->prev; link != end; link = link->prev) {
        RpAtomic* source = AtomicOf(link);
        RwFrame* frame = RpAtomicGetFrame(source);
        // An atomic off the copied hierarchy would have no frame in the copy.
        if (!frame || !root || !InHierarchy(frame, root)) {
            RpWorldErrorSet(RpErrAtomicWithoutFrame);
            return nullptr;
        }
        RpAtomic* atomic = AtomicClone(source);
        if (!atomic)
            return nullptr;
        // While the hierarchy is being copied each source frame's root names its copy.
        RpAtomicSetFrame(atomic, frame->root);
        RpClumpAddAtomic(copy, atomic);
    }
    return copy;
}

}  // namespace

RpClump* RpClumpCreate() {
    RwFreeList* list = RpClumpFreeList();
    if (!list)
        return nullptr;
    auto* clump = static_cast<RpClump*>(g_rwEngineInstance->freeListAlloc(list, ClumpHint));
    if (!clump) {
        RpWorldErrorSet(RwErrNoMemory);
        return nullptr;
    }
    clump->object = RwObject{RpObjectTypeClump, 0, 0, 0, nullptr};
    RwLinkListInitialize(&clump->atomicList);
    RwLinkListInitialize(&clump->lightList);
    RwLinkListInitialize(&clump->cameraList);
    clump->inWorldLink = RwLLLink{&clump->inWorldLink, &clump->inWorldLink};
    clump->callback = DefaultCallBack;
    // The lists are still empty and no frame is set, so a failed constructor leaves only the entry
    // to free.
    if (!RwPluginRegistryInitObject(&g_clumpRegistry, clump)) {
        g_rwEngineInstance->freeListFree(list, clump);
        return nullptr;
    }
    return clump;
}

// The extensions go first, while the members are still linked. The frames go last, because
// destroying an atomic still detaches it from its frame.
RwBool RpClumpDestroy(RpClump* clump) {
    RwPluginRegistryDeinitObject(&g_clumpRegistry, clump);
    RwLLLink* end = &clump->atomicList.link;
    for (RwLLLink* link = end->next; link != end;) {
        RpAtomic* atomic = AtomicOf(link);
        // The next link is read before the destruction, which unlinks the atomic and frees the
        // record that holds the link.
        link = link->next;
        RpAtomicDestroy(atomic);
    }
    const int32_t lightOffset = LightGetPluginOffset(RpPluginIdClumpMembership);
    end = &clump->lightList.link;
    for (RwLLLink* link = end->next; link != end;) {
        RpLight* light = MemberOf<RpLight>(link, lightOffset);
        link = link->next;
        // The link sits in the light's own extension block, so it is taken out while that block
        // still exists. The same goes for the cameras below.
        RpClumpRemoveLight(clump, light);
        LightDestroy(light);
    }
    const int32_t cameraOffset = RwCameraGetPluginOffset(RpPluginIdClumpMembership);
    end = &clump->cameraList.link;
    for (RwLLLink* link = end->next; link != end;) {
        RwCamera* camera = MemberOf<RwCamera>(link, cameraOffset);
        link = link->next;
        RpClumpRemoveCamera(clump, camera);
        RwCameraDestroy(camera);
    }
    if (RwFrame* frame = RpClumpGetFrame(clump))
        RwFrameDestroyHierarchy(frame);
    g_rwEngineInstance->freeListFree(RpClumpFreeList(), clump);
    return 1;
}

// Copies no lights or cameras, only atomics. The frame copy is handed to the new clump at once, so
// every later failure can clean up with a single RpClumpDestroy.
RpClump* RpClumpClone(RpClump* clump) {
    RpClump* copy = RpClumpCreate();
    if (!copy)
        return nullptr;
    RwFrame* root = RpClumpGetFrame(clump);
    if (root) {
        RwFrame* rootCopy = RwFrameCloneHierarchy(root);
        if (!rootCopy) {
            RpClumpDestroy(copy);
            return nullptr;
        }
        RpClumpSetFrame(copy, rootCopy);
    }
    RpClump* copied = CopyAtomics(clump, copy);
    // Needed after success and failure alike: until then the roots of the source frames point into
    // the copied hierarchy. It must also come before the failure branch destroys that hierarchy.
    if (root)
        RwFrameUpdateRoots(root);
    if (!copied) {
        // A partial copy is no copy: the caller gets null and the error.
        RpClumpDestroy(copy);
        return nullptr;
    }
    copy->callback = clump->callback;
    RwPluginRegistryCopyObject(&g_clumpRegistry, copy, clump);
    return copy;
}

// Only stores the pointer: a previous frame is neither destroyed nor detached, and the atomics
// keep their own frames. RpClumpDestroy will destroy the hierarchy under the frame set here.
RpClump* RpClumpSetFrame(RpClump* clump, RwFrame* frame) {
    clump->object.parent = frame;
    return clump;
}

// The atomic must not be in a clump already, since it has one link and one clump pointer. Its
// frame is not touched; placing it in the clump's hierarchy is up to the caller.
RpClump* RpClumpAddAtomic(RpClump* clump, RpAtomic* atomic) {
    RwLinkListAddLLLink(&clump->atomicList, &atomic->inClumpLink);
    atomic->clump = clump;
    return clump;
}

RpClump* RpClumpRemoveAtomic(RpClump* clump, RpAtomic* atomic) {
    RwLLLinkRemove(&atomic->inClumpLink);
    // Back to the unlinked state that NewAtomic sets up, so no pointer to the old neighbours
    // remains. The cleared clump pointer tells RpAtomicDestroy that there is nothing to unlink.
    atomic->inClumpLink = RwLLLink{&atomic->inClumpLink, &atomic->inClumpLink};
    atomic->clump = nullptr;
    return clump;
}

RpClump* RpClumpAddLight(RpClump* clump, RpLight* light) {
    // The membership is used without a test for null, so the membership plug-in must be registered
    // before lights or cameras are added or removed.
    RpClumpMembership* membership = RpLightGetClumpMembership(light);
    RwLinkListAddLLLink(&clump->lightList, &membership->inClump);
    membership->clump = clump;
    return clump;
}

RpClump* RpClumpRemoveLight(RpClump* clump, RpLight* light) {
    RpClumpMembership* membership = RpLightGetClumpMembership(light);
    // Unlinking comes before the reset below, which overwrites the pointers to the neighbours.
    RwLLLinkRemove(&membership->inClump);
    *membership = RpClumpMembership{};
    return clump;
}

RpClump* RpClumpAddCamera(RpClump* clump, RwCamera* camera) {
    RpClumpMembership* membership = RwCameraGetClumpMembership(camera);
    RwLinkListAddLLLink(&clump->cameraList, &membership->inClump);
    membership->clump = clump;
    return clump;
}

RpClump* RpClumpRemoveCamera(RpClump* clump, RwCamera* camera) {
    RpClumpMembership* membership = RwCameraGetClumpMembership(camera);
    RwLLLinkRemove(&membership->inClump);
    *membership = RpClumpMembership{};
    return clump;
}

// The next link is taken before the callback runs, so the callback may remove or destroy its own
// atomic but not the one after it. The clump is returned even when a null answer ended the walk
// early.
RpClump* RpClumpForAllAtomics(RpClump* clump, RpAtomicCallBack callback, void* data) {
    RwLLLink* const end = &clump->atomicList.link;
    for (RwLLLink* link = end->next; link != end;) {
        RpAtomic* atomic = AtomicOf(link);
        link = link->next;
        if (!callback(atomic, data))
            break;
    }
    return clump;
}

RpClump* RpClumpForAllLights(RpClump* clump, RpLightCallBack callback, void* data) {
    // One offset serves the whole walk, because an extension block lies at the same place in every
    // light.
    const int32_t offset = LightGetPluginOffset(RpPluginIdClumpMembership);
    RwLLLink* const end = &clump->lightList.link;
    for (RwLLLink* link = end->next; link != end;) {
        RpLight* light = MemberOf<RpLight>(link, offset);
        link = link->next;
        if (!callback(light, data))
            break;
    }
    return clump;
}

RpClump* RpClumpForAllCameras(RpClump* clump, RwCameraCallBack callback, void* data) {
    const int32_t offset = RwCameraGetPluginOffset(RpPluginIdClumpMembership);
    RwLLLink* const end = &clump->cameraList.link;
    for (RwLLLink* link = end->next; link != end;) {
        RwCamera* camera = MemberOf<RwCamera>(link, offset);
        link = link->next;
        if (!callback(camera, data))
            break;
    }
    return clump;
}

// A failed atomic does not stop the others; it only turns the final answer into null. Here the
// next link is read after the callback, so unlike in the ForAll functions a render callback must
// leave its atomic in the list.
RpClump* RpClumpRender(RpClump* clump) {
    bool failed = false;
    RwLLLink* const end = &clump->atomicList.link;
    for (RwLLLink* link = end->next; link != end; link = link->next) {
        RpAtomic* atomic = AtomicOf(link);
        if (!(atomic->object.object.flags & rpATOMICRENDER))
            continue;
        // The matrix is not used here; the call brings it up to date before the render callback
        // runs.
        if (RwFrame* frame = RpAtomicGetFrame(atomic))
            RwFrameGetWorldMatrix(frame);
        if (!atomic->renderCallBack(atomic))
            failed = true;
    }
    return failed ? nullptr : clump;
}

int32_t ClumpRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                            RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB) {
    return RwPluginRegistryAddPlugin(&g_clumpRegistry, size, pluginID, constructCB, destructCB, copyCB);
}

int32_t ClumpGetPluginOffset(uint32_t pluginID) {
    return RwPluginRegistryGetPluginOffset(&g_clumpRegistry, pluginID);
}

const RwPluginRegistry* ClumpGetRegistry() {
    return &g_clumpRegistry;
}

RpClumpMembership* RwCameraGetClumpMembership(RwCamera* camera) {
    // The offset is negative until the plug-in is registered, and adding it would then point in
    // front of the camera.
    const int32_t offset = RwCameraGetPluginOffset(RpPluginIdClumpMembership);
    if (offset < 0)
        return nullptr;
    return reinterpret_cast<RpClumpMembership*>(reinterpret_cast<char*>(camera) + offset);
}
