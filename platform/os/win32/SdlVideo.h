#pragma once

#include "platform/os/win32/Types.h"

#include <cstdint>

struct SDL_Window;

// Starts SDL's video once for the window layer (the dummy driver when
// headless). False when it cannot be started.
namespace Win32 {

bool EnsureVideo();

// True when video runs on a real display (not the dummy or offscreen driver);
// starts video when it has not been.
bool HasDisplay();

// SDL flags every window is made with: OpenGL-capable on a real display, so
// that a device can draw into it.
uint32_t WindowCreationFlags();

// The SDL window behind a live window of this layer, or null.
SDL_Window* SdlWindowOf(HWND window);

}  // namespace Win32
