#pragma once

#include "core/InputEvent.h"
#include "platform/os/win32/Types.h"

#include <cstdint>

// The translation of window messages into the core library's input events.
// Each function fills the caller's event and answers whether the message was
// of its kind; otherwise the event is left as it was.
namespace QN {

// The modifier bits (ModifierShift, ModifierControl, ModifierAlt) from the
// keyboard's state now.
uint32_t KeyboardModifiers();
// Key down and system key down give EventKeyDown, key up and system key up
// EventKeyUp; the key data is the virtual key OR the modifier bits.
bool TranslateKeyMessage(CKeyEvent& event, Win32::UINT message, Win32::WPARAM virtualKey, Win32::LPARAM flags);
// The character message gives EventCharacter with the modifier bits.
bool TranslateCharMessage(CKeyPressEvent& event, Win32::UINT message, Win32::WPARAM character,
                          Win32::LPARAM flags);
// The mouse messages 512-522. Shift and control come from the message's
// flags, alt from the keyboard; the wheel's screen position is made relative
// to the window's client area.
bool TranslateMouseMessage(CMouseEvent& event, Win32::HWND window, Win32::UINT message, Win32::WPARAM buttons,
                           Win32::LPARAM position);

}  // namespace QN
