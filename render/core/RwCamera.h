#pragma once

#include "render/core/RwBBox.h"
#include "render/core/RwImage.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwObjectHasFrame.h"
#include "render/core/RwPlugin.h"
#include "render/core/RwTypes.h"
#include "render/core/RwVector.h"

#include <cstdint>

// Cameras (engine module 0x405): an object attached to a frame that adds a
// projection, a view window and offset, clip distances and the rasters it
// renders into. At every synchronisation of its frame it rebuilds its view
// matrix, six frustum planes, eight frustum corners and their box. Begin and
// end update, clear and show go to the driver. Setters mark the frame dirty.
// Failures answer null after raising an RwError with plugin id 1.

struct RwCamera;
struct RwRaster;
struct RwStream;

struct RwSphere {
    RwV3d center;
    float radius;
};

struct RwPlane {
    RwV3d normal;
    float distance;
};

// A plane with the signs of its normal: 1 when the component is not negative.
struct RwFrustumPlane {
    RwPlane plane;
    uint8_t closestX;
    uint8_t closestY;
    uint8_t closestZ;
    uint8_t pad;
};

enum RwCameraProjection : int32_t {
    RwCameraPerspective = 1,
    RwCameraParallel = 2,
};

// Clear flags: frame buffer, z buffer, stencil.
enum RwCameraClearMode : int32_t {
    RwCameraClearImage = 1,
    RwCameraClearZ = 2,
    RwCameraClearStencil = 4,
};

// Frustum test answers.
enum RwFrustumTestResult : int32_t {
    RwFrustumOutside = 0,
    RwFrustumBoundary = 1,
    RwFrustumInside = 2,
};

constexpr uint8_t RwObjectTypeCamera = 4;

using RwCameraUpdateFunction = RwCamera* (*)(RwCamera* camera);

struct RwCamera {
    RwObjectHasFrame object;
    int32_t projectionType;
    RwCameraUpdateFunction beginUpdate;
    RwCameraUpdateFunction endUpdate;
    RwMatrix viewMatrix;
    RwRaster* frameBuffer;
    RwRaster* zBuffer;
    RwV2d viewWindow;
    RwV2d recipViewWindow;
    RwV2d viewOffset;
    float nearPlane;
    float farPlane;
    float fogPlane;
    float zScale;
    float zShift;
    // Far, near, then the four sides; normals point out of the frustum.
    RwFrustumPlane frustumPlanes[6];
    RwBBox frustumBoundBox;
    // Near corners 0-3, then far corners 0-3.
    RwV3d frustumCorners[8];
};

RwCamera* RwCameraCreate();
RwBool RwCameraDestroy(RwCamera* camera);
RwCamera* RwCameraSetViewWindow(RwCamera* camera, const RwV2d* viewWindow);
RwCamera* RwCameraSetViewOffset(RwCamera* camera, const RwV2d* offset);
RwCamera* RwCameraSetNearClipPlane(RwCamera* camera, float distance);
RwCamera* RwCameraSetFarClipPlane(RwCamera* camera, float distance);
// 1 or 2; another value raises 0x80000003 and answers null.
RwCamera* RwCameraSetProjection(RwCamera* camera, int32_t projection);
RwCamera* RwCameraBeginUpdate(RwCamera* camera);
// Brings the view matrix and frustum up to date with the camera's frame now,
// as a frame synchronisation does, without synchronising any other frame.
RwCamera* RwCameraSyncView(RwCamera* camera);
RwCamera* RwCameraEndUpdate(RwCamera* camera);
RwCamera* RwCameraClear(RwCamera* camera, RwRGBA* colour, int32_t flags);
// Presents the frame-buffer raster through the driver.
RwCamera* RwCameraShowRaster(RwCamera* camera, void* window, uint32_t flags);
// RwFrustumOutside, RwFrustumBoundary or RwFrustumInside.
int32_t RwCameraFrustumTestSphere(const RwCamera* camera, const RwSphere* sphere);
// Reads a camera chunk's contents (the stream after the camera chunk's header); the camera has no frame.
RwCamera* RwCameraStreamRead(RwStream* stream);

inline void RwCameraSetFrame(RwCamera* camera, RwFrame* frame) {
    RwObjectSetFrame(&camera->object, frame);
}
inline RwFrame* RwCameraGetFrame(const RwCamera* camera) {
    return static_cast<RwFrame*>(camera->object.object.parent);
}

int32_t RwCameraRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                               RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
int32_t RwCameraRegisterPluginStream(uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                                     RwPluginDataChunkWriteCallBack writeCB,
                                     RwPluginDataChunkGetSizeCallBack getSizeCB);
int32_t RwCameraGetPluginOffset(uint32_t pluginID);
// The camera registry, for the stream writers.
const RwPluginRegistry* RwCameraGetRegistry();

// Registers the camera module on the engine; false when that failed.
bool RwCameraPluginAttach();
