#include "BenchWindow.h"

#include <cstdlib>

namespace RenderBench {

Win32::HWND CreateBenchWindow(int width, int height) {
    static const bool registered = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        Win32::WNDCLASS windowClass;
        windowClass.wndProc = Win32::DefWindowProc;
        windowClass.className = "RenderBench";
        Win32::RegisterClass(windowClass);
        return true;
    }();
    (void)registered;
    return Win32::CreateWindow("RenderBench", "Bench", 0, 0, 0, width, height);
}

}  // namespace RenderBench
