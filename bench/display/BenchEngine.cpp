/*
 * Brings up the engine on a window for the display benchmarks and takes it down again. A failed
 * start leaves no engine, which Started() reports, so callers ask it before they use anything that
 * needs one.
 */
#include "bench/display/BenchEngine.h"

#include "platform/devices/d3d9/BackEnd.h"
#include "render/ext/Engine.h"

namespace DisplayBench {

CBenchEngine::CBenchEngine() {
    // The static runs the registration once per process, however many engines are made.
    static const bool registered = [] {
        Win32::WNDCLASS windowClass;
        windowClass.wndProc = Win32::DefWindowProc;
        windowClass.className = "DisplayBench";
        return Win32::RegisterClass(windowClass) != 0;
    }();
    (void)registered;
    D3D9::SetDefaultBackEnd(D3D9::BackEnd::Recording);
    m_window = Win32::CreateWindow("DisplayBench", "Display", 0, 0, 0, 64, 48);
    QNRw::SEngineSettings settings;
    settings.window = m_window;
    try {
        QNRw::CreateEngine(settings);
    } catch (...) {
        // Started() says so.
    }
}

CBenchEngine::~CBenchEngine() {
    // The engine goes before the window it was given.
    if (QNRw::GetEngine())
        QNRw::GetEngine()->Release();
    Win32::DestroyWindow(m_window);
}

bool CBenchEngine::Started() const {
    return QNRw::GetEngine() != nullptr;
}

}  // namespace DisplayBench
