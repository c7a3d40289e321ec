#pragma once
// Tests and benchmarks make cameras with their own frame and buffers; this ends them.
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"

namespace QNTest {

// Destroys the camera, its frame and raster buffers, whichever it has; null does nothing.
inline void DestroyCameraAndBuffers(RwCamera* camera) {
    if (!camera)
        return;
    RwFrame* frame = RwCameraGetFrame(camera);
    if (camera->frameBuffer)
        RwRasterDestroy(camera->frameBuffer);
    if (camera->zBuffer)
        RwRasterDestroy(camera->zBuffer);
    camera->frameBuffer = camera->zBuffer = nullptr;
    RwCameraSetFrame(camera, nullptr);
    RwCameraDestroy(camera);
    if (frame)
        RwFrameDestroy(frame);
}

}  // namespace QNTest
