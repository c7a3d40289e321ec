/*
 * Turns Win32 key, character and mouse messages into plain input records. Key and character
 * messages take their modifiers from the keyboard state. Mouse messages are looked up in a table
 * that fixes the event id, button and click count; the rest comes mainly from the message's two
 * parameters.
 */
#include "core/InputMessages.h"

#include "platform/win32/Window.h"

namespace QN {

namespace {

// A double click is a down event with 2 clicks: the WM_RBUTTONDBLCLK row gives EventMouseDown,
// button 2, clicks 2.
struct MouseRow {
    Win32::UINT message;
    uint32_t eventId;
    uint32_t buttons;  // 0: taken from the message flags
    int32_t clicks;
};

constexpr MouseRow MouseTable[] = {
    {Win32::WM_MOUSEMOVE, EventMouseMove, 0, 0},      {Win32::WM_LBUTTONDOWN, EventMouseDown, 1, 1},
    {Win32::WM_LBUTTONUP, EventMouseUp, 1, 1},        {Win32::WM_LBUTTONDBLCLK, EventMouseDown, 1, 2},
    {Win32::WM_RBUTTONDOWN, EventMouseDown, 2, 1},    {Win32::WM_RBUTTONUP, EventMouseUp, 2, 1},
    {Win32::WM_RBUTTONDBLCLK, EventMouseDown, 2, 2},  {Win32::WM_MBUTTONDOWN, EventMouseDown, 4, 1},
    {Win32::WM_MBUTTONUP, EventMouseUp, 4, 1},        {Win32::WM_MBUTTONDBLCLK, EventMouseDown, 4, 2},
    {Win32::WM_MOUSEWHEEL, EventMouseWheel, 0, 0},
};

bool IsDown(int virtualKey) {
    return (Win32::GetKeyState(virtualKey) & 0x8000) != 0;
}

// The message flags cannot serve as button bits directly: MK_MBUTTON is 0x10, while 4 is MK_SHIFT.
uint32_t HeldButtons(Win32::WPARAM flags) {
    uint32_t buttons = 0;
    if (flags & Win32::MK_LBUTTON)
        buttons |= 1;
    if (flags & Win32::MK_RBUTTON)
        buttons |= 2;
    if (flags & Win32::MK_MBUTTON)
        buttons |= 4;
    return buttons;
}

}  // namespace

uint32_t KeyboardModifiers() {
    uint32_t modifiers = 0;
    if (IsDown(Win32::VK_SHIFT))
        modifiers |= ModifierShift;
    if (IsDown(Win32::VK_CONTROL))
        modifiers |= ModifierControl;
    if (IsDown(Win32::VK_MENU))
        modifiers |= ModifierAlt;
    return modifiers;
}

bool TranslateKeyMessage(SKeyInput& input, Win32::UINT message, Win32::WPARAM virtualKey, Win32::LPARAM) {
    uint32_t eventId;
    // With Alt held, Windows sends the system variants, so both count as the same key event.
    if (message == Win32::WM_KEYDOWN || message == Win32::WM_SYSKEYDOWN)
        eventId = EventKeyDown;
    else if (message == Win32::WM_KEYUP || message == Win32::WM_SYSKEYUP)
        eventId = EventKeyUp;
    else
        return false;
    input.eventId = eventId;
    // The mask keeps the key clear of the modifier bits, which start at 0x10000: Shift with key
    // 0x41 gives 0x10041.
    input.keyData = static_cast<uint32_t>(virtualKey & 0xFFFF) | KeyboardModifiers();
    return true;
}

bool TranslateCharMessage(SCharInput& input, Win32::UINT message, Win32::WPARAM character, Win32::LPARAM) {
    if (message != Win32::WM_CHAR)
        return false;
    input.eventId = EventKeyPress;
    input.character = static_cast<uint32_t>(character);
    input.modifiers = KeyboardModifiers();
    return true;
}

bool TranslateMouseMessage(SMouseInput& input, Win32::HWND window, Win32::UINT message, Win32::WPARAM buttons,
                           Win32::LPARAM position) {
    for (const MouseRow& row : MouseTable) {
        if (row.message != message)
            continue;
        // A button event names only the button that changed; moves and the wheel carry the held
        // buttons.
        uint32_t keyData = row.buttons ? row.buttons : HeldButtons(buttons);
        if (buttons & Win32::MK_SHIFT)
            keyData |= ModifierShift;
        if (buttons & Win32::MK_CONTROL)
            keyData |= ModifierControl;
        // The message flags have no Alt bit.
        if (IsDown(Win32::VK_MENU))
            keyData |= ModifierAlt;
        input.eventId = row.eventId;
        input.keyData = keyData;
        input.clicks = row.clicks;
        // The words are signed: 0xFFFF is -1, a position just left of the client area.
        input.x = static_cast<int16_t>(Win32::LoWord(static_cast<uintptr_t>(position)));
        input.y = static_cast<int16_t>(Win32::HiWord(static_cast<uintptr_t>(position)));
        input.delta = 0;
        if (message == Win32::WM_MOUSEWHEEL) {
            input.delta = static_cast<int16_t>(Win32::HiWord(buttons));
            int originX = 0, originY = 0;
            // The wheel position comes in screen pixels, unlike the other messages: with origin
            // 100, x 130 becomes 30. Without an origin it stays in screen pixels.
            if (Win32::GetClientOrigin(window, originX, originY)) {
                input.x -= originX;
                input.y -= originY;
            }
        }
        return true;
    }
    return false;
}

}  // namespace QN
