/*
 * Builds a small engine world with its own light and camera, and takes it apart again. Each part
 * is joined to the world only if both exist, and the destructor tests the same conditions.
 */
#include "display/GUIScene.h"

#include "display/GUICamera.h"
#include "render/core/RwBBox.h"
#include "render/world/objects/RpLight.h"
#include "render/world/sectors/RpWorld.h"

namespace ED {

namespace {

constexpr int32_t AmbientLight = 2;

}  // namespace

CGUIScene::CGUIScene(int32_t width, int32_t height, int32_t depth) {
    RwBBox box;
    box.inf = {-Extent, -Extent, 0.0f};
    box.sup = {Extent, Extent, Extent};
    m_world = RpWorldCreate(&box);
    m_light = LightCreate(AmbientLight);
    if (m_light) {
        const RwRGBAReal white{1.0f, 1.0f, 1.0f, 1.0f};
        RpLightSetColor(m_light, &white);
        if (m_world)
            WorldAddLight(m_world, m_light);
    }
    m_camera = std::make_unique<CGUICamera>(width, height, depth);
    if (m_world && m_camera->GetEngineCamera())
        RpWorldAddCamera(m_world, m_camera->GetEngineCamera());
}

// The camera and light leave the world before they are destroyed, and the world goes last;
// otherwise it would still refer to dead objects.
CGUIScene::~CGUIScene() {
    if (m_world && m_camera->GetEngineCamera())
        RpWorldRemoveCamera(m_world, m_camera->GetEngineCamera());
    m_camera.reset();
    if (m_light) {
        if (m_world)
            WorldRemoveLight(m_world, m_light);
        LightDestroy(m_light);
    }
    if (m_world)
        WorldDestroy(m_world);
}

}  // namespace ED
