/*
 * Wraps the engine's camera calls with null checks and builds or tears down a camera together with
 * its frame and two rasters. A drawing pass runs from BeginUpdate to EndUpdate, and Show then
 * presents the result. EndUpdate should follow only a BeginUpdate that answered true.
 */
#include "display/Camera.h"

#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/ext/DisplaySupport.h"
#include "render/world/toolkit2d/Rt2DDevice.h"

namespace ED {

namespace {

constexpr int32_t ClearAll = RwCameraClearImage | RwCameraClearZ | RwCameraClearStencil;

void DestroyRaster(RwRaster*& raster) {
    if (raster)
        RwRasterDestroy(raster);
    raster = nullptr;
}

}  // namespace

void CCamera::Resize(int32_t, int32_t) {}

void CCamera::Clear() {
    if (!m_engineCamera)
        return;
    // The colour is unpacked from the top byte down: 0x11223344 gives red 0x11, green 0x22, blue
    // 0x33 and alpha 0x44.
    RwRGBA colour{static_cast<uint8_t>(m_clearColor >> 24), static_cast<uint8_t>(m_clearColor >> 16),
                  static_cast<uint8_t>(m_clearColor >> 8), static_cast<uint8_t>(m_clearColor)};
    RwCameraClear(m_engineCamera, &colour, ClearAll);
}

bool CCamera::BeginUpdate() {
    if (!m_engineCamera || !RwCameraBeginUpdate(m_engineCamera))
        return false;
    if ((m_flags & Flag2DToolkitCamera) && Rt2DDeviceGetCamera() != m_engineCamera)
        Rt2DDeviceSetCamera(m_engineCamera);
    return true;
}

void CCamera::EndUpdate() {
    if (m_engineCamera)
        RwCameraEndUpdate(m_engineCamera);
}

void CCamera::Show(void* window) {
    if (m_engineCamera)
        RwCameraShowRaster(m_engineCamera, window, 0);
}

RwCamera* CCamera::CreateEngineCamera(int32_t width, int32_t height, int32_t depth) {
    RwCamera* camera = QNRw::CreateCameraWithFrame();
    if (!camera)
        return nullptr;
    camera->frameBuffer = RwRasterCreate(width, height, depth, RwRasterTypeCamera);
    camera->zBuffer = camera->frameBuffer ? RwRasterCreate(width, height, depth, RwRasterTypeZBuffer) : nullptr;
    // A missing colour raster leaves the depth raster null as well, so one test catches both
    // failures.
    if (!camera->zBuffer) {
        DestroyEngineCamera(camera);
        return nullptr;
    }
    return camera;
}

// Also accepts a half-built camera, which CreateEngineCamera relies on. The caller's own pointer
// is not cleared.
void CCamera::DestroyEngineCamera(RwCamera* camera) {
    if (!camera)
        return;
    DestroyRaster(camera->zBuffer);
    DestroyRaster(camera->frameBuffer);
    if (RwFrame* frame = RwCameraGetFrame(camera)) {
        // Detached first, so the camera does not refer to a destroyed frame.
        RwCameraSetFrame(camera, nullptr);
        RwFrameDestroy(frame);
    }
    RwCameraDestroy(camera);
}

}  // namespace ED
