#include "platform/win32/SdlVideo.h"

#include "platform/win32/MessageBox.h"

#include <SDL.h>

namespace Win32 {

bool EnsureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    if (IsHeadless())
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        return true;
    // A display that cannot be opened: run headless rather than not at all.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

}  // namespace Win32
