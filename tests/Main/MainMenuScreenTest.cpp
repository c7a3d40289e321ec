// The main menu in process: the game tree's data and texts mounted, the GUI
// engine loads the real "MainMenu.xml", the real menu script runs in a
// script state whose Framework and GDB tables only record what is asked of
// them, and mouse and keys go through the GUI engine as the framework hands
// them on.
#include "Main/MainMenuFixture.h"
#include "core/InputEvent.h"
#include "gui/engine/StaticTextWidget.h"
#include "gui/engine/WidgetText.h"
#include "script/ScriptRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Button centres in GUI units (the screen is 1024 x 768 and the engine has no renderer).
constexpr int32_t StartPageX = 512;
constexpr int32_t SinglePlayerY = 268, LoadGameY = 314, QuitY = 498;
constexpr int32_t RowX = 302;
constexpr int32_t ActionX = 722, ActionY = 560, ListBackY = 610;
constexpr int32_t NextX = 399, PagesY = 652;
// Modifier bit that is ORed onto a key code, above the low 16 bits that hold the key itself, so
// 'Q' | Shift is a different value from plain 'Q'.
constexpr int32_t Shift = 0x10000;

// Centre of a list row, counted from 1 like the widgets' names: rows are 36 units apart and 16 is
// added to reach the middle. Row 1 gives 272 + 0 + 16 = 288, row 3 gives 272 + 72 + 16 = 360.
int32_t RowY(int row) {
    return 272 + (row - 1) * 36 + 16;
}

// Two map folders and a campaign, whose maps' information the table gives;
// the packed user map shares Meadow's title. Saves are set by the tests.
constexpr const char* RecordingTables = R"(
    Requests = ''
    local function note(text) Requests = Requests .. text .. ';' end
    Stored = {}
    GDB = {
        GetString = function(key) return Stored[key] or '' end,
        SetStringNoSave = function(key, text) Stored[key] = text end,
    }
    local maps = { [0] = { 'Battlefield', 'Meadow' }, [3] = { 'GreenvalePacked' }, Firststeps = { 'Brookside' } }
    local info = {
        Battlefield = { 'Battlefield', 'Two armies.' }, Meadow = { 'Meadow', 'A small meadow.' },
        GreenvalePacked = { 'Meadow', 'Packed.' }, Brookside = { '', '' },
    }
    local function mapList(kind, campaign)
        if kind == -1 then return maps[campaign] or {} end
        return maps[kind] or {}
    end
    local function slice(names, first, count)
        local part = {}
        for i = first + 1, math.min(first + count, table.getn(names)) do table.insert(part, names[i]) end
        return table.getn(part), unpack(part)
    end
    Saves = {}
    SaveTexts = {}
    Framework = {
        StartMap = function(name, kind, campaign) note('StartMap ' .. name .. ' ' .. kind .. ' ' .. campaign) end,
        LoadGame = function(name) note('LoadGame ' .. name) end,
        ExitGame = function() note('ExitGame') end,
        PlayVideo = function(path, mustExist) note('PlayVideo ' .. path .. ' ' .. tostring(mustExist)) end,
        GetNumberOfMaps = function(kind, campaign) return table.getn(mapList(kind, campaign)) end,
        GetMapNames = function(first, count, kind, campaign) return slice(mapList(kind, campaign), first, count) end,
        GetMapNameAndDescription = function(name) return info[name][1], info[name][2] end,
        GetSaveGameNames = function(first, count) return slice(Saves, first, count) end,
        GetSaveGameString = function(name) return SaveTexts[name] end,
        IsSaveGameValid = function(name) return name ~= 'broken' end,
    }
)";

// Base of the menu tests. A test puts Lua values in place with Run, drives the menu by mouse or
// key, then reads widgets back and compares the global Requests. As that text holds the recorded
// calls in order, each closed by ";", one comparison also catches an extra or repeated call.
class MainMenuScreen : public QNTest::MainMenuFixture {
protected:
    // The tables' slice function takes a zero-based start and clips at the end of the list: first
    // 10 and count 10 of twelve saves return 2, then the eleventh and twelfth name. GDB writes go
    // to Stored and leave no trace in Requests.
    std::string Tables() const override { return RecordingTables; }
    // The recording functions look up Saves, SaveTexts and Stored at each call, so a change made
    // here between two clicks is what the menu gets at its next question.
    void Run(const std::string& text) { EScr::RunString(L, text.c_str(), "test"); }

