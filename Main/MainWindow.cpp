/*
 * Creates the main window, handles its messages and drives the frames. RegisterWindowClass must
 * come before CreateMainWindow. Input messages are translated and posted to the sink in the
 * window's user data, or dropped while there is none. RunMainLoop empties the message queue before
 * each frame and reads g_Active, which WindowProc keeps up to date.
 */
#include "Main/MainWindow.h"

#include "Main/Framework/MouseCursorManager.h"
#include "Main/InputMessages.h"
#include "Main/ProgramState.h"
#include "core/Registry.h"
#include "platform/os/win32/MessageQueue.h"
#include "platform/os/win32/SystemInfo.h"
#include "platform/os/win32/Window.h"

namespace Framework {

namespace {

// Without a sizing border the user cannot drag the window to another size.
constexpr uint32_t WindowStyle = Win32::WS_CAPTION | Win32::WS_SYSMENU;

// The sink the entry stored as the window's user data; null before that.
QN::IPostEvent* InputSink(Win32::HWND window) {
    return reinterpret_cast<QN::IPostEvent*>(Win32::GetWindowLongPtr(window, Win32::GWLP_USERDATA));
}

void Post(Win32::HWND window, const QN::CEvent& event) {
    if (QN::IPostEvent* sink = InputSink(window))
        sink->PostEvent(event);
}

}  // namespace

SClientSize ClientSizeForWidth(const uint32_t* defaultWindowWidth) {
    SClientSize size;
    // A width of 1024 or less, or none, keeps the default size. Others are capped at 2048 and
    // rounded down to a multiple of 16, which makes the 4:3 height exact: 1300 gives 1296 x 972,
    // and 3000 gives 2048 x 1536.
    if (defaultWindowWidth && *defaultWindowWidth > 1024) {
        uint32_t width = *defaultWindowWidth > 2048 ? 2048 : *defaultWindowWidth;
        size.width = width & ~0xFu;
        size.height = (size.width / 4) * 3;
    }
    return size;
}

SClientSize ReadWindowClientSize() {
    uint32_t width = 0;
    bool present = QN::ReadRegistryDword(QN::RegistryLocalMachine, ProductKey, "Development", "DefaultWindowWidth", width);
    return ClientSizeForWidth(present ? &width : nullptr);
}

Win32::ATOM RegisterWindowClass() {
    Win32::WNDCLASS windowClass;
    windowClass.style = Win32::CS_BYTEALIGNWINDOW;
    windowClass.wndProc = WindowProc;
    windowClass.className = WindowClassName;
    return Win32::RegisterClass(windowClass);
}

Win32::HWND CreateMainWindow() {
    SClientSize size = ReadWindowClientSize();
    Win32::RECT rect{0, 0, static_cast<int32_t>(size.width), static_cast<int32_t>(size.height)};
    // The rectangle grows around the client area and its left and top can become negative, so the
    // window's size is taken from the differences.
    Win32::AdjustWindowRect(rect, WindowStyle, false);
    return Win32::CreateWindow(WindowClassName, g_ProductTitle, WindowStyle, 8, 8, rect.right - rect.left,
                               rect.bottom - rect.top);
}

Win32::LRESULT WindowProc(Win32::HWND window, Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam) {
    QN::CMouseEvent mouse;
    if (QN::TranslateMouseMessage(mouse, window, message, wParam, lParam)) {
        Post(window, mouse);
        return 0;
    }
    // Keys never reach the default handling, so Alt+F4 posts no quit.
    QN::CKeyEvent key;
    if (QN::TranslateKeyMessage(key, message, wParam, lParam)) {
        Post(window, key);
        return 0;
    }
    QN::CKeyPressEvent character;
    if (QN::TranslateCharMessage(character, message, wParam, lParam)) {
        Post(window, character);
        return 0;
    }
    switch (message) {
    case Win32::WM_SETCURSOR:
        if (g_MouseCursorManager != nullptr)
            g_MouseCursorManager->UpdateCursor();
        // The default handling is skipped, as it could set another cursor over the game's.
        return 0;
    case Win32::WM_ACTIVATE:
        // Only the low word tells the activation; the high word is the minimised state.
        g_Active = Win32::LoWord(wParam) != Win32::WA_INACTIVE;
        if (g_Active && g_MouseCursorManager != nullptr)
            g_MouseCursorManager->UpdateCursor();
        return 0;
    case Win32::WM_CLOSE:
    case Win32::WM_DESTROY:
        // This only asks the loop to end; the window is not destroyed here.
        Win32::PostQuitMessage(0);
        return 0;
    default:
        return Win32::DefWindowProc(window, message, wParam, lParam);
    }
}

int RunMainLoop(const std::function<void()>& frame, LoopKind kind) {
    const bool politeWhileInactive = kind == LoopKind::Windowed;
    Win32::MSG message;
    for (;;) {
        if (Win32::PeekMessage(message, true)) {
            if (message.message == Win32::WM_QUIT)
                return static_cast<int>(message.wParam);
            Win32::TranslateMessage(message);
            Win32::DispatchMessage(message);
            continue;
        }
        frame();
        // An inactive windowed game sleeps 10 ms after each frame, leaving processor time to other
        // programs.
        if (politeWhileInactive && !g_Active)
            Win32::Sleep(10);
    }
}

// Handles the waiting messages without running a frame. False means that a break or quit message
// stopped it, perhaps with messages still waiting.
bool PumpMessages() {
    Win32::MSG message;
    while (Win32::PeekMessage(message, true)) {
        if (message.message == WM_BREAK_PUMP)
            return false;
        // The quit message stays for the main loop.
        if (message.message == Win32::WM_QUIT) {
            // The peek has taken the message off the queue, so it is posted again with its exit
            // code. Returning at once matters: going on would fetch it again without end.
            Win32::PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        Win32::TranslateMessage(message);
        Win32::DispatchMessage(message);
    }
    return true;
}

}  // namespace Framework
