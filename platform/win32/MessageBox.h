#pragma once

namespace Win32 {

// Flags of a message box, as the callers pass them.
enum MessageBoxFlags : unsigned {
    MB_OK = 0x0,
    MB_ICONSTOP = 0x10,
    MB_TASKMODAL = 0x2000,
    MB_SETFOREGROUND = 0x10000,
};

// True when no display can be used: windows, boxes and the clipboard stay off.
bool IsHeadless();

// Shows a modal message box with an OK button; headless, writes
// "title: text" to standard error instead. Texts are Windows-1252 and are
// shown as UTF-8. Never fails.
void ShowMessageBox(const char* text, const char* title, unsigned flags);

}  // namespace Win32