    // The tool tip of each start page button stays on the screen. The menu
    // fonts are fixed-width (16 x 18 units); lines break between words.
    static void ExpectStartPageToolTipsOnScreen() {
        constexpr float Column = 16.0f, Line = 18.0f, ScreenHeight = 768.0f;
        constexpr int32_t Buttons[][2] = {{StartPageX, SinglePlayerY}, {StartPageX, LoadGameY}, {StartPageX, 360},
                                          {StartPageX, 406},          {StartPageX, 452},       {StartPageX, QuitY},
                                          {830, 320},                 {830, 380}};
        // The cast is needed for the string helper, which knows the frame distance. A failed
        // ASSERT leaves only this helper, not the test that called it, which is why nothing
        // follows the call in those tests.
        auto* tip = dynamic_cast<EGUIX::CStaticTextWidget*>(Widget("MainMenuToolTip"));
        ASSERT_NE(tip, nullptr);
        // Text wraps within the rectangle less its frame distance, so both the line width and the
        // top of the first line come from the reduced area.
        const EGUIX::CRectangle area =
            EGUIX::ShrinkByFrameDistance(tip->GetRectangle(), tip->GetStringHelper()->frameDistance);
        for (const auto& button : Buttons) {
            // The tip's text depends on the button under the mouse, so it can be read only after
            // the move.
            Mouse(QN::EventMouseMove, 0, button[0], button[1]);
            const std::string text = TextOf("MainMenuToolTip");
            // The bottom edge is the top plus 18 units a line: three lines starting at y = 700
            // would end at 754 and fit, four would end at 772 and fail.
            EXPECT_LE(area.y + static_cast<float>(LinesOf(text, area.w / Column)) * Line, ScreenHeight) << text;
        }
    }

    // Lines of the text broken between words at `columns` characters.
    static int LinesOf(const std::string& text, float columns) {
        // Reading by words drops the spacing between them, so runs of blanks count as one space.
        std::istringstream words(text);
        // Starts at one, so an empty text still counts as a line.
        int lines = 1;
        float used = 0;
        for (std::string word; words >> word;) {
            // Characters, not bytes: continuation bytes of UTF-8 are not counted.
            const auto length =
                static_cast<float>(std::count_if(word.begin(), word.end(), [](char c) { return (c & 0xC0) != 0x80; }));
            // The 1 is the space before the word. At 10 columns "Leave the game." fills 5, then 5
            // + 1 + 3 = 9, and "game." would make 15, so it opens line two. The test for used > 0
            // keeps a word wider than the column from adding an empty line before itself; such a
            // word counts as one line and is not split.
            if (used > 0 && used + 1 + length > columns) {
                ++lines;
                used = 0;
            }
            used += (used > 0 ? 1 : 0) + length;
        }
        return lines;
    }
};

TEST_F(MainMenuScreen, TheStartPageToolTipsStayOnTheScreen) {
    ExpectStartPageToolTipsOnScreen();
}

TEST_F(MainMenuScreen, OpensOnTheStartPageWithItsTexts) {
    EXPECT_TRUE(Shown("MainMenuStart"));
    EXPECT_FALSE(Shown("MainMenuListPage"));
    EXPECT_FALSE(Shown("MainMenuKeysPage"));
    // No mouse event has been sent yet, so no button can be under the pointer.
    EXPECT_FALSE(Shown("MainMenuToolTip"));
    EXPECT_EQ(TextOf("MainMenuSinglePlayer"), "Single Player");
    EXPECT_EQ(TextOf("MainMenuLoadGame"), "Load Game");
    EXPECT_EQ(TextOf("MainMenuVideo"), "Video");
    EXPECT_EQ(TextOf("MainMenuQuit"), "Quit");
    EXPECT_EQ(TextOf("MainMenuTitle"), "The Dorvains - Ashgrove");
    // Opening the menu must not start, load, play or quit anything by itself.
    EXPECT_EQ(Global("Requests"), "");
}

