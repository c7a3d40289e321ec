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

// Shows a modal box with one button per label (at most 8) and answers the
// index of the one pressed; -1 when there is no display or the box cannot
// be shown (headless, nothing is shown). Texts as ShowMessageBox.
int ShowChoiceBox(const char* text, const char* title, const char* const* labels, int count);

}  // namespace Win32
