#pragma once

#include "platform/os/win32/Types.h"

#include <SDL_keycode.h>

namespace Win32 {

// The virtual key of an SDL key; 0 for keys the game does not know.
UINT VirtualKeyFromSdl(SDL_Keycode key);

}  // namespace Win32