TEST_F(MainMenuScreen, TheMouseOverAButtonShowsItsToolTipAndLeavingHidesIt) {
    Mouse(QN::EventMouseMove, 0, StartPageX, SinglePlayerY);
    EXPECT_TRUE(Shown("MainMenuToolTip"));
    EXPECT_EQ(TextOf("MainMenuToolTip"), "Choose a map or a campaign map to play alone.");
    // Going straight from one button to another must replace the text, with no empty spot crossed
    // in between.
    Mouse(QN::EventMouseMove, 0, StartPageX, QuitY);
    EXPECT_EQ(TextOf("MainMenuToolTip"), "Leave the game.");
    // The point 40, 40 lies outside the buttons and serves as empty ground here and in the next
    // test.
    Mouse(QN::EventMouseMove, 0, 40, 40);
    EXPECT_FALSE(Shown("MainMenuToolTip"));
    EXPECT_EQ(Global("Requests"), "");
}

TEST_F(MainMenuScreen, APressReleasedOutsideTheButtonDoesNothing) {
    Mouse(QN::EventMouseMove, 0, StartPageX, QuitY);
    Mouse(QN::EventButtonDown, QN::MouseButtonLeft, StartPageX, QuitY);
    // The left button is passed along with the move, so the engine sees a drag off the button and
    // not a plain hover.
    Mouse(QN::EventMouseMove, QN::MouseButtonLeft, 40, 40);
    Mouse(QN::EventButtonUp, QN::MouseButtonLeft, 40, 40);
    EXPECT_EQ(Global("Requests"), "");
    EXPECT_TRUE(Shown("MainMenuStart"));
}

// Every map list and the campaign's maps, by the titles of their information.
TEST_F(MainMenuScreen, TheMapListShowsEveryMapAndStartsTheChosenOne) {
    Click(StartPageX, SinglePlayerY);
    ASSERT_TRUE(Shown("MainMenuListPage"));
    EXPECT_FALSE(Shown("MainMenuStart"));
    EXPECT_EQ(TextOf("MainMenuListTitle"), "Choose a map");
    EXPECT_EQ(TextOf("MainMenuListAction"), "Start");
    // The order is user visible: the maps of kind 0, those of kind 3, then the campaign's. A title
    // that was already used gets the map's own name in brackets, and Brookside, whose title is
    // empty, falls back to its name behind the campaign's.
    const std::vector<std::string> rows = {"Battlefield", "Meadow", "Meadow (GreenvalePacked)",
                                           "Firststeps: Brookside"};
    for (size_t i = 0; i < rows.size(); ++i) {
        // The fixed "0" in the name holds for rows 1 to 9 only; the tenth row is
        // MainMenuListRow10.
        const std::string row = "MainMenuListRow0" + std::to_string(i + 1);
        EXPECT_TRUE(Shown(row.c_str()));
        EXPECT_EQ(TextOf(row.c_str()), rows[i]);
    }
    // Rows beyond the four maps are hidden, not left empty.
    EXPECT_FALSE(Shown("MainMenuListRow05"));
    // The first map is selected with its description.
    EXPECT_EQ(TextOf("MainMenuListName"), "Battlefield");
    EXPECT_EQ(TextOf("MainMenuListDescription"), "Two armies.");

    // Row 3 is the map with the shared title, so the start below proves that the map's name is
    // passed on and not the title on screen.
    Click(RowX, RowY(3));
    EXPECT_EQ(TextOf("MainMenuListName"), "Meadow (GreenvalePacked)");
    EXPECT_EQ(TextOf("MainMenuListDescription"), "Packed.");
    Click(ActionX, ActionY);
    // The recording StartMap returns without leaving the menu, so the list is still open and a
    // second map can be started from it.
    Click(RowX, RowY(4));
    Click(ActionX, ActionY);
    // The blank before the first ";" comes from an empty campaign argument. A campaign map is
    // started with kind -1 and the campaign's name instead.
    EXPECT_EQ(Global("Requests"), "StartMap GreenvalePacked 3 ;StartMap Brookside -1 Firststeps;");
    // The start is noted for the menu's return.
    EXPECT_EQ(Eval("Stored['Menu\\\\StartingKind']"), "Maps");
    // The second start has overwritten the first note. Four backslashes in C++ are two in the Lua
    // text and one in the key itself.
    EXPECT_EQ(Eval("Stored['Menu\\\\StartingName']"), "Brookside");

    Click(ActionX, ListBackY);
    EXPECT_TRUE(Shown("MainMenuStart"));
}

