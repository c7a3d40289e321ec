/*
 * Builds the camera and the texture that rendering benches share. The caller owns what comes back,
 * and the camera's frame has to be destroyed separately from the camera.
 */
#include "BenchScene.h"

#include "render/core/RwRaster.h"
#include "tests/render/CameraTeardown.h"

namespace RenderBench {

bool MakeBenchCamera(int32_t width, int32_t height, float nearPlane, float farPlane, RwFrame*& frame,
                     RwCamera*& camera) {
    frame = RwFrameCreate();
    camera = RwCameraCreate();
    // Whichever of the two was made is still handed back, for the caller to destroy. Missing
    // buffers are not reported.
    if (!frame || !camera)
        return false;
    RwCameraSetFrame(camera, frame);
    camera->frameBuffer = RwRasterCreate(width, height, 0, rwRASTERTYPECAMERA);
    camera->zBuffer = RwRasterCreate(width, height, 0, rwRASTERTYPEZBUFFER);
    const RwV2d window{0.5f, 0.375f};
    RwCameraSetViewWindow(camera, &window);
    RwCameraSetNearClipPlane(camera, nearPlane);
    RwCameraSetFarClipPlane(camera, farPlane);
    return true;
}

void DestroyBenchCamera(RwCamera* camera) {
    QNTest::DestroyCameraAndBuffers(camera);
}

RwTexture* PatternTexture(uint8_t seed) {
    RwRaster* raster = RwRasterCreate(64, 64, 32, rwRASTERTYPETEXTURE | rwRASTERFORMAT8888);
    if (!raster)
        return nullptr;
    if (uint8_t* bits = RwRasterLock(raster, 0, rwRASTERLOCKWRITE)) {
        // Keeps the low byte of position times seed with bit 0x40 set: with seed 13, byte 1 is 13
        // | 64 = 77. No byte is below 64.
        for (int32_t at = 0; at < raster->stride * raster->height; ++at)
            bits[at] = uint8_t(at * seed | 0x40);
        RwRasterUnlock(raster);
    }
    return RwTextureCreate(raster);
}

}  // namespace RenderBench
