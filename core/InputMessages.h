#pragma once

#include "platform/win32/Types.h"

#include <cstdint>

// The translation of window messages into the data of the core library's
// input events: event id 0x1001 key down, 0x1002 key up, 0x1003 character,
// 0x1004 mouse move, 0x1005 button down, 0x1006 button up, 0x1007 wheel.
// Button bits: 1 left, 2 right, 4 middle. Modifier bits: shift 0x10000,
// control 0x20000, alt 0x40000. Each function answers whether the message
// was of its kind and fills the data only then.
namespace QN {

enum InputEventId : uint32_t {
    EventKeyDown = 0x1001,
    EventKeyUp = 0x1002,
    EventKeyPress = 0x1003,
    EventMouseMove = 0x1004,
    EventMouseDown = 0x1005,
    EventMouseUp = 0x1006,
    EventMouseWheel = 0x1007,
};

enum InputModifier : uint32_t {
    ModifierShift = 0x10000,
    ModifierControl = 0x20000,
    ModifierAlt = 0x40000,
};

struct SKeyInput {
    uint32_t eventId = 0;
    // The virtual key in the low 16 bits with the modifier bits.
    uint32_t keyData = 0;
};

struct SCharInput {
    uint32_t eventId = 0;
    uint32_t character = 0;
    uint32_t modifiers = 0;
};

struct SMouseInput {
    uint32_t eventId = 0;
    // Button bits with the modifier bits.
    uint32_t keyData = 0;
    int32_t clicks = 0;
    // Client co-ordinates in pixels.
    int32_t x = 0;
    int32_t y = 0;
    int32_t delta = 0;
};

// The modifier bits from the keyboard's state now.
uint32_t KeyboardModifiers();
// Key down and system key down, key up and system key up.
bool TranslateKeyMessage(SKeyInput& input, Win32::UINT message, Win32::WPARAM virtualKey, Win32::LPARAM flags);
// The character message.
bool TranslateCharMessage(SCharInput& input, Win32::UINT message, Win32::WPARAM character, Win32::LPARAM flags);
// The mouse messages 512-522; shift and control come from the message's
// flags, alt from the keyboard. The wheel's screen position is made relative
// to the window's client area.
bool TranslateMouseMessage(SMouseInput& input, Win32::HWND window, Win32::UINT message, Win32::WPARAM buttons,
                           Win32::LPARAM position);

}  // namespace QN