TEST_F(MainMenuScreen, TheSaveListPagesShowsTheDescriptionAndLoads) {
    // Twelve saves fill one page of ten and leave two for the next. The names are padded to two
    // digits, so s10 can be matched to row 10 directly.
    Run("for i = 1, 12 do local name = string.format('s%02d', i) table.insert(Saves, name) "
        "SaveTexts[name] = 'Greenvale, 2026-12-17 14:' .. name end");
    Click(StartPageX, LoadGameY);
    ASSERT_TRUE(Shown("MainMenuListPage"));
    EXPECT_EQ(TextOf("MainMenuListTitle"), "Choose a saved game");
    EXPECT_EQ(TextOf("MainMenuListAction"), "Load");
    EXPECT_EQ(TextOf("MainMenuListRow10"), "s10");
    // The script function answers with a number, which Eval hands back as text, hence "1" and not
    // true.
    EXPECT_EQ(Eval("XGUIEng.IsButtonDisabled('MainMenuListPrevious')"), "1");

    Click(NextX, PagesY);
    EXPECT_EQ(TextOf("MainMenuListRow01"), "s11");
    EXPECT_EQ(TextOf("MainMenuListRow02"), "s12");
    // The rows that held s03 to s10 on the first page must be hidden again on the shorter second
    // one.
    EXPECT_FALSE(Shown("MainMenuListRow03"));
    EXPECT_EQ(Eval("XGUIEng.IsButtonDisabled('MainMenuListNext')"), "1");
    // Row 2 of the second page is the twelfth save: the page's offset has to be added to the row,
    // or s02 would be selected.
    Click(RowX, RowY(2));
    EXPECT_EQ(TextOf("MainMenuListName"), "s12");
    EXPECT_EQ(TextOf("MainMenuListDescription"), "Greenvale, 2026-12-17 14:s12");
    Click(ActionX, ActionY);
    EXPECT_EQ(Global("Requests"), "LoadGame s12;");
    EXPECT_EQ(Eval("Stored['Menu\\\\StartingKind']"), "Saves");
}

TEST_F(MainMenuScreen, ASaveWhoseMapIsMissingCannotBeLoaded) {
    // The table's IsSaveGameValid refuses just the name "broken", so the save is listed but counts
    // as unusable.
    Run("Saves = { 'broken' } SaveTexts.broken = 'Lost'");
    Click(StartPageX, LoadGameY);
    // The save's own text stays and the reason is added behind the line break code "@cr".
    EXPECT_EQ(TextOf("MainMenuListDescription"),
              "Lost @cr The map of this saved game is missing; it cannot be loaded.");
    EXPECT_EQ(Eval("XGUIEng.IsButtonDisabled('MainMenuListAction')"), "1");
    // A disabled button must swallow the click, so no load is requested.
    Click(ActionX, ActionY);
    EXPECT_EQ(Global("Requests"), "");
}

TEST_F(MainMenuScreen, ASaveDeletedSinceTheListWasReadIsNotLoadedAndTheListSaysSo) {
    Run("Saves = { 'k1', 'k2' }");
    Click(StartPageX, LoadGameY);
    ASSERT_EQ(TextOf("MainMenuListName"), "k1");
    // Both the list and the validity change after the page was filled, while the row on screen
    // still says k1. The menu therefore has to ask again at the moment of the click.
    Run("Saves = { 'k2' } Framework.IsSaveGameValid = function(name) return name == 'k2' end");
    Click(ActionX, ActionY);
    EXPECT_EQ(Global("Requests"), "");
    EXPECT_EQ(TextOf("MainMenuListMessage"), "The saved game could not be loaded: k1");
    // The failed load also reads the list anew, which moves k2 up to the first row.
    EXPECT_EQ(TextOf("MainMenuListRow01"), "k2");
    EXPECT_FALSE(Shown("MainMenuListRow02"));
}

// A save's name is drawn as it was typed, "@" codes of the GUI's texts and all.
TEST_F(MainMenuScreen, SaveNamesStartNoMarkup) {
    // All three are invalid at first, which does not keep them from being listed. They cover a
    // code at the start of a name, one in the middle, and an "@" inside a word.
    Run("Saves = { '@center', 'a @cr b', 'me@home @@' } Framework.IsSaveGameValid = function(name) return false end");
    Click(StartPageX, LoadGameY);
    EXPECT_EQ(TextOf("MainMenuListRow01"), "@@center");
    EXPECT_EQ(TextOf("MainMenuListRow02"), "a @@cr b");
    // The "@" in "me@home" is left alone, as it does not begin its word; the word "@@" gets one
    // more in front and becomes "@@@".
    EXPECT_EQ(TextOf("MainMenuListRow03"), "me@home @@@") << "only a word's first \"@\" starts a code";
    EXPECT_EQ(TextOf("MainMenuListName"), "@@center");
    // The save must be valid when its row is clicked, so that the action button is enabled, and
    // gone when the button is pressed; only that order reaches the message with the name in it.
    Run("Framework.IsSaveGameValid = function(name) return true end");
    Click(RowX, RowY(2));
    Run("Saves = {} Framework.IsSaveGameValid = function(name) return false end");
    Click(ActionX, ActionY);
    EXPECT_EQ(TextOf("MainMenuListMessage"), "The saved game could not be loaded: a @@cr b");
}

