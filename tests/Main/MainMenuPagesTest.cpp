// The main menu's options and game-result pages in process: the real
// "MainMenu.xml" and menu script, with GDB, SoundOptions and DisplayOptions
// tables of the test that keep what the pages store and offer three modes.
#include "Main/MainMenuFixture.h"
#include "core/InputEvent.h"
#include "gui/engine/CustomWidget.h"
#include "gui/engine/StaticTextWidget.h"
#include "gui/engine/WidgetText.h"
#include "gui/game/StatisticsRendererWidget.h"
#include "gui/game/scripting/GDScripting.h"
#include "script/ScriptRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The stored player name and music volume (percent), the sound system's
// updates and the display's modes, kept by the test.
constexpr const char* StoringTables = R"(
    Stored = { ['Config\\User\\Callsign'] = 'Ada', ['Config\\Sound\\MusicVolume'] = 50,
               ['Config\\Display\\Resolution'] = '1280 x 1024 x 32' }
    GDB = {
        GetString = function(key) return Stored[key] or '' end,
        SetString = function(key, text) Stored[key] = text end,
        SetStringNoSave = function(key, text) Stored[key] = text end,
        GetValue = function(key) return Stored[key] or 0 end,
        SetValue = function(key, value) Stored[key] = value end,
        IsKeyValid = function(key) return Stored[key] ~= nil end,
    }
    Updates = 0
    SoundOptions = { UpdateSound = function() Updates = Updates + 1 end }
    local modes = { '1024 x 768 x 32', '1280 x 1024 x 32', '1600 x 1200 x 32' }
    DisplayOptions = {
        GetResolutionNames = function(index)
            if modes[index + 1] == nil then return 2 end
            return 1, modes[index + 1]
        end,
    }
)";

// Centres of buttons in GUI units (1024 x 768, no renderer).
constexpr int32_t OptionsX = 512, OptionsY = 360;
constexpr int32_t BackX = 512, BackY = 620;
constexpr int32_t SliderX = 512, SliderY = 402, SoundSliderY = 466;
// The two arrows lie 160 units to either side of the page's middle (512 - 160 = 352, 512 + 160 =
// 672) and share one row.
constexpr int32_t ModePreviousX = 352, ModeNextX = 672, ModeY = 534;
// The statistics page's buttons that the tests click stand in one column, so they share this x and
// differ only in y.
constexpr int32_t StatisticsButtonX = 790;
constexpr int32_t SerfsY = 382, TimeScaleY = 582, ResultBackY = 700;
constexpr uint32_t KeyEnter = 13;

// Runs the real menu script against the storing tables. The tests act through mouse and keys, then
// compare what the widgets show with what the script wrote to Stored, since the two may differ
// until a value is entered.
class MainMenuPages : public QNTest::MainMenuFixture {
protected:
    // The fixture's own tables stay in front: the tests still read Requests to see that no map
    // start or exit was asked for.
    std::string Tables() const override { return MainMenuFixture::Tables() + StoringTables; }
    // The constructor does the work on L. The object is gone when this returns, so only what it
    // left in the script state serves the menu script.
    void RegisterTables() override { const CGGUIStaticScripting statistics(L); }

    // Reads the text in the input widget, not the stored name; use Stored for that.
    std::string Name() { return Eval("XGUIEng.GetStringInputCustomWidgetString('MainMenuOptionsName')"); }
    std::string Slider(const char* name = "MainMenuOptionsVolume") {
        return Eval("XGUIEng.GetCustomScrollBarSliderValue('" + std::string(name) + "')");
    }
    // The key is pasted into a quoted Lua string, so a backslash is escaped twice: four in the C++
    // literal are two in Lua and one in the key. A key never stored gives "nil", not an empty
    // string.
    std::string Stored(const char* key) { return Eval("Stored['" + std::string(key) + "']"); }

    // The options page's labels stand on one line above their controls. The
    // menu fonts are fixed-width, 16 units a character at 1024 x 768.
    static void ExpectOptionsLabelsOnOneLine() {
        constexpr float Column = 16.0f;
        for (const char* name : {"MainMenuOptionsNameLabel", "MainMenuOptionsVolumeLabel",
                                 "MainMenuOptionsSoundLabel", "MainMenuOptionsModeLabel"}) {
            // Null both for a missing widget and for one of another type. The assertion then
            // leaves only this helper, so the remaining labels go unchecked.
            auto* label = dynamic_cast<EGUIX::CStaticTextWidget*>(Widget(name));
            ASSERT_NE(label, nullptr) << name;
            // Only the width inside the label's frame distance counts, as the full rectangle would
            // let a text pass that is too wide for it.
            const float width =
                EGUIX::ShrinkByFrameDistance(label->GetRectangle(), label->GetStringHelper()->frameDistance).w;
            const std::string text = TextOf(name);
            // Characters, not bytes: continuation bytes of UTF-8 are not counted.
            const auto characters = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
            // For example, the German volume label has 21 bytes but 20 characters, as its umlaut
            // takes two bytes, so it needs 20 * 16 = 320 units.
            EXPECT_LE(static_cast<float>(characters) * Column, width) << name << ": " << text;
        }
    }
};

