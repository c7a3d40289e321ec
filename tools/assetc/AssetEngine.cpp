/*
 * Starts the rendering engine for a tool that has no screen and takes it down again. The
 * constructor selects the recording back end, makes a small window, then runs the engine's init,
 * plug-in attach, open and start in that order, and the result is what Started reports. The
 * destructor undoes whatever stage was reached, read from the engine's global state, not from
 * m_started.
 */
#include "tools/assetc/AssetEngine.h"

#include "core/Exception.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwEngine.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/ext/EngineStartSteps.h"

#include <cstdio>
#include <cstdlib>

namespace QNTools {

namespace {

constexpr const char* WindowClass = "QNAssetCompiler";

// Turns an exception from the plug-in list into 0, so that the constructor's && chain stops before
// the engine is opened.
RwBool AttachEnginePlugins() {
    try {
        QNRw::AttachPluginList(QNRw::EnginePluginAttaches());
        return 1;
    } catch (const QN::CException& failure) {
        char message[256] = "a plug-in attach";
        failure.GetMessage(message, sizeof(message));
        std::fprintf(stderr, "qnassetc: %s failed\n", message);
        return 0;
    }
}

// Tests the state again after each step: a started engine is stopped, then closed if it is now
// open, then terminated, while one that failed to open goes straight to termination.
void ShutDown() {
    if (!g_rwEngineInstance)
        return;
    if (g_rwEngineInstance->state == RwEngineStateStarted)
        RwEngineStop();
    if (g_rwEngineInstance->state == RwEngineStateOpened)
        RwEngineClose();
    RwEngineTerm();
}

}  // namespace

CAssetEngine::CAssetEngine() {
    // No display is needed: the window layer's headless driver and the recording device.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    D3D9::SetDefaultBackEnd(D3D9::BackEnd::Recording);
    Win32::WNDCLASS windowClass;
    windowClass.wndProc = Win32::DefWindowProc;
    windowClass.className = WindowClass;
    Win32::RegisterClass(windowClass);
    m_window = Win32::CreateWindow(WindowClass, "qnassetc", 0, 0, 0, 64, 48);
    if (!m_window) {
        std::fprintf(stderr, "qnassetc: no window for the engine\n");
        return;
    }
    RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
    const RwEngineOpenParams params{m_window};
    // Each step needs the one before it, and && skips the rest after a failure. Plug-ins must
    // attach between init and open.
    m_started = RwEngineInit(nullptr, 0, 0) && AttachEnginePlugins() && RwEngineOpen(&params) && RwEngineStart();
    if (!m_started)
        std::fprintf(stderr, "qnassetc: the rendering engine did not start\n");
}

CAssetEngine::~CAssetEngine() {
    // The engine goes first because it was opened on this window.
    ShutDown();
    if (m_window)
        Win32::DestroyWindow(static_cast<Win32::HWND>(m_window));
}

}  // namespace QNTools
