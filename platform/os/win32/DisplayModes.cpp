/*
 * Reads one full-screen mode of display 0 from SDL into the caller's struct, which stays untouched
 * whenever the answer is false.
 */
#include "platform/os/win32/DisplayModes.h"

#include "platform/os/win32/SdlVideo.h"

#include <SDL.h>

namespace Win32 {

bool EnumDisplaySettings(uint32_t index, DEVMODE& mode) {
    if (!HasDisplay())
        return false;
    const int count = SDL_GetNumDisplayModes(0);
    // SDL reports failure as a negative count, which has to be caught before the cast turns it
    // into a huge limit.
    if (count < 0 || index >= static_cast<uint32_t>(count))
        return false;
    SDL_DisplayMode sdlMode;
    if (SDL_GetDisplayMode(0, static_cast<int>(index), &sdlMode) != 0 || sdlMode.w <= 0 || sdlMode.h <= 0)
        return false;
    // Bytes, not bits: a padded 32-bit format counts 32, as the game knows it.
    mode.dmBitsPerPel = SDL_BYTESPERPIXEL(sdlMode.format) * 8u;
    mode.dmPelsWidth = static_cast<uint32_t>(sdlMode.w);
    mode.dmPelsHeight = static_cast<uint32_t>(sdlMode.h);
    mode.dmDisplayFrequency = sdlMode.refresh_rate > 0 ? static_cast<uint32_t>(sdlMode.refresh_rate) : 0;
    return true;
}

}  // namespace Win32
