/*
 * Window messages are turned into input events, and the event id, button and modifier bits, clicks
 * and coordinates are checked against fixed values. Mouse, key and character messages each have
 * their own translator, which returns false for a message of another kind. Only the wheel test
 * creates a window, because its position arrives in screen coordinates and has to be converted.
 */
#include "Main/InputMessages.h"
#include "platform/os/win32/Window.h"

#include <gtest/gtest.h>

namespace {

using namespace Win32;

struct MouseCase {
    UINT message;
    WPARAM flags;
    uint32_t eventId;
    uint32_t keyData;
    int32_t clicks;
};

TEST(InputMessages, MouseMessages) {
    // A move carries all held buttons, so left and right give 1 | 2 = 3. A button message names
    // only the button that changed: the right button's release with the left still held gives 2,
    // and a left release with no flags still gives 1. Modifiers are added in the upper half.
    const MouseCase cases[] = {
        {WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, 0x1004, 3, 0},
        {WM_MOUSEMOVE, MK_MBUTTON | MK_CONTROL, 0x1004, 4 | 0x20000, 0},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 0x1005, 1 | 0x10000, 1},
        {WM_LBUTTONUP, 0, 0x1006, 1, 1},
        {WM_LBUTTONDBLCLK, 0, 0x1005, 1, 2},
        {WM_RBUTTONDOWN, 0, 0x1005, 2, 1},
        {WM_RBUTTONUP, MK_LBUTTON, 0x1006, 2, 1},
        {WM_RBUTTONDBLCLK, 0, 0x1005, 2, 2},
        {WM_MBUTTONDOWN, 0, 0x1005, 4, 1},
        {WM_MBUTTONUP, 0, 0x1006, 4, 1},
        {WM_MBUTTONDBLCLK, 0, 0x1005, 4, 2},
    };
    for (const MouseCase& c : cases) {
        QN::CMouseEvent input;
        // The negative x checks that the 16-bit half keeps its sign: -5 is stored as 0xFFFB and
        // would read as 65531 if taken as unsigned.
        ASSERT_TRUE(QN::TranslateMouseMessage(input, nullptr, c.message, c.flags, MakeLParam(-5, 700))) << c.message;
        EXPECT_EQ(input.GetEventType(), c.eventId) << c.message;
        EXPECT_EQ(input.GetKeyData(), c.keyData) << c.message;
        EXPECT_EQ(input.GetClicks(), c.clicks) << c.message;
        EXPECT_EQ(input.GetX(), -5);
        EXPECT_EQ(input.GetY(), 700);
        EXPECT_EQ(input.GetDelta(), 0);
    }
    QN::CMouseEvent input;
    EXPECT_FALSE(QN::TranslateMouseMessage(input, nullptr, WM_KEYDOWN, 0, 0));
    EXPECT_FALSE(QN::TranslateMouseMessage(input, nullptr, 0x020B, 0, 0));
}

LRESULT NullProc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

TEST(InputMessages, WheelInClientCoordinates) {
    WNDCLASS windowClass;
    windowClass.wndProc = NullProc;
    windowClass.className = "WheelTest";
    RegisterClass(windowClass);
    HWND window = CreateWindow("WheelTest", "", 0, 100, 50, 64, 64);
    ASSERT_NE(window, nullptr);
    int originX = 0, originY = 0;
    // The client area need not begin at the position given to CreateWindow, so its origin is asked
    // for instead of assuming 100, 50.
    ASSERT_TRUE(GetClientOrigin(window, originX, originY));

    QN::CMouseEvent input;
    // The wheel delta sits in the high word and the held buttons in the low word. Going through
    // uint16_t turns -120 into 0xFF88; without it the sign would also fill the bits above that
    // word.
    WPARAM flags = (static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16) | MK_RBUTTON;
    ASSERT_TRUE(QN::TranslateMouseMessage(input, window, WM_MOUSEWHEEL, flags, MakeLParam(originX + 10, originY + 20)));
    EXPECT_EQ(input.GetEventType(), 0x1007u);
    EXPECT_EQ(input.GetDelta(), -120);
    EXPECT_EQ(input.GetKeyData(), 2u);
    EXPECT_EQ(input.GetClicks(), 0);
    EXPECT_EQ(input.GetX(), 10);
    EXPECT_EQ(input.GetY(), 20);
    DestroyWindow(window);
}

TEST(InputMessages, KeysAndCharacters) {
    QN::CKeyEvent key;
    for (UINT message : {WM_KEYDOWN, WM_SYSKEYDOWN}) {
        // The value has a bit set above the low word. The mask compares the key code 0x41 alone
        // and leaves the upper half unchecked.
        ASSERT_TRUE(QN::TranslateKeyMessage(key, message, 0x10041, 0));
        EXPECT_EQ(key.GetEventType(), 0x1001u);
        EXPECT_EQ(key.GetKeyData() & 0xFFFF, 0x41u);
    }
    for (UINT message : {WM_KEYUP, WM_SYSKEYUP}) {
        ASSERT_TRUE(QN::TranslateKeyMessage(key, message, VK_ESCAPE, 0));
        EXPECT_EQ(key.GetEventType(), 0x1002u);
    }
    EXPECT_FALSE(QN::TranslateKeyMessage(key, WM_CHAR, 'a', 0));

    QN::CKeyPressEvent character;
    // 0xE4 lies above 0x7F, so this fails if the character is widened through a signed char, which
    // would give 0xFFFFFFE4.
    ASSERT_TRUE(QN::TranslateCharMessage(character, WM_CHAR, 0xE4, 0));
    EXPECT_EQ(character.GetEventType(), 0x1003u);
    EXPECT_EQ(character.GetKeyChar(), 0xE4u);
    EXPECT_FALSE(QN::TranslateCharMessage(character, WM_KEYDOWN, 'a', 0));
}

}  // namespace
