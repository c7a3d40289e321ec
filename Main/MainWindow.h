#pragma once

#include "platform/os/win32/Types.h"

#include <cstdint>
#include <functional>

// The program's one window and the main loop.
namespace Framework {

constexpr const char* WindowClassName = "TheDorvainsAshgroveClass";
// Posted to the window to cut a message pump short (PumpMessages).
constexpr Win32::UINT WM_BREAK_PUMP = 40001;

struct SClientSize {
    uint32_t width = 1024;
    uint32_t height = 768;
};

// The client size for a "DefaultWindowWidth" value (null when missing): above
// 1024 the width is capped at 2048 and cut to a multiple of 16, the height is
// three quarters of it; else 1024 x 768.
SClientSize ClientSizeForWidth(const uint32_t* defaultWindowWidth);
// The client size the registry asks for (local machine, "Development").
SClientSize ReadWindowClientSize();

// Registers the window class; 0 on failure.
Win32::ATOM RegisterWindowClass();
// Creates the (hidden) window at 8, 8 with the product title; null on failure.
Win32::HWND CreateMainWindow();
Win32::LRESULT WindowProc(Win32::HWND window, Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam);

// Whether the program has a window the loop must leave time to others for.
enum class LoopKind { Windowed, Headless };

// Dispatches every waiting message; runs `frame` whenever none waits.
// Windowed, it sleeps 10 ms after a frame while the window is inactive;
// headless it never sleeps. Answers the quit message's parameter.
int RunMainLoop(const std::function<void()>& frame, LoopKind kind = LoopKind::Windowed);
// Takes and dispatches every waiting message. False at once when message
// 40001 comes (it is then handled) or the quit message (it stays queued for
// the main loop); true when the queue is empty.
bool PumpMessages();

}  // namespace Framework
