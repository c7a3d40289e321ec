/*
 * Puts text on the clipboard through SDL, starting its video subsystem when needed because SDL's
 * clipboard depends on it.
 */
#include "platform/os/win32/Clipboard.h"

#include "platform/os/win32/MessageBox.h"

#include <SDL.h>

namespace Win32 {

bool SetClipboardText(const char* text) {
    if (IsHeadless() || !text)
        return false;
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    return SDL_SetClipboardText(text) == 0;
}

}  // namespace Win32
