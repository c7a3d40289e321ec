#pragma once

#include "platform/devices/d3d9/D3D9.h"
#include "platform/os/win32/Window.h"

namespace RenderBench {

// A window on SDL's dummy video driver for the engine to open on; its class is registered once.
Win32::HWND CreateBenchWindow(int width, int height);

// The engine's Direct3D entry for benches: the recording back end with the
// starting profile; null for another SDK version.
D3D9::IDirect3D9* CreateRecordingDirect3D(D3D9::UINT sdkVersion);

}  // namespace RenderBench
