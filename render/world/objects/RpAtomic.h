#pragma once

#include "render/core/RpAtomicServices.h"
#include "render/core/RwCamera.h"
#include "render/core/RwObjectHasFrame.h"
#include "render/core/RwPlugin.h"

#include <cstdint>

struct RpClump;
struct RpGeometry;
struct RwPipeline;

// The morph state of an atomic: flags, start and end targets, time and its
// reciprocal, then how far it has gone from the start towards the end.
struct RpAtomicInterpolator {
    RpInterpolator morph;
    float position;
};

// Interpolator flags: rebuild the instanced vertices, recompute the local
// sphere, and a change does not mark the frame dirty.
constexpr int32_t RpInterpolatorDirtyInstance = 0x01;
constexpr int32_t RpInterpolatorDirtySphere = 0x02;
constexpr int32_t RpInterpolatorNoFrameDirty = 0x04;

struct RpAtomic;
using RpAtomicCallBackRender = RpAtomic* (*)(RpAtomic* atomic);

// One geometry drawn at one frame, followed by the extensions of the atomic
// registry.
struct RpAtomic {
    RwObjectHasFrame object;  // type 1
    RwResEntry* repEntry;     // the driver's instanced data
    RpGeometry* geometry;     // one reference held
    RwSphere boundingSphere;  // in the frame's space
    RwSphere worldBoundingSphere;
    RpClump* clump;
    RwLLLink inClumpLink;
    RpAtomicCallBackRender renderCallBack;
    RpAtomicInterpolator interpolator;
    uint16_t renderFrame;
    RwLinkList llWorldSectorsInAtomic;  // ties to the world sectors it is in
    RwPipeline* pipeline;               // null: the engine's default
};

constexpr uint8_t RpObjectTypeAtomic = 1;
constexpr uint8_t rpATOMICCOLLISIONTEST = 0x01;
constexpr uint8_t rpATOMICRENDER = 0x04;
// Private flag: the world bounding sphere must be recomputed.
constexpr uint8_t RpAtomicPrivateWorldBoundDirty = 0x01;
// AtomicSetGeometry flag: keep the bounding sphere.
constexpr uint32_t rpATOMICSAMEBOUNDINGSPHERE = 0x01;

// Null when the free list is exhausted or an extension constructor failed.
RpAtomic* AtomicCreate();
// Same kind, flags, geometry, sphere, render callback, pipeline, interpolator
// and extensions; no frame.
RpAtomic* AtomicClone(RpAtomic* atomic);
RwBool RpAtomicDestroy(RpAtomic* atomic);

RpAtomic* AtomicSetGeometry(RpAtomic* atomic, RpGeometry* geometry, uint32_t flags);
RpAtomic* RpAtomicSetFrame(RpAtomic* atomic, RwFrame* frame);
inline RwFrame* RpAtomicGetFrame(const RpAtomic* atomic) {
    return static_cast<RwFrame*>(atomic->object.object.parent);
}
// The local sphere of the current morph state.
void AtomicUpdateBoundingSphere(RpAtomic* atomic);
// Brought up to date when the frame moved or the local sphere changed.
const RwSphere* RpAtomicGetWorldBoundingSphere(RpAtomic* atomic);
// Runs the atomic's pipeline, or the default atomic pipeline.
RpAtomic* RpAtomicDefaultRender(RpAtomic* atomic);
// The atomic's own frame-sync callback.
RwObjectHasFrame* RpAtomicSync(RwObjectHasFrame* object);

// The atomic registry (RpAtomicRegisterPlugin is in RpAtomicPlugins.h).
const RwPluginRegistry* AtomicGetRegistry();
