// The script table "GUI" in a running Greenvale, started from the main menu:
// the menu's table holds the statistics window's three functions and the
// game's all 140. Every row called with missing, negative, huge, NaN, foreign
// and wrongly typed arguments raises no script error and the game ends well;
// the commands naming another player or its entities are dropped with a log
// line, and a game given only such calls plays turn for turn as one given
// none; the replay of the game with every call plays back with equal checksums.
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "Main/GameProcess.h"
#include "Main/ReplayFileReader.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;

// Games end at this turn however slow the machine; the cap only guards a hang.
constexpr int Turns = 40;
constexpr const char* Cap = "-AUTOSHUTDOWN:100";

// The menu notes its table and starts Greenvale; the game's script notes its
// table, runs `calls` with `own` and `foreign` holding up to eight entities
// of players 1 and 2, and notes how many rows it called.
const char* MenuScript = R"(
    local names = {}
    for name, value in pairs(GUI or {}) do
        if type(value) == 'function' then names[#names + 1] = name end
    end
    table.sort(names)
    GDB.SetString('Test\\MenuGui', table.concat(names, ';'))
    local count = Framework.GetNumberOfMaps(0, '')
    local list = {Framework.GetMapNames(0, count, 0, '')}
    for i = 2, list[1] + 1 do
        if string.lower(list[i]) == 'greenvale' then Framework.StartMap(list[i], 0, '') end
    end
)";

// The calls run when the game has started: commands given while the user
// script itself runs find the game's clock stopped and are dropped unsent.
std::string GameScript(const std::string& calls) {
    return R"(
    local function Entities(player)
        local list = {Logic.GetAllPlayerEntities(player, 8)}
        table.remove(list, 1)
        return list
    end
    local count = 0
    for name, value in pairs(GUI) do
        if type(value) == 'function' then count = count + 1 end
    end
    GDB.SetValue('Test\\GameGui', count)
    -- Scripts catch no errors: one raised by a row ends the calls here,
    -- before their count is noted.
    calls = 0
    function Call(name, ...)
        GUI[name](...)
        calls = calls + 1
    end
    local MapGameStart = GameCallback_OnGameStart
    function GameCallback_OnGameStart()
        if MapGameStart then MapGameStart() end
        own = Entities(1)
        foreign = Entities(2)
)" + calls + R"(
        GDB.SetValue('Test\\Calls', calls)
    end
)";
}

