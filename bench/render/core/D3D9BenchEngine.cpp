/*
 * Gives render benches a window and an engine on the Direct3D 9 driver. A BenchWindow must exist
 * before StartD3D9Engine, which takes its handle, and outlive EndD3D9Engine. The creating function
 * and the driver are settings of the process, put in place before the engine starts and cleared
 * after it ends.
 */
#include "D3D9BenchEngine.h"

#include <cstdlib>

namespace RenderBench {

namespace {

constexpr const char* WindowClass = "RenderCoreBench";

void RegisterWindowClass() {
    // The static makes this happen once, however many windows are made.
    static const bool registered = [] {
        // Set before the first window is created; a value already in the environment is kept.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        Win32::WNDCLASS windowClass;
        windowClass.wndProc = Win32::DefWindowProc;
        windowClass.className = WindowClass;
        Win32::RegisterClass(windowClass);
        return true;
    }();
    (void)registered;
}

}  // namespace

BenchWindow::BenchWindow(int width, int height) {
    RegisterWindowClass();
    m_window = Win32::CreateWindow(WindowClass, "Bench", 0, 0, 0, width, height);
}

BenchWindow::~BenchWindow() {
    if (m_window)
        Win32::DestroyWindow(m_window);
}

bool StartD3D9Engine(Win32::HWND window, RwD3D9Direct3DCreateFunction create, RwDriverPluginHook attach,
                     uint32_t arenaSize) {
    RwD3D9SetDirect3DCreate(create);
    RwEngineSetDriver(RwD3D9System, attach);
    RwEngineOpenParams params{window};
    // The first step that fails skips the rest.
    return RwEngineInit(nullptr, 0, arenaSize) && RwEngineOpen(&params) && RwEngineStart();
}

void EndD3D9Engine(bool started) {
    if (started)
        RwEngineStop();
    RwEngineClose();
    RwEngineTerm();
    RwEngineSetDriver(nullptr, nullptr);
    RwD3D9SetDirect3DCreate(nullptr);
}

}  // namespace RenderBench
