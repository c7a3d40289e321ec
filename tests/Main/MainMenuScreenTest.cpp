// The main menu in process: the game tree's data and texts mounted, the GUI
// engine loads the real "MainMenu.xml", the real menu script runs in a
// script state whose Framework table only records what is asked of it, and
// mouse and keys go through the GUI engine as the framework hands them on.
#include "core/FileSystemMgr.h"
#include "core/InputEvent.h"
#include "gui/engine/BaseWidget.h"
#include "gui/engine/Engine.h"
#include "gui/engine/WidgetInterfaces.h"
#include "gui/engine/WidgetManager.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using EGUIX::CEngine;

// Framework's requests as the menu script makes them, written into "Requests".
constexpr const char* RecordingFramework = R"(
    Requests = ''
    Framework = {
        StartMap = function(name, kind, campaign)
            Requests = Requests .. 'StartMap ' .. name .. ' ' .. kind .. ' ' .. campaign .. ';'
        end,
        ExitGame = function() Requests = Requests .. 'ExitGame;' end,
    }
)";

// Button centres in GUI units (the screen is 1024 x 768 and the engine has no renderer).
constexpr int32_t StartX = 512, StartY = 320;
constexpr int32_t QuitX = 512, QuitY = 440;
constexpr int32_t Shift = 0x10000;

class MainMenuScreen : public testing::Test {
protected:
    void SetUp() override {
        m_files.AddArchive((QNTest::GameDir() / "base" / "lang.qna").c_str(), false);
        m_files.AddArchive((QNTest::GameDir() / "base" / "data.qna").c_str(), false);
        m_files.EnableDataPrefixStripping();
        L = EScr::CreateLuaState(nullptr, false);
        EScr::RunString(L, RecordingFramework, "test");
        EScr::LoadScriptFile(L, "Data\\Script\\XMainMenu.lua");
        CEngine::Create(nullptr, L, "", Language());
        ASSERT_TRUE(CEngine::GetInstance()->LoadProject("Data\\Menu\\Projects\\MainMenu.xml", false));
        EScr::RunString(L, "LuaMainMenu.Init()", "test");
    }
    void TearDown() override {
        CEngine::Destroy();
        EScr::CloseLuaState(L);
    }
    virtual const char* Language() const { return "en"; }

    static bool Mouse(uint32_t type, uint32_t buttons, int32_t x, int32_t y) {
        return CEngine::GetInstance()->HandleInputEvent(QN::CMouseEvent(type, buttons, 1, x, y, 0));
    }
    static void Click(int32_t x, int32_t y) {
        Mouse(QN::EventMouseMove, 0, x, y);
        Mouse(QN::EventButtonDown, QN::MouseButtonLeft, x, y);
        Mouse(QN::EventButtonUp, QN::MouseButtonLeft, x, y);
    }
    static void Key(uint32_t keyData) {
        CEngine::GetInstance()->HandleInputEvent(QN::CKeyEvent(QN::EventKeyDown, keyData));
    }
    static EGUIX::CBaseWidget* Widget(const char* name) {
        EGUIX::CWidgetManager* manager = EGUIX::CWidgetManager::GetInstance();
        return manager->GetWidget(manager->GetWidgetID(name));
    }
    static std::string TextOf(const char* name) {
        EGUIX::CBaseWidget* widget = Widget(name);
        auto* text = widget ? static_cast<EGUIX::ITextAccess*>(widget->CastToIdentifier(EGUIX::ITextAccess::InterfaceId))
                            : nullptr;
        const char* value = text ? text->GetText() : nullptr;
        return value ? value : "";
    }
    static bool Shown(const char* name) {
        EGUIX::CBaseWidget* widget = Widget(name);
        return widget && widget->IsShown();
    }
    std::string Global(const char* name) {
        lua_getglobal(L, name);
        const char* value = lua_tostring(L, -1);
        std::string text = value ? value : "nil";
        lua_pop(L, 1);
        return text;
    }

    lua_State* L = nullptr;

private:
    QN::CFileSystemMgr m_files;
};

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
