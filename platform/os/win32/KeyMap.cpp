/*
 * Translates SDL key codes to virtual keys: consecutive runs by arithmetic, the rest by searching
 * two constant tables.
 */
#include "platform/os/win32/KeyMap.h"

#include <iterator>

namespace Win32 {

namespace {

struct KeyPair {
    SDL_Keycode sdl;
    UINT vk;
};

// Left and right modifiers share one virtual key, as do Return and keypad Enter, so the mapping
// cannot be reversed.
constexpr KeyPair KeyTable[] = {
    {SDLK_BACKSPACE, VK_BACK},     {SDLK_TAB, VK_TAB},           {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN},    {SDLK_LSHIFT, VK_SHIFT},      {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},      {SDLK_RCTRL, VK_CONTROL},     {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},          {SDLK_PAUSE, VK_PAUSE},       {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_ESCAPE, VK_ESCAPE},      {SDLK_SPACE, VK_SPACE},       {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},      {SDLK_END, VK_END},           {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT},          {SDLK_UP, VK_UP},             {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},          {SDLK_PRINTSCREEN, VK_SNAPSHOT}, {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},      {SDLK_KP_MULTIPLY, VK_MULTIPLY}, {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_MINUS, VK_SUBTRACT},  {SDLK_KP_PERIOD, VK_DECIMAL}, {SDLK_KP_DIVIDE, VK_DIVIDE},
    {SDLK_NUMLOCKCLEAR, VK_NUMLOCK}, {SDLK_SCROLLLOCK, VK_SCROLL}, {SDLK_SEMICOLON, VK_OEM_1},
    {SDLK_EQUALS, VK_OEM_PLUS},    {SDLK_COMMA, VK_OEM_COMMA},   {SDLK_MINUS, VK_OEM_MINUS},
    {SDLK_PERIOD, VK_OEM_PERIOD},  {SDLK_SLASH, VK_OEM_2},       {SDLK_BACKQUOTE, VK_OEM_3},
    {SDLK_LEFTBRACKET, VK_OEM_4},  {SDLK_BACKSLASH, VK_OEM_5},   {SDLK_RIGHTBRACKET, VK_OEM_6},
    {SDLK_QUOTE, VK_OEM_7},        {SDLK_LESS, VK_OEM_102},
};

// The index is the digit. A table is needed because SDL numbers keypad 0 after keypad 9, so an
// offset from SDLK_KP_0 would fail.
constexpr SDL_Keycode Keypad[] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                  SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};

}  // namespace

UINT VirtualKeyFromSdl(SDL_Keycode key) {
    // Letters use their upper-case ASCII value as virtual key: SDLK_c lies 2 past SDLK_a and gives
    // 'A' + 2, which is 'C'.
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + static_cast<UINT>(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + static_cast<UINT>(key - SDLK_0);
    // The function keys run in sequence on both sides, so F10 gives VK_F1 + 9, the value PostKey
    // tests for.
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + static_cast<UINT>(key - SDLK_F1);
    for (size_t i = 0; i < std::size(Keypad); ++i)
        if (Keypad[i] == key)
            return VK_NUMPAD0 + static_cast<UINT>(i);
    for (const KeyPair& pair : KeyTable)
        if (pair.sdl == key)
            return pair.vk;
    // PostKey posts no message for a key that answers 0.
    return 0;
}

}  // namespace Win32