TEST_F(MainMenuScreen, WithoutSavesTheListSaysHowToMakeOne) {
    // Saves is still the empty list of the tables, as no Run has filled it.
    Click(StartPageX, LoadGameY);
    EXPECT_FALSE(Shown("MainMenuListRow01"));
    EXPECT_EQ(TextOf("MainMenuListMessage"), "There are no saved games yet: F10 in a game saves it.");
    EXPECT_EQ(Eval("XGUIEng.IsButtonDisabled('MainMenuListAction')"), "1");
}

// Back in the menu, the framework runs Reinit: a start still noted failed
// (a game's first frame clears the note), a cleared one ended a game.
struct ReturnCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    // Lua text that sets the stored notes and saves before the menu is entered again; empty means
    // that nothing was noted.
    const char* before;
    const char* page;
    // Compared only when the list page is expected.
    const char* message;
};

// The first two cases leave a start noted and expect its failure on the matching list, the third
// leaves nothing, and the fourth asks for a page without any failed start, so its message must be
// empty.
const ReturnCase ReturnCases[] = {
    {"AFailedMapStartShowsTheMapList",
     "Stored['Menu\\\\StartingKind'] = 'Maps' Stored['Menu\\\\StartingName'] = 'Meadow'", "MainMenuListPage",
     "The map could not be started: Meadow"},
    {"AFailedLoadShowsTheSaveList",
     "Saves = { 'k1' } Stored['Menu\\\\StartingKind'] = 'Saves' Stored['Menu\\\\StartingName'] = 'k1'",
     "MainMenuListPage", "The saved game could not be loaded: k1"},
    {"AGameThatRanShowsItsResult", "", "MainMenuStatisticsPage", ""},
    {"TheInGameLoadOpensTheSaveList", "Saves = { 'k1' } Stored['Menu\\\\OpenPage'] = 'Saves'", "MainMenuListPage",
     ""},
};

class MainMenuReturns : public MainMenuScreen, public testing::WithParamInterface<ReturnCase> {};

TEST_P(MainMenuReturns, ShowTheRightPage) {
    const ReturnCase& c = GetParam();
    Run(c.before);
    Run("LuaMainMenu.Reinit()");
    EXPECT_TRUE(Shown(c.page));
    EXPECT_FALSE(Shown("MainMenuStart"));
    // The result page does not use the list's message, so the third case has nothing to compare.
    if (std::string(c.page) == "MainMenuListPage")
        EXPECT_EQ(TextOf("MainMenuListMessage"), c.message);
    // The "or ''" accepts both an entry that was never set and one cleared to an empty text.
    EXPECT_EQ(Eval("Stored['Menu\\\\StartingKind'] or ''"), "");
    EXPECT_EQ(Eval("Stored['Menu\\\\OpenPage'] or ''"), "");
    // The next return, with nothing noted, shows the result page.
    Run("LuaMainMenu.Reinit()");
    // Shows that the notes are used up: had one survived the first Reinit, the same list would
    // open again.
    EXPECT_TRUE(Shown("MainMenuStatisticsPage"));
}

// A game started from the command line comes to the menu first through Init:
// the in-game menu's Load and Main menu ask for their pages.
TEST_F(MainMenuScreen, TheInGameMenuOpensItsPageOnTheMenusFirstOpeningToo) {
    for (const auto& [page, widget] : {std::pair{"Saves", "MainMenuListPage"}, {"Statistics", "MainMenuStatisticsPage"}}) {
        Run("Saves = { 'k1' } Stored['Menu\\\\OpenPage'] = '" + std::string(page) + "'");
        // Init runs on a menu that is already open, so the second round starts from the page the
        // first one left.
        Run("LuaMainMenu.Init()");
        EXPECT_TRUE(Shown(widget)) << page;
        EXPECT_FALSE(Shown("MainMenuStart")) << page;
        EXPECT_EQ(Eval("Stored['Menu\\\\OpenPage'] or ''"), "") << page;
    }
}

