/*
 * Drives CDisplayStartUp with a fake engine, scripted dialog runners and a fake version function,
 * and checks which mode ends up in the engine start record. The fixture's Run builds a new
 * CDisplayStartUp for each call and leaves the outcome in m_record and m_userLeft. The record and
 * the engine's counters live as long as the fixture, so a test with several runs assigns a new
 * record or compares with an earlier count where old values could mislead it. FakeVersion is a
 * plain function and answers from two file-level variables, which SetUp resets.
 */
#include "Main/FakeRwEngine.h"
#include "Main/FatalError.h"
#include "Main/Framework/DirectXVersion.h"
#include "Main/Framework/DisplayStartUp.h"
#include "core/Exception.h"
#include "platform/os/win32/MessageBox.h"
#include "platform/os/win32/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using Framework::CDisplaySettings;
using Framework::CDisplayStartUp;
using Framework::CEngineStartRecord;
using QNTest::CFakeRwEngine;

// The size of the test window, expected again whenever the start-up settles on windowed mode. It
// equals the smallest full-screen size, so width and height alone do not tell the two apart: the
// tests also look at fullScreen and depth.
constexpr int ClientWidth = 1024;
constexpr int ClientHeight = 768;

// Answers a fixed result after recording what the dialog offered.
class CFakeDialogRunner : public Framework::IDeviceDialogRunner {
public:
    // What Run answers: with 1 the start-up goes on, with 0 or -1 it ends without a settled mode.
    int result = 1;
    // Index into the adapter's mode list; a negative value keeps the selection the dialog made on
    // WM_INITDIALOG.
    int modeToPick = -1;
    int runs = 0;

    // Sends the dialog its messages in the order a real one gets them: initialisation first, then
    // the changed selection, then the notification about it. The answer is the fixed result and
    // not the dialog's own end result, so the dialog never learns of a button press.
    int Run(Framework::CDeviceDialog& dialog, Win32::HWND) override {
        ++runs;
        dialog.HandleMessage(Framework::CDeviceDialog::WM_INITDIALOG, 0, 0);
        if (modeToPick >= 0) {
            dialog.SelectItem(Framework::CDeviceDialog::IDC_MODES, modeToPick);
            // WM_COMMAND carries the control's id in the low word and the notification code in the
            // high word, hence the shift by 16.
            dialog.HandleMessage(Framework::CDeviceDialog::WM_COMMAND,
                                 Framework::CDeviceDialog::IDC_MODES | (Framework::CDeviceDialog::CBN_SELCHANGE << 16),
                                 0);
        }
        return result;
    }
};

uint32_t s_version = 0;
bool s_versionFound = false;
// Both output pointers may be null. The version is written even when the answer is "not found", so
// a caller has to look at the return value first.
bool FakeVersion(uint32_t* version, char* text, int textSize) {
    if (version)
        *version = s_version;
    if (text && textSize > 0)
        text[0] = 0;
    return s_versionFound;
}

Win32::LRESULT TestWindowProc(Win32::HWND window, Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam) {
    return Win32::DefWindowProc(window, message, wParam, lParam);
}

class DisplayStartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be set before the window is created, so that SDL picks its dummy driver and the
        // tests run without a screen.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        Win32::WNDCLASS windowClass;
        windowClass.wndProc = TestWindowProc;
        windowClass.className = "DisplayStartUpTest";
        Win32::RegisterClass(windowClass);
        m_window = Win32::CreateWindow("DisplayStartUpTest", "t", 0, 0, 0, ClientWidth, ClientHeight);
        ASSERT_NE(m_window, nullptr);
        // The positions matter: modeToPick counts from 0 in the first list, so 2 is 1280 x 1024 x
        // 16 and 4 is the 1600 x 1200 mode without the exclusive flag. The 3 after the list makes
        // 1280 x 1024 x 32 the first adapter's current mode, which the headless dialog test
        // expects back.
        m_engine.adapters = {{"First", {CFakeRwEngine::Mode(800, 600, 32), CFakeRwEngine::Mode(1024, 768, 32),
                                        CFakeRwEngine::Mode(1280, 1024, 16), CFakeRwEngine::Mode(1280, 1024, 32),
                                        CFakeRwEngine::Mode(1600, 1200, 32, false)},
                              3},
                             {"Second", {CFakeRwEngine::Mode(1152, 864, 32)}, 0}};
        s_version = 0;
        s_versionFound = false;
    }
    void TearDown() override { Win32::DestroyWindow(m_window); }

    bool Run(const CDisplaySettings& settings) {
        CDisplayStartUp startUp(m_engine, m_runner, FakeVersion);
        const bool settled = startUp.Run(m_window, settings, m_record);
        // Not reached when the start-up throws; m_userLeft then keeps its earlier value.
        m_userLeft = startUp.UserLeft();
        return settled;
    }
    // The fatal error text a run throws; empty when it throws none.
    std::string RunForError(const CDisplaySettings& settings) {
        try {
            Run(settings);
        } catch (const QN::CException& exception) {
            char message[256];
            exception.GetMessage(message, sizeof message);
            return message;
        }
        return std::string();
    }
    // Fetches the expected message by its key, so that the tests do not depend on the wording.
    static std::string ErrorText(const char* key) {
        char text[256];
        Framework::GetErrorText(text, sizeof text, key);
        return text;
    }

    Win32::HWND m_window = nullptr;
    CFakeRwEngine m_engine;
    CFakeDialogRunner m_runner;
    CEngineStartRecord m_record;
    bool m_userLeft = false;
};

