#pragma once

#include "platform/os/win32/Types.h"

#include <cstdint>

struct SDL_Window;

// What the window layer keeps per window; shared by Window.cpp and
// MessageQueue.cpp only.
namespace Win32 {

class CWindow {
public:
    SDL_Window* sdlWindow = nullptr;
    WNDPROC wndProc = nullptr;
    LPARAM userData = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    // Set by SW_MINIMIZE, cleared by showing; the dummy driver keeps no such state.
    bool minimised = false;
};

// The live window with this SDL window id, or null.
HWND FindWindowBySdlId(uint32_t sdlWindowId);
// The first live window, or null.
HWND FirstWindow();

}  // namespace Win32
