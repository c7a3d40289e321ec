// The in-game screen's script for its menu, its window buttons and keys and
// the network window's kick buttons, run from the game tree in a script state
// whose GUI, XGUIEng, Framework, GDB, SoundOptions, Input and XNetwork tables
// only record what is asked of them.
#include "core/FileSystemMgr.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each recording stub appends its text and a semicolon to one string, so the order of the calls is
// kept as well. Shown is real state: ShowWidget writes it and IsWidgetShown reads it, which lets a
// second toggle see what the first one did. The GDB setters only note, so a stored value does not
// change what GetValue answers. Only the music volume has a stored value; the 100 expected for the
// sound slider therefore comes from the script.
constexpr const char* RecordingTables = R"(
    Requests = ''
    local function note(text) Requests = Requests .. text .. ';' end
    Shown = { InGameMenu = 0 }
    GUI = { StatisticsWindow_SelectStatistics = function(kind) note('Select ' .. kind) end }
    XGUIEng = {
        ShowWidget = function(name, flag) Shown[name] = flag note('Show ' .. name .. ' ' .. flag) end,
        IsWidgetShown = function(name) return Shown[name] or 0 end,
        SetCustomScrollBarSliderValue = function(name, value) note('Slider ' .. name .. ' ' .. value) end,
    }
    Framework = {
        SaveGame = function(name, description, flag) note('Save ' .. name .. ' ' .. description .. ' ' .. flag) end,
        GameResult_Update = function() note('Result') end,
        CloseGame = function() note('Close') end,
        GetCurrentMapName = function() return 'greenvale' end,
        GetCurrentMapTypeAndCampaignName = function() return 0, '' end,
        GetMapNameAndDescription = function(name, kind, campaign) return 'Greenvale', 'Two villages.' end,
        GetSystemTimeDateString = function() return '2026-12-17-14-05-33' end,
    }
    Stored = { ['Config\\Sound\\MusicVolume'] = 30 }
    GDB = {
        SetStringNoSave = function(key, text) note('Store ' .. key .. ' ' .. text) end,
        SetValue = function(key, value) note('Store ' .. key .. ' ' .. value) end,
        GetValue = function(key) return Stored[key] or 0 end,
        IsKeyValid = function(key) return Stored[key] ~= nil end,
    }
    SoundOptions = { UpdateSound = function() note('UpdateSound') end }
    Bound = ''
    Keys = { F2 = 113, F3 = 114, F4 = 115, F5 = 116, F6 = 117, F7 = 118, F10 = 121 }
    Input = { KeyBindDown = function(key, command, flags) Bound = Bound .. key .. ' ' .. command .. ';' end }
    -- Players 2 and 3 on machines 7 and 9; player 1 on no machine.
    local addresses = { [2] = 7, [3] = 9 }
    XNetwork = {
        GameInformation_GetNetworkAddressByPlayerID = function(player) return addresses[player] or 0 end,
        Manager_KickPlayerOutOfSession = function(address) note('Kick ' .. address) end,
    }
)";

// Every test gets a new Lua state with fresh stub tables, so windows left shown or globals changed
// by one test do not reach the next.
class InGameMenuScript : public testing::Test {
protected:
    // The order matters: the archive is added before any script is loaded from the game data, and
    // the stub tables exist before XLocalScript.lua, which already binds its keys through Input
    // while it loads.
    void SetUp() override {
        m_files.AddArchive((QNTest::GameDir() / "base" / "data.qna").c_str(), false);
        m_files.EnableDataPrefixStripping();
        L = EScr::CreateLuaState(nullptr, false);
        EScr::RunString(L, RecordingTables, "test");
        EScr::LoadScriptFile(L, "Data\\Script\\XLocalScript.lua");
        // What the script's Script.Load runs in the game (the test's state has no "Script").
        EScr::LoadScriptFile(L, "Data\\Script\\XVolumes.lua");
    }
    void TearDown() override { EScr::CloseLuaState(L); }

    // Runs the text and returns only what it asked for, since requests left by loading or by an
    // earlier run are cleared first. Other state, such as Shown and the script's own globals,
    // carries over between runs of the same test.
    std::string Run(const char* text) {
        EScr::RunString(L, "Requests = ''", "test");
        EScr::RunString(L, text, "test");
        lua_getglobal(L, "Requests");
        const char* value = lua_tostring(L, -1);
        // The text belongs to Lua and is only sure to live while its value is on the stack, so it
        // is copied before the pop. "nil" keeps a lost Requests apart from an empty one.
        std::string requests = value ? value : "nil";
        lua_pop(L, 1);
        return requests;
    }

    lua_State* L = nullptr;

private:
    QN::CFileSystemMgr m_files;
};

// The requests are compared as one whole text, so an additional, missing or reordered call fails
// the case. An empty text means that the script must ask for nothing.
struct ScriptCase {
    const char* name;
    const char* script;
    const char* requests;
};

