// QNAutoUpdate
//
// Started by the main menu without arguments. There is no update service:
// the tool tells the user that no update exists, in a message box where there
// is a display, on standard error otherwise.

#include "platform/os/win32/MessageBox.h"

#include <cstdio>

int main() {
    const char* title = "Update";
    const char* text = "No update is available. Your game is up to date.";
    if (Win32::IsHeadless()) {
        std::fprintf(stderr, "%s: %s\n", title, text);
        return 0;
    }
    Win32::ShowMessageBox(text, title, Win32::MB_OK);
    return 0;
}
