#pragma once

#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "support/Image.h"

#include <cstdint>

struct RwCamera;

namespace WorldTest {

// The engine on the Direct3D 9 driver over the recording or the OpenGL back
// end (Mesa through EGL), with the plug-ins a test names attached, drawing
// into a window of the window layer through a camera at the origin looking
// along +z; shut down again when the fixture goes.
class CPluginSceneEngine {
public:
    using AttachFunction = int32_t (*)();

    // `windowClass` names the fixture's window class; `attach` attaches its plug-ins.
    CPluginSceneEngine(const char* windowClass, AttachFunction attach);
    ~CPluginSceneEngine();
    CPluginSceneEngine(const CPluginSceneEngine&) = delete;
    CPluginSceneEngine& operator=(const CPluginSceneEngine&) = delete;

    // False when the engine or the camera could not start. `profile` is the adapter's.
    bool Start(D3D9::BackEnd backEnd, int32_t width, int32_t height,
               const D3D9::AdapterProfile& profile = D3D9::StartingProfile());
    D3D9::CDevice& Device();
    // Begins the camera's update, clearing to the colour (with z).
    void BeginFrame(uint32_t argb = 0xFF000000);
    // Ends the update and presents.
    void EndFrame();
    // The frame last shown.
    QNTest::Image PresentedFrame();

    RwCamera* camera = nullptr;

private:
    const char* m_windowClass;
    AttachFunction m_attach;
    void* m_window = nullptr;
};

}  // namespace WorldTest
