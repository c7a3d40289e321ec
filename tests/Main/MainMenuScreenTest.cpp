// The main menu in process: the game tree's data and texts mounted, the GUI
// engine loads the real "MainMenu.xml", the real menu script runs in a
// script state whose Framework table only records what is asked of it, and
// mouse and keys go through the GUI engine as the framework hands them on.
#include "Main/MainMenuFixture.h"
#include "core/InputEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Button centres in GUI units (the screen is 1024 x 768 and the engine has no renderer).
constexpr int32_t StartX = 512, StartY = 320;
constexpr int32_t QuitX = 512, QuitY = 440;
constexpr int32_t Shift = 0x10000;

// The Framework table only records what is asked of it.
class MainMenuScreen : public QNTest::MainMenuFixture {};

TEST_F(MainMenuScreen, OpensOnTheStartPageWithItsTexts) {
    EXPECT_TRUE(Shown("MainMenuStart"));
    EXPECT_FALSE(Shown("MainMenuKeysPage"));
    EXPECT_FALSE(Shown("MainMenuToolTip"));
    EXPECT_EQ(TextOf("MainMenuStartGreenvale"), "Start Greenvale");
    EXPECT_EQ(TextOf("MainMenuQuit"), "Quit");
    EXPECT_EQ(TextOf("MainMenuTitle"), "The Dorvains - Ashgrove");
    EXPECT_EQ(Global("Requests"), "");
}

TEST_F(MainMenuScreen, TheMouseOverStartGreenvaleShowsItsToolTipAndLeavingHidesIt) {
    Mouse(QN::EventMouseMove, 0, StartX, StartY);
    EXPECT_TRUE(Shown("MainMenuToolTip"));
    EXPECT_EQ(TextOf("MainMenuToolTip"), "Two villages, a skirmish and a computer player on the river.");
    Mouse(QN::EventMouseMove, 0, QuitX, QuitY);
    EXPECT_TRUE(Shown("MainMenuToolTip"));
    EXPECT_EQ(TextOf("MainMenuToolTip"), "Leave the game.");
    Mouse(QN::EventMouseMove, 0, 40, 40);
    EXPECT_FALSE(Shown("MainMenuToolTip"));
    EXPECT_EQ(TextOf("MainMenuToolTip"), "");
    EXPECT_EQ(Global("Requests"), "");
}

TEST_F(MainMenuScreen, AClickOnStartGreenvaleRequestsTheMapAndOnQuitTheExit) {
    Click(StartX, StartY);
    EXPECT_EQ(Global("Requests"), "StartMap Greenvale 0 ;");
    Click(QuitX, QuitY);
    EXPECT_EQ(Global("Requests"), "StartMap Greenvale 0 ;ExitGame;");
}

TEST_F(MainMenuScreen, APressReleasedOutsideTheButtonRequestsNothing) {
    Mouse(QN::EventMouseMove, 0, StartX, StartY);
    Mouse(QN::EventButtonDown, QN::MouseButtonLeft, StartX, StartY);
    Mouse(QN::EventMouseMove, QN::MouseButtonLeft, 40, 40);
    Mouse(QN::EventButtonUp, QN::MouseButtonLeft, 40, 40);
    EXPECT_EQ(Global("Requests"), "");
}

struct KeyCase {
    const char* name;
    std::vector<uint32_t> keys;
    const char* requests;
    bool keysPageShown;
};

const KeyCase KeyCases[] = {
    {"SStartsGreenvale", {'S'}, "StartMap Greenvale 0 ;", false},
    {"QQuits", {'Q'}, "ExitGame;", false},
    {"ShiftQDoesNothing", {'Q' | Shift}, "", false},
    {"OtherLettersDoNothing", {'A', 'Z', 'B'}, "", false},
    {"KShowsTheKeysPageWhereQAndSDoNothing", {'K', 'Q', 'S'}, "", true},
    {"BGoesBackAndQQuitsAgain", {'K', 'B', 'Q'}, "ExitGame;", false},
};

class MainMenuKeys : public MainMenuScreen, public testing::WithParamInterface<KeyCase> {};

TEST_P(MainMenuKeys, ShortcutsActOnTheShownPageOnly) {
    const KeyCase& c = GetParam();
    for (uint32_t key : c.keys)
        Key(key);
    EXPECT_EQ(Global("Requests"), c.requests);
    EXPECT_EQ(Shown("MainMenuKeysPage"), c.keysPageShown);
    EXPECT_EQ(Shown("MainMenuStart"), !c.keysPageShown);
}

INSTANTIATE_TEST_SUITE_P(Keys, MainMenuKeys, testing::ValuesIn(KeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// The German tables give every text the menu shows.
class MainMenuScreenGerman : public MainMenuScreen {
protected:
    const char* Language() const override { return "de"; }
};

TEST_F(MainMenuScreenGerman, ShowsTheGermanTexts) {
    EXPECT_EQ(TextOf("MainMenuStartGreenvale"), "Greenvale starten");
    EXPECT_EQ(TextOf("MainMenuQuit"), "Beenden");
    EXPECT_EQ(TextOf("MainMenuKeysText"), "S - Greenvale starten @cr K - Diese Tasten @cr Q - Beenden @cr B - Zur\xC3\xBC"
                                          "ck zum Men\xC3\xBC");
    Mouse(QN::EventMouseMove, 0, StartX, StartY);
    EXPECT_EQ(TextOf("MainMenuToolTip"), "Zwei D\xC3\xB6rfer, ein Gefecht und ein Computerspieler am Fluss.");
}

}  // namespace
