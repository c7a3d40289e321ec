/*
 * Turns Win32 mouse, key and character messages into input events, without keeping state between
 * calls. Mouse messages are looked up in a table that gives the event id, button and click count;
 * key and character messages are tested directly. The three translators accept different messages,
 * so a caller can try them in turn and stop at the first that answers true.
 */
#include "Main/InputMessages.h"

#include "platform/os/win32/Window.h"

namespace QN {

namespace {

struct MouseRow {
    Win32::UINT message;
    uint32_t eventId;
    uint32_t buttons;  // 0: the buttons held, from the message's flags
    int32_t clicks;
};

// A double click gives the same event id as a press and differs only in its click count of 2.
// Moves and the wheel name no button of their own.
constexpr MouseRow MouseTable[] = {
    {Win32::WM_MOUSEMOVE, EventMouseMove, 0, 0},
    {Win32::WM_LBUTTONDOWN, EventButtonDown, MouseButtonLeft, 1},
    {Win32::WM_LBUTTONUP, EventButtonUp, MouseButtonLeft, 1},
    {Win32::WM_LBUTTONDBLCLK, EventButtonDown, MouseButtonLeft, 2},
    {Win32::WM_RBUTTONDOWN, EventButtonDown, MouseButtonRight, 1},
    {Win32::WM_RBUTTONUP, EventButtonUp, MouseButtonRight, 1},
    {Win32::WM_RBUTTONDBLCLK, EventButtonDown, MouseButtonRight, 2},
    {Win32::WM_MBUTTONDOWN, EventButtonDown, MouseButtonMiddle, 1},
    {Win32::WM_MBUTTONUP, EventButtonUp, MouseButtonMiddle, 1},
    {Win32::WM_MBUTTONDBLCLK, EventButtonDown, MouseButtonMiddle, 2},
    {Win32::WM_MOUSEWHEEL, EventMouseWheel, 0, 0},
};

// The high bit of the key state means the key is down; the low bit is the toggle state and is
// ignored.
bool IsDown(int virtualKey) {
    return (Win32::GetKeyState(virtualKey) & 0x8000) != 0;
}

uint32_t HeldButtons(Win32::WPARAM flags) {
    uint32_t buttons = 0;
    if (flags & Win32::MK_LBUTTON)
        buttons |= MouseButtonLeft;
    if (flags & Win32::MK_RBUTTON)
        buttons |= MouseButtonRight;
    if (flags & Win32::MK_MBUTTON)
        buttons |= MouseButtonMiddle;
    return buttons;
}

// The row's button (or the buttons held) OR the modifier bits: shift and
// control from the message's flags, alt from the keyboard.
uint32_t MouseKeyData(const MouseRow& row, Win32::WPARAM flags) {
    // A press or release reports its own button alone: left down while right is held gives just
    // MouseButtonLeft.
    uint32_t keyData = row.buttons ? row.buttons : HeldButtons(flags);
    if (flags & Win32::MK_SHIFT)
        keyData |= ModifierShift;
    if (flags & Win32::MK_CONTROL)
        keyData |= ModifierControl;
    // The flags of a mouse message have no bit for alt.
    if (IsDown(Win32::VK_MENU))
        keyData |= ModifierAlt;
    return keyData;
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

bool TranslateKeyMessage(CKeyEvent& event, Win32::UINT message, Win32::WPARAM virtualKey, Win32::LPARAM) {
    uint32_t eventId;
    // Windows sends the system variants for keys pressed with alt; receivers see them as ordinary
    // keys.
    if (message == Win32::WM_KEYDOWN || message == Win32::WM_SYSKEYDOWN)
        eventId = EventKeyDown;
    else if (message == Win32::WM_KEYUP || message == Win32::WM_SYSKEYUP)
        eventId = EventKeyUp;
    else
        return false;
    // For the A key with shift held the key data is 0x41 | ModifierShift.
    event = CKeyEvent(eventId, static_cast<uint32_t>(virtualKey & 0xFFFF) | KeyboardModifiers());
    return true;
}

bool TranslateCharMessage(CKeyPressEvent& event, Win32::UINT message, Win32::WPARAM character, Win32::LPARAM) {
    if (message != Win32::WM_CHAR)
        return false;
    event = CKeyPressEvent(static_cast<uint32_t>(character), KeyboardModifiers());
    return true;
}

bool TranslateMouseMessage(CMouseEvent& event, Win32::HWND window, Win32::UINT message, Win32::WPARAM buttons,
                           Win32::LPARAM position) {
    for (const MouseRow& row : MouseTable) {
        if (row.message != message)
            continue;
        const uint32_t keyData = MouseKeyData(row, buttons);
        // The cast through int16_t keeps the sign, as positions left of or above the origin are
        // negative: the word 0xFFF6 is -10, not 65526.
        int32_t x = static_cast<int16_t>(Win32::LoWord(static_cast<uintptr_t>(position)));
        int32_t y = static_cast<int16_t>(Win32::HiWord(static_cast<uintptr_t>(position)));
        int32_t delta = 0;
        if (message == Win32::WM_MOUSEWHEEL) {
            // The wheel's movement is the signed high word of the flags parameter: 0xFF88 is -120,
            // one notch towards the user.
            delta = static_cast<int16_t>(Win32::HiWord(buttons));
            int originX = 0, originY = 0;
            // Only the wheel message carries a screen position. With the client origin at x 8, a
            // screen x of 500 becomes 492; if the origin cannot be had, the screen position is
            // kept.
            if (Win32::GetClientOrigin(window, originX, originY)) {
                x -= originX;
                y -= originY;
            }
        }
        event = CMouseEvent(row.eventId, keyData, row.clicks, x, y, delta);
        return true;
    }
    return false;
}

}  // namespace QN
