#include "platform/win32/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Win32 {

bool IsHeadless() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
        return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(display && display[0]) && !(wayland && wayland[0]);
}

void ShowMessageBox(const char* text, const char* title, unsigned flags) {
    if (!text)
        text = "";
    if (!title)
        title = "";
    if (!IsHeadless()) {
        Uint32 kind = (flags & MB_ICONSTOP) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        if (SDL_ShowSimpleMessageBox(kind, title, text, nullptr) == 0)
            return;
    }
    std::fprintf(stderr, "%s: %s\n", title, text);
}

}  // namespace Win32
