/*
 * Owns one RenderWare camera together with its frame and two rasters. The constructor takes the
 * size and the window from the engine once, and the other methods forward to RenderWare only when
 * that camera exists. A picture goes through Clear, BeginUpdate, EndUpdate and Show, and EndUpdate
 * belongs only after a BeginUpdate that answered true.
 */
#include "Main/Services/EngineCamera.h"

#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/ext/Engine.h"

namespace Framework {
namespace {

constexpr int32_t ClearAll = RwCameraClearImage | RwCameraClearZ | RwCameraClearStencil;

// Also takes a half-built camera, so each part is tested before its release. RwCameraDestroy frees
// neither rasters nor frame, so they must go first.
void DestroyEngineCamera(RwCamera* camera) {
    if (camera->zBuffer)
        RwRasterDestroy(camera->zBuffer);
    if (camera->frameBuffer)
        RwRasterDestroy(camera->frameBuffer);
    camera->zBuffer = camera->frameBuffer = nullptr;
    if (RwFrame* frame = RwCameraGetFrame(camera)) {
        // Detached first, so that the camera holds no pointer to a destroyed frame.
        RwCameraSetFrame(camera, nullptr);
        RwFrameDestroy(frame);
    }
    RwCameraDestroy(camera);
}

// A camera on a frame with a camera raster and a depth raster; null (and
// nothing left behind) when a step fails.
RwCamera* CreateEngineCamera(uint32_t width, uint32_t height, uint32_t depth) {
    RwCamera* camera = RwCameraCreate();
    if (!camera)
        return nullptr;
    RwFrame* frame = RwFrameCreate();
    if (frame)
        RwCameraSetFrame(camera, frame);
    camera->frameBuffer = RwRasterCreate(int32_t(width), int32_t(height), int32_t(depth), rwRASTERTYPECAMERA);
    camera->zBuffer = RwRasterCreate(int32_t(width), int32_t(height), 0, rwRASTERTYPEZBUFFER);
    // One test covers the three parts, since the clean-up copes with a missing one.
    if (!frame || !camera->frameBuffer || !camera->zBuffer) {
        DestroyEngineCamera(camera);
        return nullptr;
    }
    return camera;
}

}  // namespace

CEngineCamera::CEngineCamera() {
    QNRw::IEngine* engine = QNRw::GetEngine();
    if (!engine || !engine->effects)  // the managers exist only while the engine is started
        return;
    uint32_t width = 0, height = 0, depth = 0;
    engine->GetScreenSize(width, height, depth);
    m_camera = CreateEngineCamera(width, height, depth);
    m_window = engine->window;
}

CEngineCamera::~CEngineCamera() {
    if (m_camera)
        DestroyEngineCamera(m_camera);
}

void CEngineCamera::Clear() {
    if (!m_camera)
        return;
    RwRGBA colour{0, 0, 0, 0};
    RwCameraClear(m_camera, &colour, ClearAll);
}

bool CEngineCamera::BeginUpdate() {
    return m_camera && RwCameraBeginUpdate(m_camera);
}

void CEngineCamera::EndUpdate() {
    if (m_camera)
        RwCameraEndUpdate(m_camera);
}

void CEngineCamera::Show() {
    if (m_camera)
        RwCameraShowRaster(m_camera, m_window, 0);
}

}  // namespace Framework
