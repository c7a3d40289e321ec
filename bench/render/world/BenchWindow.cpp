/*
 * Gives the render benches a window that needs no display and a Direct3D object that records
 * calls.
 */
#include "BenchWindow.h"

#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"

#include <cstdlib>

namespace RenderBench {

Win32::HWND CreateBenchWindow(int width, int height) {
    static const bool registered = [] {
        // The last argument 0 keeps a video driver already chosen in the environment. This has to
        // run before the first window is created.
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

D3D9::IDirect3D9* CreateRecordingDirect3D(D3D9::UINT sdkVersion) {
    return sdkVersion == D3D9::D3D_SDK_VERSION
               ? D3D9::CreateDirect3D(D3D9::BackEnd::Recording, D3D9::StartingProfile())
               : nullptr;
}

}  // namespace RenderBench