INSTANTIATE_TEST_SUITE_P(Returns, MainMenuReturns, testing::ValuesIn(ReturnCases),
                         [](const testing::TestParamInfo<ReturnCase>& info) { return std::string(info.param.name); });

struct KeyCase {
    const char* name;
    // Sent one after another to the same menu, so a later key acts on the page an earlier one
    // opened.
    std::vector<uint32_t> keys;
    const char* requests;
    const char* shownPage;
};

// K, Q, S stays on the keys page with no request, while K, B, Q quits, because B has brought the
// start page back. B alone does nothing on the start page.
const KeyCase KeyCases[] = {
    {"SShowsTheMaps", {'S'}, "", "MainMenuListPage"},
    {"LShowsTheSaves", {'L'}, "", "MainMenuListPage"},
    {"OShowsTheOptions", {'O'}, "", "MainMenuOptionsPage"},
    {"VPlaysTheVideo", {'V'}, "PlayVideo Videos\\Intro.vid true;", "MainMenuStart"},
    {"QQuits", {'Q'}, "ExitGame;", "MainMenuStart"},
    {"ShiftQDoesNothing", {'Q' | Shift}, "", "MainMenuStart"},
    {"OtherLettersDoNothing", {'A', 'Z', 'B'}, "", "MainMenuStart"},
    {"KShowsTheKeysPageWhereQAndSDoNothing", {'K', 'Q', 'S'}, "", "MainMenuKeysPage"},
    {"BGoesBackAndQQuitsAgain", {'K', 'B', 'Q'}, "ExitGame;", "MainMenuStart"},
};

class MainMenuKeys : public MainMenuScreen, public testing::WithParamInterface<KeyCase> {};

TEST_P(MainMenuKeys, ShortcutsActOnTheShownPageOnly) {
    const KeyCase& c = GetParam();
    for (uint32_t key : c.keys)
        Key(key);
    // Compared after the last key, so an unwanted request from any key of the sequence shows up
    // here.
    EXPECT_EQ(Global("Requests"), c.requests);
    // Checks the other pages as well, so that a page which opens without closing the one before it
    // fails.
    for (const char* page : {"MainMenuStart", "MainMenuListPage", "MainMenuKeysPage", "MainMenuOptionsPage"})
        EXPECT_EQ(Shown(page), std::string(page) == c.shownPage) << page;
}

INSTANTIATE_TEST_SUITE_P(Keys, MainMenuKeys, testing::ValuesIn(KeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// The German tables give every text the menu shows.
class MainMenuScreenGerman : public MainMenuScreen {
protected:
    // The one difference from the English tests; tables, layout and click positions stay the same.
    const char* Language() const override { return "de"; }
};

TEST_F(MainMenuScreenGerman, ShowsTheGermanTexts) {
    EXPECT_EQ(TextOf("MainMenuSinglePlayer"), "Einzelspieler");
    EXPECT_EQ(TextOf("MainMenuQuit"), "Beenden");
    // The literal is split after \xBC because the "c" that follows is a hex digit and would be
    // read as part of the escape. "W\xC3\xA4hle" below needs no split, as "h" is not one.
    EXPECT_EQ(TextOf("MainMenuKeysText"),
              "S - Einzelspieler @cr L - Spiel laden @cr O - Optionen @cr V - Video @cr K - Diese Tasten @cr Q - "
              "Beenden @cr B - Zur\xC3\xBC"
              "ck zum Men\xC3\xBC");
    Mouse(QN::EventMouseMove, 0, StartPageX, QuitY);
    EXPECT_EQ(TextOf("MainMenuToolTip"), "Das Spiel verlassen.");
    Click(StartPageX, SinglePlayerY);
    EXPECT_EQ(TextOf("MainMenuListTitle"), "W\xC3\xA4hle eine Karte");
}

// Repeats the measurement because other texts wrap differently; an umlaut's two bytes count as one
// column.
TEST_F(MainMenuScreenGerman, TheStartPageToolTipsStayOnTheScreen) {
    ExpectStartPageToolTipsOnScreen();
}

}  // namespace
