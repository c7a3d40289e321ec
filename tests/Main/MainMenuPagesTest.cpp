// The main menu's options and game-result pages in process: the real
// "MainMenu.xml" and menu script, with GDB and Music tables of the test that
// keep what the pages store.
#include "Main/MainMenuFixture.h"
#include "core/InputEvent.h"
#include "gui/engine/CustomWidget.h"
#include "gui/game/StatisticsRendererWidget.h"
#include "gui/game/scripting/GDScripting.h"
#include "script/ScriptRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The stored player name and the music volume, kept by the test.
constexpr const char* StoringTables = R"(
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

class MainMenuPages : public QNTest::MainMenuFixture {
protected:
    std::string Tables() const override { return MainMenuFixture::Tables() + StoringTables; }
    void RegisterTables() override { const CGGUIStaticScripting statistics(L); }

    std::string Name() { return Eval("XGUIEng.GetStringInputCustomWidgetString('MainMenuOptionsName')"); }
    std::string Slider() { return Eval("XGUIEng.GetCustomScrollBarSliderValue('MainMenuOptionsVolume')"); }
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