TEST_F(MainMenuPages, OptionsOpensItsPageWithTheStoredNameVolumesAndMode) {
    EXPECT_FALSE(Shown("MainMenuOptionsPage"));
    EXPECT_EQ(TextOf("MainMenuOptions"), "Options");
    Click(OptionsX, OptionsY);
    EXPECT_TRUE(Shown("MainMenuOptionsPage"));
    EXPECT_FALSE(Shown("MainMenuStart"));
    EXPECT_EQ(TextOf("MainMenuOptionsNameLabel"), "Player name");
    EXPECT_EQ(TextOf("MainMenuOptionsVolumeLabel"), "Music volume");
    EXPECT_EQ(Name(), "Ada");
    EXPECT_EQ(Slider(), "50");
    // No sound volume stored: the full volume.
    EXPECT_EQ(Slider("MainMenuOptionsSound"), "100");
    EXPECT_EQ(TextOf("MainMenuOptionsMode"), "@center 1280 x 1024 x 32");
    Click(BackX, BackY);
    EXPECT_TRUE(Shown("MainMenuStart"));
    EXPECT_FALSE(Shown("MainMenuOptionsPage"));
    // Opening the page and going back has started no map and not left the game.
    EXPECT_EQ(Eval("Requests"), "");
}

TEST_F(MainMenuPages, TheOptionsLabelsStandOnOneLine) {
    // The page is not opened first: the labels' texts and rectangles are read while it is still
    // hidden.
    ExpectOptionsLabelsOnOneLine();
}

TEST_F(MainMenuPages, KeyOOpensTheOptions) {
    // Sends key down and key up without a character, so this covers the shortcut apart from text
    // input.
    Press('O');
    EXPECT_TRUE(Shown("MainMenuOptionsPage"));
}

// The key's character follows its key down, when the name input is shown.
TEST_F(MainMenuPages, TheLetterThatOpensTheOptionsIsNotTypedIntoTheName) {
    Type('o');
    ASSERT_TRUE(Shown("MainMenuOptionsPage"));
    EXPECT_EQ(Name(), "Ada");
    Type('o');
    EXPECT_EQ(Name(), "Adao") << "a key typed on the page is";
}

TEST_F(MainMenuPages, ANameTypedAndEnteredIsStoredAndTheLettersStartNothing) {
    Click(OptionsX, OptionsY);
    // Empties the widget only; the stored name stays "Ada", which the check before Enter relies
    // on.
    EScr::RunString(L, "XGUIEng.SetStringInputCustomWidgetString('MainMenuOptionsName', '')", "test");
    for (char c : std::string("Quinn S"))
        Type(c);
    EXPECT_EQ(Name(), "Quinn S");
    // Typing alone stores nothing; the name is written when Enter is pressed.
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
    // The typed letters follow the stored "Ada": 3 + 21 = 24 characters, so "a" to "u" fit and "v"
    // to "z" are dropped.
    EXPECT_EQ(Eval("Stored['Config\\\\User\\\\Callsign']"), "Adaabcdefghijklmnopqrstu");
}

// A moved slider is stored in percent and handed to the sound system.
TEST_F(MainMenuPages, TheWheelOverTheSlidersChangesTheStoredVolumes) {
    Click(OptionsX, OptionsY);
    Mouse(QN::EventMouseMove, 0, SliderX, SliderY);
    // A negative delta raises the volume and a positive one lowers it, 2 percent a step: 50 goes
    // to 52, then two steps back give 48.
    Mouse(QN::EventMouseWheel, 0, SliderX, SliderY, -120);
    EXPECT_EQ(Slider(), "52");
    EXPECT_EQ(Stored("Config\\\\Sound\\\\MusicVolume"), "52");
    Mouse(QN::EventMouseWheel, 0, SliderX, SliderY, 120);
    Mouse(QN::EventMouseWheel, 0, SliderX, SliderY, 120);
    EXPECT_EQ(Slider(), "48");
    EXPECT_EQ(Stored("Config\\\\Sound\\\\MusicVolume"), "48");
    // One update for each of the three wheel steps, so the sound system follows every change and
    // not just the last.
    EXPECT_EQ(Eval("Updates"), "3");
    Mouse(QN::EventMouseMove, 0, SliderX, SoundSliderY);
    Mouse(QN::EventMouseWheel, 0, SliderX, SoundSliderY, 120);
    // No effect volume was stored, so the slider stood at its default of 100 and one step down
    // stores 98.
    EXPECT_EQ(Stored("Config\\\\Sound\\\\SoundEffectVolume"), "98");
    EXPECT_EQ(Eval("Updates"), "4");
}