// A value that is empty still leaves the blank after its key, as in "Store Menu\StartingKind ;".
// Cases that need a window open at the start set its entry in Shown themselves. For the kicks,
// player 3 is at address 9, giving "Kick 9;", while player 1 has address 0 and gives nothing.
const ScriptCase Cases[] = {
    {"ToggleOpensThenClosesTheMenu", "GameGui.ToggleMenu() GameGui.ToggleMenu()",
     "Slider InGameMenuMusic 30;Slider InGameMenuSound 100;Show InGameMenu 1;Show InGameMenu 0;"},
    {"AnEnteredNameSavesTheGameWithItsMapAndDateAndClosesTheMenu", "GameGui_SaveNameEntered('Keep1', 12)",
     "Save Keep1 Greenvale, 2026-12-17 14:05 0;Show InGameMenu 0;"},
    {"BackToTheMainMenuKeepsTheResultAndAsksForItsPage", "GameGui.BackToMainMenu()",
     "Store Menu\\OpenPage Statistics;Result;Close;"},
    {"LoadLeavesForTheMainMenusSaveList", "GameGui.LoadGame()", "Store Menu\\OpenPage Saves;Result;Close;"},
    {"TheMenuOpensWithTheStoredVolumes", "GameGui.ShowMenu(1)",
     "Slider InGameMenuMusic 30;Slider InGameMenuSound 100;Show InGameMenu 1;"},
    {"AMovedSliderStoresTheVolumeAndUpdatesTheSound", "GameGui_SoundChanged(40, 7)",
     "Store Config\\Sound\\SoundEffectVolume 40;UpdateSound;"},
    {"TheFirstFrameClearsTheMainMenusNoteOnce", "GameGui.Running() GameGui.Running()",
     "Store Menu\\StartingKind ;Store Menu\\StartingName ;"},
    {"ALoadedGamesFirstFrameClearsTheMainMenusNoteAgain",
     "GameGui.Running() GameCallback_LocalRecreateGameLogic() GameGui.Running()",
     "Store Menu\\StartingKind ;Store Menu\\StartingName ;Store Menu\\StartingKind ;Store Menu\\StartingName ;"},
    {"TheStatisticsWindowOpensOnTheSerfsAndClosesAgain",
     "GameGui.ToggleWindow('StatisticsWindow') GameGui.ToggleWindow('StatisticsWindow')",
     "Show DiplomacyWindow 0;Show QuestWindow 0;Show TradeWindow 0;Show StatisticsWindow 1;Select 10;"
     "Show StatisticsWindow 0;"},
    {"OpeningADiplomacyWindowClosesTheOtherBigWindows", "Shown.TradeWindow = 1 GameGui.ToggleWindow('DiplomacyWindow')",
     "Show StatisticsWindow 0;Show QuestWindow 0;Show TradeWindow 0;Show DiplomacyWindow 1;"},
    {"TheNotesAndTheNetworkWindowStandAlone",
     "Shown.NotesWindowOutput = 1 GameGui.ToggleWindow('NotesWindowOutput') GameGui.ToggleWindow('NetworkWindow')",
     "Show NotesWindowOutput 0;Show NetworkWindow 1;"},
    {"KickSendsThePlayersMachineOut", "GameGui.KickPlayer(3)", "Kick 9;"},
    {"KickOfAPlayerOnNoMachineSendsNothing", "GameGui.KickPlayer(1)", ""},
    {"KickWithoutANetworkDoesNothing", "XNetwork = nil GameGui.KickPlayer(2)", ""},
};

// Adds the parameter in a class of its own, so that the key binding test can use the plain fixture
// without one.
class InGameMenuScriptCases : public InGameMenuScript, public testing::WithParamInterface<ScriptCase> {};

TEST_P(InGameMenuScriptCases, AsksForWhatItShould) {
    EXPECT_EQ(Run(GetParam().script), GetParam().requests);
}

// F10 and F2 to F7 are bound when the script loads, and again when a saved
// game is loaded: its state gets the script's globals back, not the bindings.
TEST_F(InGameMenuScript, BindsTheMenuAndWindowKeys) {
    // The first pass runs an empty text and so sees the bindings made by loading in SetUp. The
    // second empties Bound before the callback; otherwise the old bindings would satisfy the
    // check.
    for (const char* when : {"", "Bound = '' GameCallback_LocalRecreateGameLogic()"}) {
        Run(when);
        // Run returns Requests only, and the bindings are noted in Bound, so they are read from
        // the state directly.
        lua_getglobal(L, "Bound");
        const std::string bound = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        // Each entry starts with the code from the stub's Keys table, 121 for F10 and 113 to 118
        // for F2 to F7. Searching for each one leaves their order and further bindings open.
        for (const char* binding :
             {"121 GameGui.ToggleMenu();", "113 GameGui.ToggleWindow(\"StatisticsWindow\");",
              "114 GameGui.ToggleWindow(\"DiplomacyWindow\");", "115 GameGui.ToggleWindow(\"QuestWindow\");",
              "116 GameGui.ToggleWindow(\"TradeWindow\");", "117 GameGui.ToggleWindow(\"NotesWindowOutput\");",
              "118 GameGui.ToggleWindow(\"NetworkWindow\");"})
            EXPECT_NE(bound.find(binding), std::string::npos) << binding << " in " << bound << " after \"" << when << "\"";
    }
}

// The case names become test names, so each has to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Menu, InGameMenuScriptCases, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

}  // namespace
