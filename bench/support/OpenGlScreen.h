#pragma once

#include "platform/os/win32/Window.h"

struct RwCamera;

namespace BenchSupport {

// A window with the engine started on the OpenGL device through EGL, the
// engine's file system over the game's files and a camera of the window's
// size: what the GUI and menu benches draw on. Textures are read from
// "graphics\textures\"; the caller registers the image formats it needs.
class COpenGlScreen {
public:
    COpenGlScreen() = default;
    ~COpenGlScreen();
    COpenGlScreen(const COpenGlScreen&) = delete;
    COpenGlScreen& operator=(const COpenGlScreen&) = delete;

    // False when OpenGL or the engine's start is missing.
    bool Start(const char* name, int width, int height);
    RwCamera* Camera() const { return m_camera; }

private:
    Win32::HWND m_window = nullptr;
    RwCamera* m_camera = nullptr;
    bool m_started = false;
    bool m_filesOpen = false;
};

}  // namespace BenchSupport
