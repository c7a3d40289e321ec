/*
 * Brings up SDL video on demand and falls back to the dummy driver, so callers can ask about the
 * display or window flags without starting anything first.
 */
#include "platform/os/win32/SdlVideo.h"

#include "platform/os/win32/MessageBox.h"

#include <SDL.h>

#include <cstring>

namespace Win32 {

bool EnsureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    // The driver hint has to be set before the subsystem starts, since SDL chooses its driver
    // then.
    if (IsHeadless())
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        return true;
    // A display that cannot be opened: run headless rather than not at all.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

bool HasDisplay() {
    if (!EnsureVideo())
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

uint32_t WindowCreationFlags() {
    return uint32_t(SDL_WINDOW_HIDDEN) | (HasDisplay() ? uint32_t(SDL_WINDOW_OPENGL) : 0u);
}

}  // namespace Win32
