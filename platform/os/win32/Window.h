#pragma once

#include "platform/os/win32/Types.h"

// The game's top-level window over SDL. A window class names the window
// procedure; windows of it receive the messages of the message queue
// (MessageQueue.h). Headless, the same calls work on SDL's dummy driver:
// windows exist but nothing is drawn. Sizes are client sizes in pixels.
namespace Win32 {

enum : UINT { CS_BYTEALIGNWINDOW = 0x2000 };
enum : uint32_t { WS_CAPTION = 0x00C00000, WS_SYSMENU = 0x00080000, WS_MAXIMIZE = 0x01000000 };
enum ShowCommand : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_MINIMIZE = 6 };
enum : int { GWLP_USERDATA = -21, GWL_STYLE = -16, GWL_EXSTYLE = -20 };
enum : UINT { SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4 };
enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1 };

struct WNDCLASS {
    UINT style = 0;
    WNDPROC wndProc = nullptr;
    const char* className = nullptr;
};

// Registers a class; 0 when the name is missing, taken or there is no procedure.
ATOM RegisterClass(const WNDCLASS& windowClass);
// Creates a hidden window of a registered class; null on failure.
HWND CreateWindow(const char* className, const char* title, uint32_t style, int x, int y, int width, int height);
bool DestroyWindow(HWND window);
bool ShowWindow(HWND window, int command);
// Turns a client rectangle into the window rectangle. Decorations are the
// desktop's, outside the rectangle SDL sizes, so the rectangle stays as it is.
bool AdjustWindowRect(RECT& rect, uint32_t style, bool menu);
// GWLP_USERDATA, GWL_STYLE and GWL_EXSTYLE (kept, not applied); answers the previous value.
LPARAM SetWindowLongPtr(HWND window, int index, LPARAM value);
LPARAM GetWindowLongPtr(HWND window, int index);
// As AdjustWindowRect; the extended style adds no decoration either.
bool AdjustWindowRectEx(RECT& rect, uint32_t style, bool menu, uint32_t exStyle);
// Windows here have no menu bar: null.
void* GetMenu(HWND window);
// {0, 0, client width, client height}.
bool GetClientRect(HWND window, RECT& rect);
// True while minimised (SW_MINIMIZE until the window is shown again).
bool IsIconic(HWND window);
// Moves and sizes the window as `flags` (SWP_NOMOVE, SWP_NOSIZE) allow; the
// z order is not kept by this layer.
bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// Shows the window full screen in a mode of `width` x `height`: without a
// frame, at the screen's top-left corner and of that size; on a display that
// has such a mode, also in the window system's full-screen state. False for
// a window that is not live or an empty size.
bool SetWindowFullScreen(HWND window, int width, int height);
// The window with the keyboard focus, or null.
HWND GetActiveWindow();
// The same window, as the keyboard focus.
HWND GetFocus();
// Puts the cursor at a point in screen co-ordinates inside the window with the
// keyboard focus; false (nothing moves) without such a window or a real display.
bool SetCursorPos(int x, int y);
// The window's rectangle in screen co-ordinates.
bool GetWindowRect(HWND window, RECT& rect);
// The client area's top-left corner in screen co-ordinates.
bool GetClientOrigin(HWND window, int& x, int& y);
// Size of the primary screen; 0 when unknown.
int GetSystemMetrics(int index);
// Bit 0x8000 is set while the key is down (VK_SHIFT, VK_CONTROL, VK_MENU).
int16_t GetKeyState(int virtualKey);
// The handling of messages a window procedure leaves alone.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace Win32
