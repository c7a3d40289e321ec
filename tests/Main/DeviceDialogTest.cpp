/*
 * Drives the device dialog without a window: messages go straight to HandleMessage, and a fake
 * engine supplies adapters and modes. The usual order is Prepare, then WM_INITDIALOG to fill both
 * lists, then WM_COMMAND for list changes and buttons. A selection moved in a list takes effect
 * only when its message arrives; a new adapter then reaches the engine at once and replaces the
 * list of modes.
 */
#include "Main/FakeRwEngine.h"
#include "Main/Framework/DeviceDialog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Framework::CDeviceDialog;
using QNTest::CFakeRwEngine;

// Packs the two as WM_COMMAND carries them, the control in the low 16 bits and the notification
// above: control 5 with notification 1 gives 0x00010005.
Win32::WPARAM Command(uint16_t control, uint16_t notification) {
    return static_cast<Win32::WPARAM>(control) | (static_cast<Win32::WPARAM>(notification) << 16);
}

class DeviceDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The number closing each adapter is its current mode, so First starts on its second mode
        // and Second on its first. The false marks a windowed mode, whose text lacks "Fullscreen".
        m_engine.adapters = {{"First", {CFakeRwEngine::Mode(1024, 768, 32), CFakeRwEngine::Mode(640, 480, 16, false)}, 1},
                             {"Second", {CFakeRwEngine::Mode(1280, 1024, 32), CFakeRwEngine::Mode(1600, 1200, 32)}, 0}};
    }
    CFakeRwEngine m_engine;
};

TEST_F(DeviceDialogTest, InitFillsBothListsWithTheCurrentSelections) {
    // Set before the dialog is made, so the lists have to follow the engine and not simply start
    // at the first row.
    m_engine.current = 1;
    CDeviceDialog dialog(m_engine);
    ASSERT_TRUE(dialog.Prepare());
    EXPECT_EQ(dialog.HandleMessage(CDeviceDialog::WM_INITDIALOG, 0, 0), 1);
    ASSERT_EQ(dialog.GetAdapters().items.size(), 2u);
    EXPECT_EQ(dialog.GetAdapters().items[1].text, "Second");
    EXPECT_EQ(dialog.GetAdapters().items[1].data, 1);
    EXPECT_EQ(dialog.GetAdapters().selection, 1);
    ASSERT_EQ(dialog.GetModes().items.size(), 2u);
    EXPECT_EQ(dialog.GetModes().items[0].text, "1280 x 1024 x 32 Fullscreen");
    EXPECT_EQ(dialog.GetModes().items[1].text, "1600 x 1200 x 32 Fullscreen");
    EXPECT_EQ(dialog.GetModes().selection, 0);
}

TEST_F(DeviceDialogTest, ChangingTheAdapterRefillsTheModes) {
    CDeviceDialog dialog(m_engine);
    ASSERT_TRUE(dialog.Prepare());
    dialog.HandleMessage(CDeviceDialog::WM_INITDIALOG, 0, 0);
    EXPECT_EQ(dialog.GetModes().items[1].text, "640 x 480 x 16");
    EXPECT_EQ(dialog.GetSelectedMode(), 1);

    // The message carries no index, so the list's selection has to be moved before it is sent.
    dialog.SelectItem(CDeviceDialog::IDC_ADAPTERS, 1);
    EXPECT_EQ(dialog.HandleMessage(CDeviceDialog::WM_COMMAND, Command(CDeviceDialog::IDC_ADAPTERS, 1), 0), 1);
    EXPECT_EQ(m_engine.current, 1);
    EXPECT_EQ(dialog.GetSelectedAdapter(), 1);
    EXPECT_EQ(dialog.GetModes().items[0].text, "1280 x 1024 x 32 Fullscreen");
    // Second's own current mode, 0, replaces the 1 that was selected for First.
    EXPECT_EQ(dialog.GetSelectedMode(), 0);

    // A mode is taken only with the selection-changed notification.
    dialog.SelectItem(CDeviceDialog::IDC_MODES, 1);
    EXPECT_EQ(dialog.HandleMessage(CDeviceDialog::WM_COMMAND, Command(CDeviceDialog::IDC_MODES, 4), 0), 0);
    EXPECT_EQ(dialog.GetSelectedMode(), 0);
    EXPECT_EQ(dialog.HandleMessage(CDeviceDialog::WM_COMMAND, Command(CDeviceDialog::IDC_MODES, 1), 0), 1);
    EXPECT_EQ(dialog.GetSelectedMode(), 1);
}

TEST_F(DeviceDialogTest, ButtonsEndTheDialogOnlyWithCodeZero) {
    struct Case {
        uint16_t control;
        uint16_t notification;
        Win32::LRESULT answer;
        bool ended;
        int result;
    };
    // A button with a non-zero code is still answered with 1 but leaves the dialog open. The
    // result is 0 both for Exit and for a dialog still open, so HasEnded is needed to tell them
    // apart.
    const Case cases[] = {
        {CDeviceDialog::IDOK, 0, 1, true, 1},
        {CDeviceDialog::IDC_EXIT, 0, 1, true, 0},
        {CDeviceDialog::IDOK, 5, 1, false, 0},
        {CDeviceDialog::IDC_EXIT, 1, 1, false, 0},
        {CDeviceDialog::IDC_PROMPT, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        CDeviceDialog dialog(m_engine);
        ASSERT_TRUE(dialog.Prepare());
        dialog.HandleMessage(CDeviceDialog::WM_INITDIALOG, 0, 0);
        EXPECT_EQ(dialog.HandleMessage(CDeviceDialog::WM_COMMAND, Command(c.control, c.notification), 0), c.answer)
            << c.control << "/" << c.notification;
        EXPECT_EQ(dialog.HasEnded(), c.ended) << c.control << "/" << c.notification;
        EXPECT_EQ(dialog.GetEndResult(), c.result) << c.control << "/" << c.notification;
    }
    CDeviceDialog dialog(m_engine);
    EXPECT_EQ(dialog.HandleMessage(0x0200, 0, 0), 0);
}

TEST_F(DeviceDialogTest, FinishSelectsTheChosenAdapter) {
    CDeviceDialog dialog(m_engine);
    ASSERT_TRUE(dialog.Prepare());
    dialog.HandleMessage(CDeviceDialog::WM_INITDIALOG, 0, 0);
    dialog.SelectItem(CDeviceDialog::IDC_ADAPTERS, 1);
    dialog.HandleMessage(CDeviceDialog::WM_COMMAND, Command(CDeviceDialog::IDC_ADAPTERS, 1), 0);
    // Moves the engine away from the chosen adapter, so that the effect of Finish can be seen:
    // result 0 leaves it there, 1 selects the choice again.
    m_engine.current = 0;
    EXPECT_FALSE(dialog.Finish(0));
    EXPECT_EQ(m_engine.current, 0);
    EXPECT_TRUE(dialog.Finish(1));
    EXPECT_EQ(m_engine.current, 1);
}

TEST_F(DeviceDialogTest, AtMostSixteenAdaptersAndNoneFails) {
    // Fills the list up to 20 with copies of First, four more than the dialog takes.
    m_engine.adapters.resize(20, m_engine.adapters[0]);
    CDeviceDialog dialog(m_engine);
    ASSERT_TRUE(dialog.Prepare());
    dialog.HandleMessage(CDeviceDialog::WM_INITDIALOG, 0, 0);
    EXPECT_EQ(dialog.GetAdapters().items.size(), 16u);

    m_engine.adapters.clear();
    CDeviceDialog empty(m_engine);
    EXPECT_FALSE(empty.Prepare());
}

}  // namespace
