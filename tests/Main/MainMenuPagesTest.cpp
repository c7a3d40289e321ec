// The main menu's options and game-result pages in process: the real
// "MainMenu.xml" and menu script, with GDB and Music tables of the test that
// keep what the pages store.
#include "core/FileSystemMgr.h"
#include "core/InputEvent.h"
#include "gui/engine/BaseWidget.h"
#include "gui/engine/CustomWidget.h"
#include "gui/engine/Engine.h"
#include "gui/engine/WidgetInterfaces.h"
#include "gui/engine/WidgetManager.h"
#include "gui/game/StatisticsRendererWidget.h"
#include "gui/game/scripting/GDScripting.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using EGUIX::CEngine;

constexpr const char* RecordingTables = R"(
    Requests = ''
    Framework = {
        StartMap = function(name) Requests = Requests .. 'StartMap ' .. name .. ';' end,
        ExitGame = function() Requests = Requests .. 'ExitGame;' end,
    }
    Stored = { ['Config\\User\\Callsign'] = 'Ada' }
    GDB = {
        GetString = function(key) return Stored[key] end,
        SetString = function(key, text) Stored[key] = text end,
    }
    Music = {
        Volume = 0.5,
        GetVolumeAdjustment = function() return Music.Volume end,
        SetVolumeAdjustment = function(volume) Music.Volume = volume end,
    }
)";

// Centres of buttons in GUI units (1024 x 768, no renderer).
constexpr int32_t OptionsX = 512, OptionsY = 500;
constexpr int32_t BackX = 512, BackY = 500;
constexpr int32_t SliderX = 512, SliderY = 402;
constexpr int32_t StatisticsButtonX = 790;
constexpr int32_t SerfsY = 382, TimeScaleY = 582, ResultBackY = 700;
constexpr uint32_t KeyEnter = 13;