// Every row with every set of arguments; the control rows last, after which
// player 1 alone is controlled again.
const char* EveryRow = R"(
    local huge = 2 ^ 40
    local nan = 0 / 0
    local f = foreign[1] or 0
    local o = own[1] or 0
    local sets = {
        {}, {-1, -1, -1, -1}, {-huge, -2, -3, -4}, {huge, huge, huge, huge}, {nan, nan, nan, nan},
        {1 / 0, -1 / 0, 1 / 0, -1 / 0}, {f, 2, f, 2}, {2, f, 2, 1}, {o, 2, f, 1}, {2, 3, 1, 1},
        {'text', {}, true, 'x'},
    }
    -- Player 1's own entities with numbers no row expects.
    for _, e in ipairs(own) do
        sets[#sets + 1] = {e, nan, nan, nan}
        sets[#sets + 1] = {e, huge, -huge, 1 / 0}
    end
    GDB.SetValue('Test\\Sets', #sets)
    local names = {}
    for name, value in pairs(GUI) do
        if type(value) == 'function' then names[#names + 1] = name end
    end
    table.sort(names)
    local control = {SetControlledPlayer = true, SetPlayerControlFlag = true}
    for _, name in ipairs(names) do
        if not control[name] then
            for _, args in ipairs(sets) do Call(name, args[1], args[2], args[3], args[4]) end
        end
    end
    for _, args in ipairs(sets) do
        Call('SetPlayerControlFlag', args[1], args[2])
        Call('SetControlledPlayer', args[1])
    end
    GUI.SetControlledPlayer(1)
    for player = 1, 8 do GUI.SetPlayerControlFlag(player, 0) end
    GUI.ActivateSelectionState()
)";

// Only commands that act for player 2 or with its entities.
const char* ForeignRows = R"(
    local entityRows = {
        'BuySerf', 'SellBuilding', 'UpgradeSingleBuilding', 'BuyLeader', 'BuySoldier', 'ExpelDorvain',
        'BlessDorvain', 'ForceDorvainToWork', 'LeaderGetOneSoldier', 'LeaderReleaseOneSoldier',
        'LeaderChangeFormationType', 'StartResearch', 'CancelResearch', 'StartTransaction', 'CancelTransaction',
        'CancelBuildingUpgrade', 'DorvainStand', 'DorvainAggressive', 'DorvainDefend',
        'SetCurrentMaxNumWorkersInBuilding', 'SendHawk', 'ChangeToSerf', 'ChangeToBattleSerf', 'DorvainCamouflage',
        'ToggleOvertimeAtBuilding', 'BuyCannon', 'DorvainSummon', 'DorvainAffectUnitsInArea',
        'DorvainCircularAttack', 'DorvainInflictFear', 'ActivateAutoFillAtBarracks', 'DeactivateAutoFillAtBarracks',
        'DorvainMotivateWorkers', 'ScoutPointToResources',
    }
    for _, f in ipairs(foreign) do
        for _, name in ipairs(entityRows) do Call(name, f, 1, 1, 1) end
        Call('BuyHero', 2, 1, f)
        Call('BuyHero', 1, 1, f)
        Call('BuyMerchantOffer', f, 2, 1)
    end
    Call('UpgradeBuildingCategory', 1, 2)
    Call('UpgradeDorvainCategory', 1, 2)
    Call('PayTribute', 2, 100)
    Call('SetDiplomacyState', 2, 1, 3)
    Call('SellLorry', 2, 1, 10)
    GDB.SetValue('Test\\Foreign', #foreign)
)";

class CScriptedGame {
public:
    CScriptedGame() { m_game.SetEnv("QN_QUIT_AFTER_TURNS", std::to_string(Turns)); }
    fs::path UserFolder() const { return m_home.Path() / "docs" / "THE DORVAINS - Ashgrove"; }
    void WriteScripts(const std::string& calls) const {
        fs::create_directories(UserFolder() / "Script");
        m_home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/MainMenuUserScript.lua", MenuScript);
        m_home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/UserScript.lua", GameScript(calls));
    }
    void Run(std::vector<std::string> args) {
        m_game.SetArgs(std::move(args));
        ASSERT_TRUE(m_game.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path()));
        EXPECT_EQ(m_game.Wait(180.0), 0) << m_game.Stderr();
    }
    // Every log of the run: the menu's and the game's.
    std::string Log() const {
        std::error_code error;
        std::string log;
        for (const auto& entry : fs::directory_iterator(UserFolder() / "Temp" / "Logs" / "Game", error))
            log += QNTest::ReadFile(entry.path());
        return log;
    }
    fs::path Replay() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(UserFolder() / "Temp" / "Replays", error)) {
            if (entry.path().extension() == ".rpl")
                return entry.path();
        }
        return fs::path();
    }
    std::map<int32_t, int32_t> Checksums() const {
        QNTest::CReplayContents contents;
        EXPECT_TRUE(QNTest::ReadReplayFile(Replay(), contents)) << Replay();
        return QNTest::ReplayChecksums(contents);
    }
    GDB::CList Options() const {
        GDB::CList options;
        EXPECT_TRUE(GDB::LoadFile(options, (UserFolder() / "Data" / "GDB.bin").string().c_str())) << Log();
        return options;
    }

private:
    QNTest::TempDir m_home;
    CGameProcess m_game{m_home.Path()};
};

