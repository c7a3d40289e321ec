#pragma once

#include "platform/win32/Window.h"

namespace RenderBench {

// A window on SDL's dummy video driver for the engine to open on; its class is registered once.
Win32::HWND CreateBenchWindow(int width, int height);

}  // namespace RenderBench
