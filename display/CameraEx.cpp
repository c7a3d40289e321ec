/*
 * Owns an engine camera for its whole life, attaches it to a world and keeps the view's
 * proportions in step with the raster size. Resize replaces the rasters itself, while FollowRaster
 * adapts the view to a colour raster whose size has already changed. Both record the size the view
 * was last fitted to.
 */
#include "display/CameraEx.h"

#include "render/core/RwCamera.h"
#include "render/core/RwRaster.h"
#include "render/world/sectors/RpWorld.h"

namespace ED {

namespace {

constexpr float NearClip = 100.0f;
constexpr float FarClip = 10000.0f;

// The new raster is made before the old one is destroyed, so a failed creation leaves the old one
// in place.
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

CCameraEx::CCameraEx(int32_t width, int32_t height, int32_t depth, RpWorld* world)
    : m_depth(depth), m_width(width), m_height(height) {
    m_engineCamera = CreateEngineCamera(width, height, depth);
    if (!m_engineCamera)
        return;
    RwCameraSetNearClipPlane(m_engineCamera, NearClip);
    RwCameraSetFarClipPlane(m_engineCamera, FarClip);
    // The world is remembered only when the camera was added, so the destructor removes just what
    // was attached.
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
    SetViewHeightFor(width, height);
}

// Going from 800 x 600 to 1600 x 900 gives a change of 900 x 800 / (1600 x 600) = 0.75, so a view
// height of 0.75 becomes 0.5625. Scaling the current height keeps a view that was not fitted to
// square pixels.
void CCameraEx::FollowRaster() {
    const RwRaster* raster = m_engineCamera ? m_engineCamera->frameBuffer : nullptr;
    if (!raster || raster->width <= 0 || raster->height <= 0 || m_width <= 0 || m_height <= 0 ||
        (raster->width == m_width && raster->height == m_height))
        return;
    // The view's height changes with the raster's proportions: back at the old
    // size the view is the old one.
    const double change = double(raster->height) * m_width / (double(raster->width) * m_height);
    const RwV2d window{m_engineCamera->viewWindow.x, static_cast<float>(m_engineCamera->viewWindow.y * change)};
    RwCameraSetViewWindow(m_engineCamera, &window);
    m_width = raster->width;
    m_height = raster->height;
}

// Needs an engine camera and a positive width. The view width stays: 0.5 at 1024 x 768 gives a
// height of 0.375.
void CCameraEx::SetViewHeightFor(int32_t width, int32_t height) {
    const float w = m_engineCamera->viewWindow.x;
    const RwV2d window{w, w * static_cast<float>(height) / static_cast<float>(width)};
    RwCameraSetViewWindow(m_engineCamera, &window);
    m_width = width;
    m_height = height;
}

}  // namespace ED