class MainMenuPages : public testing::Test {
protected:
    void SetUp() override {
        m_files.AddArchive((QNTest::GameDir() / "base" / "lang.qna").c_str(), false);
        m_files.AddArchive((QNTest::GameDir() / "base" / "data.qna").c_str(), false);
        m_files.EnableDataPrefixStripping();
        L = EScr::CreateLuaState(nullptr, false);
        EScr::RunString(L, RecordingTables, "test");
        const CGGUIStaticScripting statistics(L);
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

    static bool Mouse(uint32_t type, uint32_t buttons, int32_t x, int32_t y, int32_t delta = 0) {
        return CEngine::GetInstance()->HandleInputEvent(QN::CMouseEvent(type, buttons, 1, x, y, delta));
    }
    static void Click(int32_t x, int32_t y) {
        Mouse(QN::EventMouseMove, 0, x, y);
        Mouse(QN::EventButtonDown, QN::MouseButtonLeft, x, y);
        Mouse(QN::EventButtonUp, QN::MouseButtonLeft, x, y);
    }
    // A typed key as the window layer sends it: key down, the character, key up.
    static void Type(char character) {
        const uint32_t key = uint32_t(static_cast<unsigned char>(character >= 'a' && character <= 'z' ? character - 32 : character));
        CEngine::GetInstance()->HandleInputEvent(QN::CKeyEvent(QN::EventKeyDown, key));
        CEngine::GetInstance()->HandleInputEvent(QN::CKeyPressEvent(static_cast<unsigned char>(character), 0));
        CEngine::GetInstance()->HandleInputEvent(QN::CKeyEvent(QN::EventKeyUp, key));
    }
    static void Press(uint32_t key) {
        CEngine::GetInstance()->HandleInputEvent(QN::CKeyEvent(QN::EventKeyDown, key));
        CEngine::GetInstance()->HandleInputEvent(QN::CKeyEvent(QN::EventKeyUp, key));
    }
    static EGUIX::CBaseWidget* Widget(const char* name) {
        EGUIX::CWidgetManager* manager = EGUIX::CWidgetManager::GetInstance();
        return manager->GetWidget(manager->GetWidgetID(name));
    }
    static bool Shown(const char* name) {
        EGUIX::CBaseWidget* widget = Widget(name);
        return widget && widget->IsShown();
    }
    static std::string TextOf(const char* name) {
        EGUIX::CBaseWidget* widget = Widget(name);
        auto* text = widget ? static_cast<EGUIX::ITextAccess*>(widget->CastToIdentifier(EGUIX::ITextAccess::InterfaceId))
                            : nullptr;
        const char* value = text ? text->GetText() : nullptr;
        return value ? value : "";
    }
    // The value of a Lua expression as text ("nil" for none).
    std::string Eval(const std::string& expression) {
        EScr::RunString(L, ("Result = tostring(" + expression + ")").c_str(), "test");
        lua_getglobal(L, "Result");
        const char* value = lua_tostring(L, -1);
        std::string text = value ? value : "nil";
        lua_pop(L, 1);
        return text;
    }
    std::string Name() { return Eval("XGUIEng.GetStringInputCustomWidgetString('MainMenuOptionsName')"); }
    std::string Slider() { return Eval("XGUIEng.GetCustomScrollBarSliderValue('MainMenuOptionsVolume')"); }

    lua_State* L = nullptr;

private:
    QN::CFileSystemMgr m_files;
};

TEST_F(MainMenuPages, OptionsOpensItsPageWithTheStoredNameAndTheMusicVolume) {
    EXPECT_FALSE(Shown("MainMenuOptionsPage"));
    EXPECT_EQ(TextOf("MainMenuOptions"), "Options");
    Click(OptionsX, OptionsY);
    EXPECT_TRUE(Shown("MainMenuOptionsPage"));
    EXPECT_FALSE(Shown("MainMenuStart"));
    EXPECT_EQ(TextOf("MainMenuOptionsNameLabel"), "Player name");
    EXPECT_EQ(TextOf("MainMenuOptionsVolumeLabel"), "Music volume");
    EXPECT_EQ(Name(), "Ada");
    EXPECT_EQ(Slider(), "50");
    Click(BackX, BackY);
    EXPECT_TRUE(Shown("MainMenuStart"));
    EXPECT_FALSE(Shown("MainMenuOptionsPage"));
    EXPECT_EQ(Eval("Requests"), "");
}

TEST_F(MainMenuPages, KeyOOpensTheOptions) {
    Press('O');
    EXPECT_TRUE(Shown("MainMenuOptionsPage"));
}

TEST_F(MainMenuPages, ANameTypedAndEnteredIsStoredAndTheLettersStartNothing) {
    Click(OptionsX, OptionsY);
    EScr::RunString(L, "XGUIEng.SetStringInputCustomWidgetString('MainMenuOptionsName', '')", "test");
    for (char c : std::string("Quinn S"))
        Type(c);
    EXPECT_EQ(Name(), "Quinn S");
    EXPECT_EQ(Eval("Stored['Config\\\\User\\\\Callsign']"), "Ada");
    Press(KeyEnter);
    EXPECT_EQ(Eval("Stored['Config\\\\User\\\\Callsign']"), "Quinn S");
    // The input stays open and keeps its text; Q and S of the start page did nothing.
    EXPECT_TRUE(Shown("MainMenuOptionsPage"));
    EXPECT_EQ(Name(), "Quinn S");
    EXPECT_EQ(Eval("Requests"), "");
}

TEST_F(MainMenuPages, TheNameTakesAtMostTwentyFourCharacters) {
    Click(OptionsX, OptionsY);
    for (char c : std::string("abcdefghijklmnopqrstuvwxyz"))
        Type(c);
    Press(KeyEnter);
    EXPECT_EQ(Eval("Stored['Config\\\\User\\\\Callsign']"), "Adaabcdefghijklmnopqrstu");
}

TEST_F(MainMenuPages, TheWheelOverTheSliderChangesTheMusicVolume) {
    Click(OptionsX, OptionsY);
    Mouse(QN::EventMouseMove, 0, SliderX, SliderY);
    Mouse(QN::EventMouseWheel, 0, SliderX, SliderY, -120);
    EXPECT_EQ(Slider(), "52");
    EXPECT_EQ(Eval("Music.Volume"), "0.52");
    Mouse(QN::EventMouseWheel, 0, SliderX, SliderY, 120);
    Mouse(QN::EventMouseWheel, 0, SliderX, SliderY, 120);
    EXPECT_EQ(Slider(), "48");
    EXPECT_EQ(Eval("Music.Volume"), "0.48");
}

TEST_F(MainMenuPages, BackFromAGameTheMenuShowsThePostGameStatistics) {
    EXPECT_FALSE(Shown("MainMenuStatisticsPage"));
    EScr::RunString(L, "LuaMainMenu.Reinit()", "test");
    EXPECT_TRUE(Shown("MainMenuStatisticsPage"));
    EXPECT_FALSE(Shown("MainMenuStart"));
    EXPECT_EQ(TextOf("MainMenuStatisticsTitle"), "Result of the last game");

    auto* custom = dynamic_cast<EGUIX::CCustomWidget*>(Widget("MainMenuStatisticsRenderer"));
    ASSERT_NE(custom, nullptr);
    QN::IObject* hosted = custom->GetHostedObject();
    ASSERT_TRUE(hosted && hosted->GetClassIdentifier() == GGUI::CStatisticsRendererCustomWidget::ClassId);
    EXPECT_TRUE(static_cast<GGUI::CStatisticsRendererCustomWidget*>(hosted)->IsPostGame());
    GGUI::SStatisticsViewState* view = GGUI::CStatisticsRendererCustomWidget::GetViewState();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->selected, 60);
    EXPECT_EQ(view->timeScale, 4);

    Click(StatisticsButtonX, SerfsY);
    EXPECT_EQ(view->selected, 10);
    Click(StatisticsButtonX, TimeScaleY);
    EXPECT_EQ(view->timeScale, 0);
    Click(StatisticsButtonX, ResultBackY);
    EXPECT_TRUE(Shown("MainMenuStart"));
    EXPECT_FALSE(Shown("MainMenuStatisticsPage"));
}

class MainMenuPagesGerman : public MainMenuPages {
protected:
    const char* Language() const override { return "de"; }
};

TEST_F(MainMenuPagesGerman, ShowsTheGermanTexts) {
    EXPECT_EQ(TextOf("MainMenuOptions"), "Optionen");
    EXPECT_EQ(TextOf("MainMenuOptionsVolumeLabel"), "Lautst\xC3\xA4rke der Musik");
    EXPECT_EQ(TextOf("MainMenuStatisticsTitle"), "Ergebnis des letzten Spiels");
    EXPECT_EQ(TextOf("MainMenuStatisticsSerfs"), "Leibeigene");
}

}  // namespace
