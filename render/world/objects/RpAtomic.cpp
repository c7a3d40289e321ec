/*
 * Creates, copies, draws and destroys atomics and keeps their two bounding spheres current. A
 * change of morph state or frame only sets a dirty flag; the spheres are worked out later, when
 * the frame syncs or the world sphere is asked for. The local sphere comes first, since
 * recomputing it marks the world sphere as stale. Every atomic starts in NewAtomic, and the
 * extension constructors run on it before a geometry, frame or clump is attached, so a failed
 * constructor leaves only the free-list entry to give back.
 */
#include "render/world/objects/RpAtomic.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwResources.h"
#include "render/core/RwVector.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpObjectModules.h"
#include "render/world/sectors/RpWorldExtensions.h"

namespace {

constexpr uint32_t AtomicHint = RwHintLifetimeObject | 0x14;

// The registry itself is a non-const object in RpAtomicPlugins.cpp, so casting the const away is
// legal; the init, copy and deinit calls here are passed a non-const pointer.
RwPluginRegistry* Registry() {
    return const_cast<RwPluginRegistry*>(AtomicGetRegistry());
}

float SquaredLength(const RwV3d& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

// Row-vector product: each coordinate of the point scales one axis row and the position is added.
// With unit axes and pos (5, 0, 0), the point (1, 2, 3) becomes (6, 2, 3).
RwV3d TransformPoint(const RwV3d& p, const RwMatrix& m) {
    return RwV3d{p.x * m.right.x + p.y * m.up.x + p.z * m.at.x + m.pos.x,
                 p.x * m.right.y + p.y * m.up.y + p.z * m.at.y + m.pos.y,
                 p.x * m.right.z + p.y * m.up.z + p.z * m.at.z + m.pos.z};
}

// Takes an entry and fills what every atomic starts with; null when none.
RpAtomic* NewAtomic() {
    RwFreeList* list = RpAtomicFreeList();
    if (!list)
        return nullptr;
    auto* atomic = static_cast<RpAtomic*>(g_rwEngineInstance->freeListAlloc(list, AtomicHint));
    if (!atomic) {
        // Only an exhausted list sets the error; a missing list, tested above, answers null
        // without one.
        RpWorldErrorSet(RwErrNoMemory);
        return nullptr;
    }
    atomic->object.object =
        RwObject{RpObjectTypeAtomic, 0, rpATOMICCOLLISIONTEST | rpATOMICRENDER, RpAtomicPrivateWorldBoundDirty, nullptr};
    // A link that is in no list points to itself; inClumpLink below starts the same way.
    atomic->object.lFrame = RwLLLink{&atomic->object.lFrame, &atomic->object.lFrame};
    atomic->object.sync = RpAtomicSync;
    atomic->repEntry = nullptr;
    atomic->geometry = nullptr;
    atomic->boundingSphere = RwSphere{};
    atomic->worldBoundingSphere = RwSphere{};
    atomic->clump = nullptr;
    atomic->inClumpLink = RwLLLink{&atomic->inClumpLink, &atomic->inClumpLink};
    atomic->renderCallBack = RpAtomicDefaultRender;
    atomic->interpolator = RpAtomicInterpolator{};
    // Both flags make the first use build everything. Start and end targets are zero here, so the
    // first local sphere is that of morph target 0, and the reciprocal of 1 matches the time of 1.
    atomic->interpolator.morph.flags = RpInterpolatorDirtyInstance | RpInterpolatorDirtySphere;
    atomic->interpolator.morph.time = 1.0f;
    atomic->interpolator.morph.recipTime = 1.0f;
    atomic->renderFrame = 0;
    RwLinkListInitialize(&atomic->llWorldSectorsInAtomic);
    atomic->pipeline = nullptr;
    return atomic;
}

// A moved atomic in a world is tied again at its frame's next sync.
void MarkFrameInWorld(RpAtomic* atomic) {
    const RpAtomicWorldExt* ext = RpAtomicWorld(atomic);
    RwFrame* frame = RpAtomicGetFrame(atomic);
    if (frame && ext && ext->world)
        RwFrameMarkDirty(frame);
}

void FreeAtomic(RpAtomic* atomic) {
    g_rwEngineInstance->freeListFree(RpAtomicFreeList(), atomic);
}

}  // namespace

// Nothing but the entry is held when a constructor fails, so freeing the entry undoes the whole
// creation.
RpAtomic* AtomicCreate() {
    RpAtomic* atomic = NewAtomic();
    if (!atomic)
        return nullptr;
    if (!RwPluginRegistryInitObject(Registry(), atomic)) {
        FreeAtomic(atomic);
        return nullptr;
    }
    return atomic;
}

RpAtomic* AtomicClone(RpAtomic* source) {
    RpAtomic* atomic = NewAtomic();
    if (!atomic)
        return nullptr;
    atomic->object.object.type = source->object.object.type;
    atomic->object.object.subType = source->object.object.subType;
    atomic->object.object.flags = source->object.object.flags;
    // The world sphere is not copied and the copy has no frame yet, so it must count as stale
    // whatever the source's flag says.
    atomic->object.object.privateFlags = source->object.object.privateFlags | RpAtomicPrivateWorldBoundDirty;
    if (!RwPluginRegistryInitObject(Registry(), atomic)) {
        FreeAtomic(atomic);
        return nullptr;
    }
    if (source->geometry) {
        // The reference is taken only after the constructors succeeded; the failure path above
        // therefore has none to release. The copy shares the geometry but keeps its own null
        // repEntry.
        RpGeometryAddRef(source->geometry);
        atomic->geometry = source->geometry;
    }
    atomic->boundingSphere = source->boundingSphere;
    atomic->renderCallBack = source->renderCallBack;
    atomic->pipeline = source->pipeline;
    atomic->interpolator = source->interpolator;
    // Runs last, so that the copy callbacks find the geometry, sphere and interpolator already in
    // place.
    RwPluginRegistryCopyObject(Registry(), atomic, source);
    return atomic;
}

RwBool RpAtomicDestroy(RpAtomic* atomic) {
    // Must come before the extensions are torn down, because it reads the atomic's world from one
    // of them. The extension destructors in turn still see the geometry, frame and clump.
    MarkFrameInWorld(atomic);
    RwPluginRegistryDeinitObject(Registry(), atomic);
    // A clump must not keep a link to an atomic that is gone.
    if (atomic->clump)
        RpClumpRemoveAtomic(atomic->clump, atomic);
    if (atomic->repEntry)
        RwResourcesFreeEntry(atomic->repEntry);
    if (atomic->geometry)
        RpGeometryDestroy(atomic->geometry);
    // Takes the atomic off its frame before the memory goes back to the list; otherwise the frame
    // would keep a link into a freed entry.
    RwObjectSetFrame(&atomic->object, nullptr);
    FreeAtomic(atomic);
    return 1;
}

// Setting the geometry it already has changes nothing, whatever the flags. Otherwise the new
// reference is taken before the old one is released. A null geometry, or one without morph
// targets, leaves the old sphere in place.
RpAtomic* AtomicSetGeometry(RpAtomic* atomic, RpGeometry* geometry, uint32_t flags) {
    if (geometry == atomic->geometry)
        return atomic;
    if (geometry)
        RpGeometryAddRef(geometry);
    if (atomic->geometry)
        RpGeometryDestroy(atomic->geometry);
    atomic->geometry = geometry;
    if (!(flags & rpATOMICSAMEBOUNDINGSPHERE)) {
        if (geometry && geometry->numMorphTargets > 0)
            atomic->boundingSphere = geometry->morphTarget[0].boundingSphere;
        MarkFrameInWorld(atomic);
    }
    return atomic;
}

RpAtomic* RpAtomicSetFrame(RpAtomic* atomic, RwFrame* frame) {
    RwObjectSetFrame(&atomic->object, frame);
    // The world sphere depends on the frame's matrix, so a change of frame makes it stale even if
    // neither frame moves.
    atomic->object.object.privateFlags |= RpAtomicPrivateWorldBoundDirty;
    return atomic;
}

void AtomicUpdateBoundingSphere(RpAtomic* atomic) {
    const RpGeometry* geometry = atomic->geometry;
    if (!geometry)
        return;
    const int32_t count = geometry->numMorphTargets;
    const int32_t start = atomic->interpolator.morph.startMorphTarget;
    const int32_t end = atomic->interpolator.morph.endMorphTarget;
    // The indices live in the atomic, not in the geometry, so they may not fit the geometry it has
    // now. In that case target 0 stands in, and with no targets the sphere stays as it was.
    const bool inRange = start >= 0 && start < count && end >= 0 && end < count;
    if (inRange && start != end) {
        const RwSphere& a = geometry->morphTarget[start].boundingSphere;
        const RwSphere& b = geometry->morphTarget[end].boundingSphere;
        const float f = atomic->interpolator.position * atomic->interpolator.morph.recipTime;
        atomic->boundingSphere.radius = a.radius + (b.radius - a.radius) * f;
        atomic->boundingSphere.center = RwV3d{a.center.x + (b.center.x - a.center.x) * f,
                                              a.center.y + (b.center.y - a.center.y) * f,
                                              a.center.z + (b.center.z - a.center.z) * f};
    } else if (inRange) {
        atomic->boundingSphere = geometry->morphTarget[start].boundingSphere;
    } else if (count > 0) {
        atomic->boundingSphere = geometry->morphTarget[0].boundingSphere;
    }
    atomic->interpolator.morph.flags &= ~RpInterpolatorDirtySphere;
    atomic->object.object.privateFlags |= RpAtomicPrivateWorldBoundDirty;
}

const RwSphere* RpAtomicGetWorldBoundingSphere(RpAtomic* atomic) {
    // Has to precede the test of the private flag below, which this update sets.
    if (atomic->interpolator.morph.flags & RpInterpolatorDirtySphere)
        AtomicUpdateBoundingSphere(atomic);
    RwFrame* frame = RpAtomicGetFrame(atomic);
    // A frame with pending changes forces a new result even when the atomic's own flag is clear.
    const bool moved = frame && RwFrameGetDirtyFlags(frame) != 0;
    if (!moved && !(atomic->object.object.privateFlags & RpAtomicPrivateWorldBoundDirty))
        return &atomic->worldBoundingSphere;
    if (!frame) {
        // Without a frame the local space is the world's.
        atomic->worldBoundingSphere = atomic->boundingSphere;
    } else {
        const RwMatrix& matrix = *RwFrameGetWorldMatrix(frame);
        atomic->worldBoundingSphere.center = TransformPoint(atomic->boundingSphere.center, matrix);
        // Unless all rotation bits are set, the matrix may scale, and the radius grows by the
        // longest axis. Squares are compared so that one root is enough: axes of length 1, 2 and 3
        // give 1, 4 and 9, and the radius is multiplied by 3.
        if ((matrix.flags & RwMatrixFlagRotation) != RwMatrixFlagRotation) {
            float longest = SquaredLength(matrix.right);
            if (SquaredLength(matrix.up) > longest)
                longest = SquaredLength(matrix.up);
            if (SquaredLength(matrix.at) > longest)
                longest = SquaredLength(matrix.at);
            atomic->worldBoundingSphere.radius = atomic->boundingSphere.radius * RwTableSqrt(longest);
        } else {
            atomic->worldBoundingSphere.radius = atomic->boundingSphere.radius;
        }
    }
    atomic->object.object.privateFlags &= uint8_t(~RpAtomicPrivateWorldBoundDirty);
    return &atomic->worldBoundingSphere;
}

// Null means that no pipeline was found or that it failed; RpClumpRender counts either as a failed
// atomic.
RpAtomic* RpAtomicDefaultRender(RpAtomic* atomic) {
    RwPipeline* pipeline = atomic->pipeline;
    if (!pipeline) {
        RwPipeline** fallback = RwPipelineDefaultAtomic();
        pipeline = fallback ? *fallback : nullptr;
    }
    return pipeline && RwPipelineExecute(pipeline, atomic, 1) ? atomic : nullptr;
}

RwObjectHasFrame* RpAtomicSync(RwObjectHasFrame* object) {
    // The cast holds because `object` is the first member of RpAtomic. The world sphere is only
    // marked here and computed when next asked for.
    auto* atomic = reinterpret_cast<RpAtomic*>(object);
    if (atomic->interpolator.morph.flags & RpInterpolatorDirtySphere)
        AtomicUpdateBoundingSphere(atomic);
    atomic->object.object.privateFlags |= RpAtomicPrivateWorldBoundDirty;
    return object;
}