TEST(GuiScriptTableRun, EveryRowTakesBadArgumentsForeignCommandsAreDroppedAndTheReplayPlaysBack) {
    CScriptedGame quiet;
    quiet.WriteScripts("");
    quiet.Run({"-TICKRATE:50", Cap});
    const GDB::CList quietOptions = quiet.Options();
    EXPECT_EQ(quietOptions.GetStringByPath("Test\\MenuGui"),
              "StatisticsWindow_PostGame_SetPlayerID;StatisticsWindow_SelectStatistics;StatisticsWindow_ToggleTimeScale");
    EXPECT_EQ(quietOptions.GetValueByPath("Test\\GameGui"), 140.0f) << quiet.Log();
    EXPECT_EQ(quietOptions.GetValueByPath("Test\\Calls"), 0.0f);
    EXPECT_EQ(quiet.Log().find("Script error"), std::string::npos) << quiet.Log();
    const std::map<int32_t, int32_t> quietSums = quiet.Checksums();
    ASSERT_GE(quietSums.size(), 4u) << quiet.Log();

    // Commands for player 2 or with its entities: each dropped, and the game plays as the quiet one.
    CScriptedGame foreign;
    foreign.WriteScripts(ForeignRows);
    foreign.Run({"-TICKRATE:50", Cap});
    const std::string foreignLog = foreign.Log();
    const float foreignEntities = foreign.Options().GetValueByPath("Test\\Foreign");
    EXPECT_GT(foreignEntities, 0.0f) << foreignLog;
    EXPECT_EQ(foreign.Options().GetValueByPath("Test\\Calls"), foreignEntities * 37.0f + 5.0f) << foreignLog;
    EXPECT_EQ(foreignLog.find("Script error"), std::string::npos) << foreignLog;
    for (const char* id : {"0x11009", "0x1100A", "0x11016", "0x11026", "0x11027", "0x1103C", "0x11042"}) {
        EXPECT_NE(foreignLog.find(std::string("Command ") + id + " of player 1 dropped: it names another player."),
                  std::string::npos)
            << id << "\n" << foreignLog;
    }
    EXPECT_NE(foreignLog.find("of player 1 dropped: an entity of another player."), std::string::npos) << foreignLog;
    const std::map<int32_t, int32_t> foreignSums = foreign.Checksums();
    EXPECT_EQ(foreignSums, quietSums);

    // Every row with every kind of bad argument.
    CScriptedGame every;
    every.WriteScripts(EveryRow);
    every.Run({"-TICKRATE:50", Cap});
    const std::string log = every.Log();
    // 138 rows with every set of arguments, then the two control rows with each.
    const float sets = every.Options().GetValueByPath("Test\\Sets");
    EXPECT_GT(sets, 11.0f);
    EXPECT_EQ(every.Options().GetValueByPath("Test\\Calls"), 140.0f * sets) << log;
    EXPECT_EQ(log.find("Script error"), std::string::npos) << log;
    EXPECT_EQ(every.Options().GetValueByPath("Test\\GameGui"), 140.0f) << log;
    EXPECT_NE(log.find("Command 0x11026 of player 1 dropped: it names another player."), std::string::npos) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
    const fs::path replay = every.Replay();
    ASSERT_FALSE(replay.empty()) << log;
    const std::map<int32_t, int32_t> sums = every.Checksums();

    CScriptedGame played;
    played.Run({"-REPLAY:" + replay.string(), "-TICKRATE:50", Cap});
    const std::string playedLog = played.Log();
    EXPECT_NE(playedLog.find("The replay plays back."), std::string::npos) << playedLog;
    EXPECT_EQ(playedLog.find("*** REPLAY DESYNC ***"), std::string::npos) << playedLog;
    int32_t common = 0;
    for (const auto& [turn, value] : played.Checksums()) {
        if (sums.count(turn)) {
            EXPECT_EQ(value, sums.at(turn)) << "turn " << turn;
            ++common;
        }
    }
    EXPECT_GE(common, 3);
}

}  // namespace
