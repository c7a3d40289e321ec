#pragma once

#include "render/core/RwObject.h"
#include "render/core/RwPlugin.h"
#include "render/core/RwTypes.h"

#include <cstdint>

struct RpAtomic;
struct RpLight;
struct RwCamera;
struct RwFrame;

struct RpClump;
using RpClumpCallBack = RpClump* (*)(RpClump* clump, void* data);
using RpAtomicCallBack = RpAtomic* (*)(RpAtomic* atomic, void* data);
using RpLightCallBack = RpLight* (*)(RpLight* light, void* data);
using RwCameraCallBack = RwCamera* (*)(RwCamera* camera, void* data);

// A model: atomics, lights and cameras over one frame hierarchy, followed by
// the extensions of the clump registry. New members go to the head of a list.
struct RpClump {
    RwObject object;  // type 2; parent is the root frame
    RwLinkList atomicList;
    RwLinkList lightList;
    RwLinkList cameraList;
    RwLLLink inWorldLink;
    RpClumpCallBack callback;  // the default answers its clump
};

constexpr uint8_t RpObjectTypeClump = 2;

RpClump* RpClumpCreate();
// Destroys every atomic, light and camera and the frame hierarchy; true.
RwBool RpClumpDestroy(RpClump* clump);
// Copies the frame hierarchy and the atomics on it, the callback and the
// extensions. Null when something could not be copied or an atomic has no
// frame in the clump's hierarchy ({2, 5}); no partial copy is left behind.
RpClump* RpClumpClone(RpClump* clump);

inline RwFrame* RpClumpGetFrame(const RpClump* clump) {
    return static_cast<RwFrame*>(clump->object.parent);
}
RpClump* RpClumpSetFrame(RpClump* clump, RwFrame* frame);

RpClump* RpClumpAddAtomic(RpClump* clump, RpAtomic* atomic);
RpClump* RpClumpRemoveAtomic(RpClump* clump, RpAtomic* atomic);
RpClump* RpClumpAddLight(RpClump* clump, RpLight* light);
RpClump* RpClumpRemoveLight(RpClump* clump, RpLight* light);
RpClump* RpClumpAddCamera(RpClump* clump, RwCamera* camera);
RpClump* RpClumpRemoveCamera(RpClump* clump, RwCamera* camera);

// Call the callback for each member in list order until it answers null;
// the callback may destroy the member it is given.
RpClump* RpClumpForAllAtomics(RpClump* clump, RpAtomicCallBack callback, void* data);
RpClump* RpClumpForAllLights(RpClump* clump, RpLightCallBack callback, void* data);
RpClump* RpClumpForAllCameras(RpClump* clump, RwCameraCallBack callback, void* data);

// Renders every atomic with the render flag; null when one of them failed.
RpClump* RpClumpRender(RpClump* clump);

int32_t ClumpRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                            RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
int32_t ClumpGetPluginOffset(uint32_t pluginID);
const RwPluginRegistry* ClumpGetRegistry();

// The clump membership of a camera; null before the modules are attached.
struct RpClumpMembership;
RpClumpMembership* RwCameraGetClumpMembership(RwCamera* camera);
