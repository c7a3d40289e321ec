/*
 * Sets up an engine camera whose view covers the screen with one world unit to a pixel. The
 * constructor and Resize share the same layout step; clip planes and projection are set once, as
 * they do not depend on the size.
 */
#include "display/GUICamera.h"

#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"

namespace ED {

namespace {

constexpr float NearClip = 100.0f;
constexpr float FarClip = 10000.0f;

// Mirrored in x and y, centred on the screen: x and y come out as pixels.
void LayOut(RwCamera* camera, int32_t width, int32_t height) {
    // Scaling with replace discards the earlier matrix, so repeated resizing does not add up. The
    // window takes half sizes: at 800 x 600 the camera stands at (400, 300) and sees 400 and 300
    // units to either side.
    RwFrame* frame = RwCameraGetFrame(camera);
    const RwV3d mirror{-1.0f, -1.0f, 1.0f};
    const RwV3d centre{width * 0.5f, height * 0.5f, 0.0f};
    RwFrameScale(frame, &mirror, RwCombineReplace);
    RwFrameTranslate(frame, &centre, RwCombinePostConcat);
    const RwV2d window{width * 0.5f, height * 0.5f};
    RwCameraSetViewWindow(camera, &window);
}

}  // namespace

CGUICamera::CGUICamera(int32_t width, int32_t height, int32_t depth) {
    m_engineCamera = CreateEngineCamera(width, height, depth);
    if (!m_engineCamera)
        return;
    LayOut(m_engineCamera, width, height);
    RwCameraSetNearClipPlane(m_engineCamera, NearClip);
    RwCameraSetFarClipPlane(m_engineCamera, FarClip);
    RwCameraSetProjection(m_engineCamera, RwCameraParallel);
}

CGUICamera::~CGUICamera() {
    DestroyEngineCamera(m_engineCamera);
}

void CGUICamera::Resize(int32_t width, int32_t height) {
    if (m_engineCamera)
        LayOut(m_engineCamera, width, height);
}

}  // namespace ED
