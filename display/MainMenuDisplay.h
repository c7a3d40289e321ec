#pragma once

#include "display/Camera.h"

#include <cstdint>

namespace ED {

// The display of the main menu while no game runs: one camera of the given
// size (in pixels and bits per pixel; the screen's when a window too small
// for it takes no such camera) that is also the 2D toolkit's camera,
// cleared to the clear colour (transparent black), and the engine's window
// it shows in. Without a started engine it has no engine camera: nothing is
// cleared or shown and BeginUpdate answers false. It must go while the
// engine still runs.
class CMainMenuDisplay {
public:
    CMainMenuDisplay(int32_t width, int32_t height, int32_t depth);
    ~CMainMenuDisplay();
    CMainMenuDisplay(const CMainMenuDisplay&) = delete;
    CMainMenuDisplay& operator=(const CMainMenuDisplay&) = delete;

    void Release() { delete this; }
    CCamera& GetCamera() { return m_camera; }
    void* GetWindow() const { return m_window; }
    // Shows the camera's picture in the window.
    void Show() { m_camera.Show(m_window); }

private:
    // A camera that owns its engine camera.
    class CScreenCamera final : public CCamera {
    public:
        CScreenCamera(int32_t width, int32_t height, int32_t depth);
        ~CScreenCamera() override;
    };

    CScreenCamera m_camera;
    void* m_window = nullptr;
};

}  // namespace ED