struct ResolutionCase {
    const char* name;
    const char* value;
    // On a development machine the upper limit of 1600 x 1200 does not apply.
    bool development;
    int width;
    int height;
    int depth;
};

// A width alone gets three quarters of itself as height: 1280 gives 960. A width outside 1024 to
// 1600 replaces the height as well, so "99999999999999 x 5" ends at 1600 x 1200 and the 5 is lost.
// Depth 24 stays, while 15 or no depth becomes 32. 1400 x 1050 is in neither fake mode list, yet
// it is accepted: an explicit value is not compared with the offered modes.
const ResolutionCase ResolutionCases[] = {
    {"WidthHeightDepth", "1280 x 1024 x 16", false, 1280, 1024, 16},
    {"NoDepthGives32", "1280 x 1024", false, 1280, 1024, 32},
    {"WidthAloneGivesFourThirds", "1280", false, 1280, 960, 32},
    {"WideClampedTo1600", "2048 x 1536 x 32", false, 1600, 1200, 32},
    {"WideKeptOnDevelopmentMachine", "2048 x 1536 x 32", true, 2048, 1536, 32},
    {"NarrowRaisedTo1024", "800 x 600 x 32", false, 1024, 768, 32},
    {"Depth24Kept", "1152x864x24", false, 1152, 864, 24},
    {"OddDepthGives32", "1280 x 1024 x 15", false, 1280, 1024, 32},
    {"LeadingBlanks", "   1400 x 1050", false, 1400, 1050, 32},
    {"CapitalXSeparates", "1280 X 1024", false, 1280, 1024, 32},
    {"HugeNumberClamped", "99999999999999 x 5", false, 1600, 1200, 32},
};

class DisplayResolutionTest : public DisplayStartUpTest, public ::testing::WithParamInterface<ResolutionCase> {};

TEST_P(DisplayResolutionTest, SettlesFullScreenMode) {
    const ResolutionCase& c = GetParam();
    CDisplaySettings settings;
    settings.defaultResolution = c.value;
    settings.developmentMachine = c.development;
    // Makes the second adapter current, so that the expected adapter 1 cannot come from a default
    // of 0.
    m_engine.current = 1;
    ASSERT_TRUE(Run(settings));
    EXPECT_EQ(m_record.window, m_window);
    EXPECT_EQ(m_record.adapter, 1);
    EXPECT_EQ(m_record.fullScreen, 1);
    EXPECT_EQ(m_record.width, c.width);
    EXPECT_EQ(m_record.height, c.height);
    EXPECT_EQ(m_record.depth, c.depth);
    // The start-up opens the engine only to look at it: it must be closed and terminated once,
    // with no dialog shown.
    EXPECT_EQ(m_engine.closes, 1);
    EXPECT_EQ(m_engine.terms, 1);
    EXPECT_EQ(m_runner.runs, 0);
}

