#pragma once

#include <cstdint>

#include "Main/Services/DisplayService.h"

struct RwCamera;

namespace Framework {

// The main menu's camera until the display brings its own: an engine camera
// on a frame, drawing into a camera raster and a depth raster of the engine's
// screen size. It clears colour, depth and stencil to transparent black and
// shows its picture in the engine's window. Without a started engine there is
// no engine camera: nothing is cleared or shown and BeginUpdate answers false.
// It must be destroyed while the engine still runs.
class CEngineCamera : public IDisplayCamera {
public:
    CEngineCamera();
    ~CEngineCamera() override;
    CEngineCamera(const CEngineCamera&) = delete;
    CEngineCamera& operator=(const CEngineCamera&) = delete;

    void Clear() override;
    bool BeginUpdate() override;
    void EndUpdate() override;
    void Show() override;

    // Null when there is no engine camera.
    RwCamera* GetEngineCamera() const { return m_camera; }

private:
    RwCamera* m_camera = nullptr;
    void* m_window = nullptr;
};

}  // namespace Framework