// The arrows step through the offered modes and store the shown one; at the
// ends they are disabled.
TEST_F(MainMenuPages, TheArrowsStepThroughTheScreenModesAndStoreThem) {
    Click(OptionsX, OptionsY);
    // The stored mode is the second of three, so a single step reaches the last one.
    Click(ModeNextX, ModeY);
    EXPECT_EQ(TextOf("MainMenuOptionsMode"), "@center 1600 x 1200 x 32");
    EXPECT_EQ(Stored("Config\\\\Display\\\\Resolution"), "1600 x 1200 x 32");
    EXPECT_EQ(Eval("XGUIEng.IsButtonDisabled('MainMenuOptionsModeNext')"), "1");
    // A click on the disabled arrow must neither wrap round to the first mode nor store anything
    // else.
    Click(ModeNextX, ModeY);
    EXPECT_EQ(Stored("Config\\\\Display\\\\Resolution"), "1600 x 1200 x 32");
    Click(ModePreviousX, ModeY);
    Click(ModePreviousX, ModeY);
    EXPECT_EQ(Stored("Config\\\\Display\\\\Resolution"), "1024 x 768 x 32");
    EXPECT_EQ(Eval("XGUIEng.IsButtonDisabled('MainMenuOptionsModePrevious')"), "1");
    // Stepping away from the last mode has enabled this arrow again.
    EXPECT_EQ(Eval("XGUIEng.IsButtonDisabled('MainMenuOptionsModeNext')"), "0");
}

TEST_F(MainMenuPages, BackFromAGameTheMenuShowsThePostGameStatistics) {
    EXPECT_FALSE(Shown("MainMenuStatisticsPage"));
    // Called directly in place of a played game, so the page appears without any map having run.
    EScr::RunString(L, "LuaMainMenu.Reinit()", "test");
    EXPECT_TRUE(Shown("MainMenuStatisticsPage"));
    EXPECT_FALSE(Shown("MainMenuStart"));
    EXPECT_EQ(TextOf("MainMenuStatisticsTitle"), "Result of the last game");

    auto* custom = dynamic_cast<EGUIX::CCustomWidget*>(Widget("MainMenuStatisticsRenderer"));
    ASSERT_NE(custom, nullptr);
    QN::IObject* hosted = custom->GetHostedObject();
    // The class identifier is checked before the static_casts below, which would not notice a
    // hosted object of another class.
    ASSERT_TRUE(hosted && hosted->GetClassIdentifier() == GGUI::CStatisticsRendererCustomWidget::ClassId);
    EXPECT_TRUE(static_cast<GGUI::CStatisticsRendererCustomWidget*>(hosted)->IsPostGame());
    // The pointer is fetched once and read again after each click, so the later checks see the
    // renderer's shared state change in place.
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

// Only the language differs; the tables, stored values and helpers are those of the English tests.
class MainMenuPagesGerman : public MainMenuPages {
protected:
    const char* Language() const override { return "de"; }
};

TEST_F(MainMenuPagesGerman, ShowsTheGermanTexts) {
    EXPECT_EQ(TextOf("MainMenuOptions"), "Optionen");
    // The umlaut is spelled as its two UTF-8 bytes. The second escape ends at the "r" because that
    // is no hex digit; a letter from a to f there would be read as part of it.
    EXPECT_EQ(TextOf("MainMenuOptionsVolumeLabel"), "Lautst\xC3\xA4rke der Musik");
    EXPECT_EQ(TextOf("MainMenuStatisticsTitle"), "Ergebnis des letzten Spiels");
    EXPECT_EQ(TextOf("MainMenuStatisticsSerfs"), "Leibeigene");
}

// Repeated for German because the widths are fixed while the translated labels differ in length.
TEST_F(MainMenuPagesGerman, TheOptionsLabelsStandOnOneLine) {
    ExpectOptionsLabelsOnOneLine();
}

}  // namespace