INSTANTIATE_TEST_SUITE_P(Values, DisplayResolutionTest, ::testing::ValuesIn(ResolutionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayStartUpTest, WindowInAnyCaseUsesTheClientSize) {
    for (const char* value : {"window", "WINDOW", "Window"}) {
        // Without a new record the values of the round before could satisfy the expectations.
        m_record = CEngineStartRecord();
        CDisplaySettings settings;
        settings.defaultResolution = value;
        ASSERT_TRUE(Run(settings)) << value;
        EXPECT_EQ(m_record.fullScreen, 0) << value;
        EXPECT_EQ(m_record.width, ClientWidth) << value;
        EXPECT_EQ(m_record.height, ClientHeight) << value;
        EXPECT_EQ(m_record.depth, 0) << value;
        EXPECT_EQ(m_record.adapter, 0) << value;
    }
}

TEST_F(DisplayStartUpTest, OptionsResolutionWhenTheValueGivesNoWidth) {
    struct Case {
        const char* value;
        std::optional<std::string> option;
        int width, height, depth;
    };
    // An empty value and "none" both give no width, so the stored option decides. It has to equal
    // a mode's text to the character: "1280x1024x32" lacks the blanks, matches nothing, and ends
    // at 1024 x 768 with depth 32.
    const Case cases[] = {
        {"", std::string("1280 x 1024 x 16"), 1280, 1024, 16},
        {"none", std::string("1280 x 1024 x 32"), 1280, 1024, 32},
        // No mode has this text: all three stay 0 and are clamped.
        {"", std::string("1280x1024x32"), 1024, 768, 32},
        {"", std::string("1920 x 1080 x 32"), 1024, 768, 32},
        {"", std::nullopt, 1024, 768, 32},
    };
    for (const Case& c : cases) {
        m_record = CEngineStartRecord();
        CDisplaySettings settings;
        settings.defaultResolution = c.value;
        settings.optionResolution = c.option;
        ASSERT_TRUE(Run(settings));
        EXPECT_EQ(m_record.fullScreen, 1) << c.option.value_or("(none)");
        EXPECT_EQ(m_record.width, c.width) << c.option.value_or("(none)");
        EXPECT_EQ(m_record.height, c.height) << c.option.value_or("(none)");
        EXPECT_EQ(m_record.depth, c.depth) << c.option.value_or("(none)");
    }
}

// A display without 1024 x 768 (a 1280 x 1024 screen whose only mode is its
// own): a first start, or options written on another display, take its
// first usable mode instead of failing on one it does not offer.
TEST_F(DisplayStartUpTest, WithoutTheStandardModeTheOptionsFallBackToAnOfferedMode) {
    // The 16-bit mode comes first on purpose: the expected depth of 32 shows that the fallback
    // passes over it.
    m_engine.adapters = {{"Screen", {CFakeRwEngine::Mode(1280, 1024, 16), CFakeRwEngine::Mode(1280, 1024, 32)}, 1}};
    for (const std::optional<std::string>& option :
         {std::optional<std::string>(), std::optional<std::string>("1024 x 768 x 32")}) {
        m_record = CEngineStartRecord();
        CDisplaySettings settings;
        settings.optionResolution = option;
        ASSERT_TRUE(Run(settings));
        EXPECT_EQ(m_record.fullScreen, 1) << option.value_or("(none)");
        EXPECT_EQ(m_record.width, 1280) << option.value_or("(none)");
        EXPECT_EQ(m_record.height, 1024) << option.value_or("(none)");
        EXPECT_EQ(m_record.depth, 32) << option.value_or("(none)");
    }
    // An explicit value is still taken as it stands.
    CDisplaySettings settings;
    settings.defaultResolution = "1024 x 768 x 32";
    ASSERT_TRUE(Run(settings));
    EXPECT_EQ(m_record.width, 1024);
}

TEST_F(DisplayStartUpTest, SelectTakesTheChosenAdapterAndMode) {
    CDisplaySettings settings;
    settings.defaultResolution = "Select";
    // Entry 2 of the first adapter is 1280 x 1024 x 16; its depth sets it apart from the current
    // mode, which has the same size.
    m_runner.modeToPick = 2;
    ASSERT_TRUE(Run(settings));
    EXPECT_EQ(m_runner.runs, 1);
    EXPECT_EQ(m_record.fullScreen, 1);
    EXPECT_EQ(m_record.width, 1280);
    EXPECT_EQ(m_record.height, 1024);
    EXPECT_EQ(m_record.depth, 16);
    EXPECT_EQ(m_engine.closes, 1);
    EXPECT_EQ(m_engine.terms, 1);

    // A mode without the exclusive flag runs in the window.
    m_record = CEngineStartRecord();
    // Entry 4 is 1600 x 1200, but only its missing flag counts: the record gets the client size
    // and depth 0.
    m_runner.modeToPick = 4;
    ASSERT_TRUE(Run(settings));
    EXPECT_EQ(m_record.fullScreen, 0);
    EXPECT_EQ(m_record.width, ClientWidth);
    EXPECT_EQ(m_record.height, ClientHeight);
    EXPECT_EQ(m_record.depth, 0);
}

TEST_F(DisplayStartUpTest, LeavingOrFailingDialogEndsTheStartUp) {
    CDisplaySettings settings;
    settings.defaultResolution = "select";
    m_runner.result = 0;
    EXPECT_FALSE(Run(settings));
    EXPECT_EQ(m_engine.closes, 1);
    EXPECT_EQ(m_engine.terms, 1);
    // The fake runner never ended the dialog through its buttons.
    EXPECT_FALSE(m_userLeft);

    m_runner.result = -1;
    EXPECT_FALSE(Run(settings));
    EXPECT_FALSE(m_userLeft);

    // Without adapters there is nothing to offer, so the start-up fails before the dialog: the
    // runner would answer 1, yet its count stays at the 2 runs above.
    m_engine.adapters.clear();
    m_runner.result = 1;
    EXPECT_FALSE(Run(settings));
    EXPECT_FALSE(m_userLeft);
    EXPECT_EQ(m_runner.runs, 2);
}

// Ends the dialog through its "EXIT" button, as the user does.
class CExitRunner : public Framework::IDeviceDialogRunner {
public:
    // Unlike CFakeDialogRunner it returns the dialog's own end result, so the button press is what
    // ends the dialog.
    int Run(Framework::CDeviceDialog& dialog, Win32::HWND) override {
        dialog.HandleMessage(Framework::CDeviceDialog::WM_INITDIALOG, 0, 0);
        dialog.HandleMessage(Framework::CDeviceDialog::WM_COMMAND, Framework::CDeviceDialog::IDC_EXIT, 0);
        return dialog.GetEndResult();
    }
};

TEST_F(DisplayStartUpTest, ExitButtonIsTheUsersChoice) {
    CExitRunner runner;
    CDisplaySettings settings;
    settings.defaultResolution = "select";
    // Built by hand because the fixture's Run always passes m_runner.
    CDisplayStartUp startUp(m_engine, runner, FakeVersion);
    EXPECT_FALSE(startUp.Run(m_window, settings, m_record));
    EXPECT_TRUE(startUp.UserLeft());
    EXPECT_EQ(m_engine.terms, 1);
}

TEST_F(DisplayStartUpTest, HeadlessDialogConfirmsTheCurrentAdapterAndMode) {
    // The real runner confirms the dialog by itself only when headless, so this is checked before
    // it is used.
    ASSERT_TRUE(Win32::IsHeadless());
    Framework::CDeviceDialogRunner runner;
    CDisplaySettings settings;
    settings.defaultResolution = "select";
    CDisplayStartUp startUp(m_engine, runner, FakeVersion);
    ASSERT_TRUE(startUp.Run(m_window, settings, m_record));
    EXPECT_EQ(m_record.adapter, 0);
    EXPECT_EQ(m_record.fullScreen, 1);
    EXPECT_EQ(m_record.width, 1280);
    EXPECT_EQ(m_record.height, 1024);
    EXPECT_EQ(m_record.depth, 32);
}

TEST_F(DisplayStartUpTest, EngineThatDoesNotInitialiseFails) {
    // A failed initialisation is reported by the return value, without an exception, and the
    // engine is never opened.
    m_engine.initWorks = false;
    EXPECT_FALSE(Run(CDisplaySettings()));
    EXPECT_EQ(m_engine.opens, 0);
    EXPECT_FALSE(m_userLeft);
}

TEST_F(DisplayStartUpTest, EngineThatDoesNotOpenNamesTheCause) {
    struct Case {
        bool found;
        uint32_t version;
        const char* key;
    };
    // The limit is 0x00090003: a lower version that was found blames DirectX, that version or a
    // higher one blames the engine. A version that was not found also blames the engine, although
    // its 0 is below the limit.
    const Case cases[] = {
        {true, 0x00090002, "ErrDX9.0cRequired"},
        {true, 0x00080100, "ErrDX9.0cRequired"},
        {true, 0x00090003, "ErrRwEngineOpenFailed"},
        {true, 0x000A0000, "ErrRwEngineOpenFailed"},
        {false, 0, "ErrRwEngineOpenFailed"},
    };
    m_engine.openWorks = false;
    for (const Case& c : cases) {
        s_versionFound = c.found;
        s_version = c.version;
        // The counter grows over the rounds, so each round compares with its own start: the engine
        // must be terminated once before the error leaves Run.
        const int terms = m_engine.terms;
        EXPECT_EQ(RunForError(CDisplaySettings()), ErrorText(c.key)) << std::hex << c.version;
        EXPECT_EQ(m_engine.terms, terms + 1);
    }
}

// The parser only splits the text, and a part that is not there stays 0. The default depth of 32
// and the size limits come later, in the start-up, which also takes a width of 0 as the sign to
// use the options.
TEST(DisplayStartUp, ResolutionValueParts) {
    const Framework::CResolutionValue full = Framework::ParseResolutionValue("1280 x 1024 x 16");
    EXPECT_EQ(full.width, 1280);
    EXPECT_EQ(full.height, 1024);
    EXPECT_EQ(full.depth, 16);
    const Framework::CResolutionValue twoParts = Framework::ParseResolutionValue("1280x1024");
    EXPECT_EQ(twoParts.width, 1280);
    EXPECT_EQ(twoParts.height, 1024);
    EXPECT_EQ(twoParts.depth, 0);
    EXPECT_EQ(Framework::ParseResolutionValue("").width, 0);
    EXPECT_EQ(Framework::ParseResolutionValue("abc").width, 0);
}

}  // namespace
