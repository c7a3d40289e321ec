// The in-game screen's script for its menu and the network window's kick
// buttons, run from the game tree in a script state whose GUI, XGUIEng,
// Framework and XNetwork tables only record what is asked of them.
#include "core/FileSystemMgr.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* RecordingTables = R"(
    Requests = ''
    local function note(text) Requests = Requests .. text .. ';' end
    Shown = { InGameMenu = 0 }
    GUI = {}
    XGUIEng = {
        ShowWidget = function(name, flag) Shown[name] = flag note('Show ' .. name .. ' ' .. flag) end,
        IsWidgetShown = function(name) return Shown[name] or 0 end,
    }
    Framework = {
        SaveGame = function(name, description, flag) note('Save ' .. name .. ' ' .. description .. ' ' .. flag) end,
        GameResult_Update = function() note('Result') end,
        CloseGame = function() note('Close') end,
    }
    -- Players 2 and 3 on machines 7 and 9; player 1 on no machine.
    local addresses = { [2] = 7, [3] = 9 }
    XNetwork = {
        GameInformation_GetNetworkAddressByPlayerID = function(player) return addresses[player] or 0 end,
        Manager_KickPlayerOutOfSession = function(address) note('Kick ' .. address) end,
    }
)";

class InGameMenuScript : public testing::Test {
protected:
    void SetUp() override {
        m_files.AddArchive((QNTest::GameDir() / "base" / "data.qna").c_str(), false);
        m_files.EnableDataPrefixStripping();
        L = EScr::CreateLuaState(nullptr, false);
        EScr::RunString(L, RecordingTables, "test");
        EScr::LoadScriptFile(L, "Data\\Script\\XLocalScript.lua");
    }
    void TearDown() override { EScr::CloseLuaState(L); }

    std::string Run(const char* text) {
        EScr::RunString(L, "Requests = ''", "test");
        EScr::RunString(L, text, "test");
        lua_getglobal(L, "Requests");
        const char* value = lua_tostring(L, -1);
        std::string requests = value ? value : "nil";
        lua_pop(L, 1);
        return requests;
    }

    lua_State* L = nullptr;

private:
    QN::CFileSystemMgr m_files;
};

struct ScriptCase {
    const char* name;
    const char* script;
    const char* requests;
};

const ScriptCase Cases[] = {
    {"ToggleOpensThenClosesTheMenu", "GameGui.ToggleMenu() GameGui.ToggleMenu()",
     "Show InGameMenu 1;Show InGameMenu 0;"},
    {"AnEnteredNameSavesTheGameAndClosesTheMenu", "GameGui_SaveNameEntered('Keep1', 12)",
     "Save Keep1 Keep1 0;Show InGameMenu 0;"},
    {"BackToTheMainMenuKeepsTheResultFirst", "GameGui.BackToMainMenu()", "Result;Close;"},
    {"KickSendsThePlayersMachineOut", "GameGui.KickPlayer(3)", "Kick 9;"},
    {"KickOfAPlayerOnNoMachineSendsNothing", "GameGui.KickPlayer(1)", ""},
    {"KickWithoutANetworkDoesNothing", "XNetwork = nil GameGui.KickPlayer(2)", ""},
};

class InGameMenuScriptCases : public InGameMenuScript, public testing::WithParamInterface<ScriptCase> {};

TEST_P(InGameMenuScriptCases, AsksForWhatItShould) {
    EXPECT_EQ(Run(GetParam().script), GetParam().requests);
}

INSTANTIATE_TEST_SUITE_P(Menu, InGameMenuScriptCases, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

}  // namespace
