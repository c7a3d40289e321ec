#pragma once
// Render benches start the engine on the Direct3D 9 driver in a window of their own.
#include "platform/os/win32/Window.h"
#include "render/core/RwEngine.h"
#include "render/core/d3d9/RwD3D9Driver.h"

namespace BenchSupport {

// Ends the engine however far its start got, forgets the driver and closes the window.
inline void StopBenchEngine(bool started, Win32::HWND window) {
    if (started)
        RwEngineStop();
    if (g_rwEngineInstance && g_rwEngineInstance->state == RwEngineStateOpened)
        RwEngineClose();
    RwEngineTerm();
    RwEngineSetDriver(nullptr, nullptr);
    RwD3D9SetDirect3DCreate(nullptr);
    if (window)
        Win32::DestroyWindow(window);
}

}  // namespace BenchSupport
