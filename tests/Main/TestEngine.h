#pragma once
// The engine object started as the game starts it, over a window of its own
// on one back end of the device. Destruction releases the engine, the
// driver's hooks and the window.
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Types.h"
#include "render/ext/EngineSettings.h"

#include <cstdint>

namespace QNRw {
class IEngine;
}

namespace QNTest {

class CTestEngine {
public:
    // With `shaders` the device offers vertex and pixel shaders (D3D9::OfferShaders).
    CTestEngine(D3D9::BackEnd backEnd, int32_t width, int32_t height, bool shaders = false);
    ~CTestEngine();
    CTestEngine(const CTestEngine&) = delete;
    CTestEngine& operator=(const CTestEngine&) = delete;

    // Starts the engine with the settings, their window, size and depth filled
    // in; false when it cannot start (on OpenGL: no OpenGL 4.5 through EGL).
    bool Start(QNRw::SEngineSettings settings = {});
    QNRw::IEngine* Engine() const { return m_engine; }

private:
    D3D9::BackEnd m_backEnd;
    bool m_shaders;
    int32_t m_width;
    int32_t m_height;
    Win32::HWND m_window{};
    QNRw::IEngine* m_engine = nullptr;
};

}  // namespace QNTest
