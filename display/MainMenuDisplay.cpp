#include "display/MainMenuDisplay.h"

#include "render/ext/Engine.h"

namespace ED {

CMainMenuDisplay::CScreenCamera::CScreenCamera(int32_t width, int32_t height, int32_t depth) {
    // The managers exist only while the engine is started.
    QNRw::IEngine* engine = QNRw::GetEngine();
    if (!engine || !engine->effects)
        return;
    m_engineCamera = CreateEngineCamera(width, height, depth);
    if (!m_engineCamera) {
        // A window smaller than the asked size takes no larger camera raster: the screen's then.
        uint32_t screenWidth = 0, screenHeight = 0, screenDepth = 0;
        engine->GetScreenSize(screenWidth, screenHeight, screenDepth);
        m_engineCamera = CreateEngineCamera(static_cast<int32_t>(screenWidth), static_cast<int32_t>(screenHeight),
                                            static_cast<int32_t>(screenDepth));
    }
    SetFlags(Flag2DToolkitCamera);
}

CMainMenuDisplay::CScreenCamera::~CScreenCamera() {
    DestroyEngineCamera(m_engineCamera);
}

CMainMenuDisplay::CMainMenuDisplay(int32_t width, int32_t height, int32_t depth) : m_camera(width, height, depth) {
    if (const QNRw::IEngine* engine = QNRw::GetEngine())
        m_window = engine->window;
}

CMainMenuDisplay::~CMainMenuDisplay() = default;

}  // namespace ED
