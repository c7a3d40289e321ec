#pragma once

// The boxes of the error reports, titled "Error"; headless, their text goes
// to standard error (as ShowMessageBox's).
namespace Win32 {

enum class ErrorBoxIcon { None, Stop };

// A plain box with an OK button.
void ShowErrorBox(const char* text, ErrorBoxIcon icon);

// A debug error's box: the whole report goes to the clipboard, a window
// that covers the whole primary screen is minimised (it would hide the box),
// then a stop box in the foreground shows `text`.
void ShowErrorReportBox(const char* report, const char* text);

}  // namespace Win32
