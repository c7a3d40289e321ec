/*
 * Shows error boxes through ShowMessageBox; for a report, the copying and minimising come first
 * because the box blocks until it is dismissed.
 */
#include "platform/os/win32/ErrorBox.h"

#include "platform/os/win32/Clipboard.h"
#include "platform/os/win32/MessageBox.h"
#include "platform/os/win32/Window.h"

namespace Win32 {

namespace {

void MinimiseFullScreenWindow() {
    HWND window = GetActiveWindow();
    RECT rect;
    if (!window || !GetWindowRect(window, rect))
        return;
    // Only an exact match counts: a window at 0, 0 that is one pixel narrower than the screen
    // stays up.
    if (rect.left == 0 && rect.top == 0 && rect.right == GetSystemMetrics(SM_CXSCREEN) &&
        rect.bottom == GetSystemMetrics(SM_CYSCREEN))
        ShowWindow(window, SW_MINIMIZE);
}

}  // namespace

void ShowErrorBox(const char* text, ErrorBoxIcon icon) {
    ShowMessageBox(text, "Error", icon == ErrorBoxIcon::Stop ? MB_OK | MB_ICONSTOP : MB_OK);
}

void ShowErrorReportBox(const char* report, const char* text) {
    SetClipboardText(report);
    MinimiseFullScreenWindow();
    ShowMessageBox(text, "Error", MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
}

}  // namespace Win32
