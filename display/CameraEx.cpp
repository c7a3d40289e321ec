#include "display/CameraEx.h"

#include "render/core/RwCamera.h"
#include "render/core/RwRaster.h"
#include "render/world/sectors/RpWorld.h"

namespace ED {

namespace {

constexpr float NearClip = 100.0f;
constexpr float FarClip = 10000.0f;

bool ReplaceRaster(RwRaster*& raster, int32_t width, int32_t height, int32_t depth, int32_t type) {
    RwRaster* made = RwRasterCreate(width, height, depth, type);
    if (!made)
        return false;
    if (raster)
        RwRasterDestroy(raster);
    raster = made;
    return true;
}

}  // namespace

CCameraEx::CCameraEx(int32_t width, int32_t height, int32_t depth, RpWorld* world) : m_depth(depth) {
    m_engineCamera = CreateEngineCamera(width, height, depth);
    if (!m_engineCamera)
        return;
    RwCameraSetNearClipPlane(m_engineCamera, NearClip);
    RwCameraSetFarClipPlane(m_engineCamera, FarClip);
    if (world && RpWorldAddCamera(world, m_engineCamera))
        m_world = world;
}

CCameraEx::~CCameraEx() {
    if (!m_engineCamera)
        return;
    if (m_world)
        RpWorldRemoveCamera(m_world, m_engineCamera);
    DestroyEngineCamera(m_engineCamera);
}

void CCameraEx::Resize(int32_t width, int32_t height) {
    if (!m_engineCamera || width <= 0 || height <= 0)
        return;
    ReplaceRaster(m_engineCamera->frameBuffer, width, height, m_depth, RwRasterTypeCamera);
    ReplaceRaster(m_engineCamera->zBuffer, width, height, m_depth, RwRasterTypeZBuffer);
    const float w = m_engineCamera->viewWindow.x;
    const RwV2d window{w, w * static_cast<float>(height) / static_cast<float>(width)};
    RwCameraSetViewWindow(m_engineCamera, &window);
}

}  // namespace ED
