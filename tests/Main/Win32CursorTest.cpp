/*
 * Exercises the Win32 layer where no real display exists, plus the version properties of the
 * Direct3D 9 diagnostics. The tests on the fixture run with SDL's dummy video driver, which is put
 * into the environment before each test body; the last two are plain tests and do without it.
 * Cursor tests put the cursor or the show count through a sequence and check the answer of each
 * call, so the order of the lines matters.
 */
#include "platform/devices/d3d9/DiagnosticsProvider.h"
#include "platform/os/win32/Cursor.h"
#include "platform/os/win32/DisplayModes.h"
#include "platform/os/win32/MessageBox.h"
#include "platform/os/win32/MessageQueue.h"
#include "platform/os/win32/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class HeadlessWin32 : public ::testing::Test {
protected:
    // The last argument, 1, replaces a value already in the environment, so a driver chosen
    // outside the test run does not win.
    void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
};

TEST_F(HeadlessWin32, CursorsAreHandlesWithHotSpots) {
    EXPECT_EQ(Win32::LoadCursor(Win32::IDC_ARROW), Win32::LoadCursor(Win32::IDC_ARROW));
    EXPECT_NE(Win32::LoadCursor(Win32::IDC_WAIT), Win32::LoadCursor(Win32::IDC_CROSS));
    EXPECT_EQ(Win32::LoadCursor(12345), nullptr);
    EXPECT_FALSE(Win32::DestroyCursor(Win32::LoadCursor(Win32::IDC_ARROW)));

    // One bit per pixel: 16 x 16 needs 2 bytes a row times 16 rows, which is 32 bytes, the most
    // that an accepted case here needs.
    const uint8_t masks[32] = {};
    struct Case {
        int hotX, hotY, width, height;
        bool made;
    };
    // The hot spot must lie inside the cursor: 15 passes at width 16, while 16 and -1 fail. Width
    // 12 is no multiple of 8 and height 0 is empty. Width 72 is a multiple of 8, so it is refused
    // for its size and not for its alignment.
    const Case cases[] = {{0, 0, 16, 16, true}, {15, 15, 16, 16, true}, {16, 0, 16, 16, false},
                          {0, -1, 16, 16, false}, {0, 0, 12, 2, false},  {0, 0, 8, 0, false},
                          {0, 0, 72, 1, false}};
    for (const Case& c : cases) {
        Win32::HCURSOR cursor = Win32::CreateCursor(c.hotX, c.hotY, c.width, c.height, masks, masks);
        EXPECT_EQ(cursor != nullptr, c.made) << c.width << "x" << c.height << " at " << c.hotX << "," << c.hotY;
        if (!cursor)
            continue;
        Win32::ICONINFO info;
        ASSERT_TRUE(Win32::GetIconInfo(cursor, info));
        EXPECT_EQ(info.xHotspot, static_cast<uint32_t>(c.hotX));
        EXPECT_EQ(info.yHotspot, static_cast<uint32_t>(c.hotY));
        // Made current first, so that the null from GetCursor below shows that destroying the
        // current cursor also unsets it.
        Win32::SetCursor(cursor);
        EXPECT_TRUE(Win32::DestroyCursor(cursor));
        EXPECT_EQ(Win32::GetCursor(), nullptr);
    }
}

TEST_F(HeadlessWin32, ShowCountCountsBothWays) {
    // ShowCursor answers the count after its change, so taking 1 off gives the count before the
    // test. From a start of 0 the answers are 1, 0, -1 and 0, which leaves the count as it was
    // found.
    const int start = Win32::ShowCursor(true) - 1;
    EXPECT_EQ(Win32::ShowCursor(false), start);
    EXPECT_EQ(Win32::ShowCursor(false), start - 1);
    EXPECT_EQ(Win32::ShowCursor(true), start);
}

TEST_F(HeadlessWin32, TheCursorIsNotPutWithoutADisplay) {
    Win32::WNDCLASS windowClass;
    windowClass.wndProc = Win32::DefWindowProc;
    windowClass.className = "CursorPosTest";
    Win32::RegisterClass(windowClass);
    Win32::HWND window = Win32::CreateWindow("CursorPosTest", "Cursor", 0, 0, 0, 64, 48);
    ASSERT_NE(window, nullptr);
    Win32::ShowWindow(window, Win32::SW_SHOWNORMAL);
    EXPECT_EQ(Win32::GetFocus(), Win32::GetActiveWindow());
    EXPECT_FALSE(Win32::SetCursorPos(10, 10));
    Win32::DestroyWindow(window);
}

TEST_F(HeadlessWin32, NoDisplayModesAndNoChoiceBox) {
    Win32::DEVMODE mode;
    EXPECT_FALSE(Win32::EnumDisplaySettings(0, mode));
    const char* labels[] = {"OK", "EXIT"};
    // The two labels have the indices 0 and 1, so -1 cannot be mistaken for a choice.
    EXPECT_EQ(Win32::ShowChoiceBox("text", "title", labels, 2), -1);
}

TEST(DiagnosticsProvider, VersionPropertiesOfTheRenderingLayer) {
    const D3D9::DiagProperty major = D3D9::GetSystemInfoProperty("dwDirectXVersionMajor");
    EXPECT_EQ(major.type, D3D9::DiagProperty::Type::UInt32);
    EXPECT_EQ(major.number, 9u);
    EXPECT_EQ(D3D9::GetSystemInfoProperty("dwDirectXVersionMinor").number, 0u);
    EXPECT_EQ(D3D9::GetSystemInfoProperty("szDirectXVersionLetter").text, "c");
    EXPECT_EQ(D3D9::GetSystemInfoProperty("szOSEx").type, D3D9::DiagProperty::Type::Missing);
    EXPECT_EQ(D3D9::GetSystemInfoProperty(nullptr).type, D3D9::DiagProperty::Type::Missing);
}

TEST(MessageQueueTimer, KilledTimersAndNullWindowsPostNothing) {
    EXPECT_FALSE(Win32::SetTimer(nullptr, 1, 0));
    EXPECT_FALSE(Win32::KillTimer(nullptr, 1));
}

}  // namespace
