// Research and statistics inside a running game logic: the player statuses
// hold them, the turn runs them and the researched slot tells the script and
// the GUI.
#include "TechnologyTestFiles.h"
#include "core/Event.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/Goods.h"
#include "logic/game/PlayerManager.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/TechnologyResearchedEvent.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using GGL::CTechnologyStates;

// Keeps only the events of the researched class and drops whatever else the global poster sends. A
// line holds the event type in hex, then player, technology and entity, as in "13007 3 1 0".
class CResearchedRecorder : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override {
        const auto* researched = dynamic_cast<const GGL::CNetEventEventTechnologyPlayerIDAndEntityID*>(&event);
        if (!researched)
            return;
        char line[64];
        std::snprintf(line, sizeof line, "%X %d %u %u", static_cast<unsigned>(event.GetEventType()),
                      researched->playerId, researched->technologyType, researched->entityId);
        lines.push_back(line);
    }
    std::vector<std::string> lines;
};

// A game logic over "T_Fast" (1.5 s, 10 gold, automatic) and "T_Slow" (by
// work only), with a script that notes "GameCallback_OnTechnologyResearched".
class TechnologyGame : public TechnologyTest::TechnologyFiles {
protected:
    // The order matters: the files are written before Mount, and the script function and mounted
    // files are in place before the logic is made. The tests use the names by their position,
    // T_Fast as 1 and T_Slow as 2.
    void SetUp() override {
        TechnologyFiles::SetUp();
        Name({"T_Fast", "T_Slow"});
        Write("Logic.xml", "<root/>");
        Write("Technologies/T_Fast.xml",
              "<root><TimeToResearch>1.5</TimeToResearch><ResourceCosts><Gold>10</Gold></ResourceCosts></root>");
        Write("Technologies/T_Slow.xml",
              "<root><TimeToResearch>100</TimeToResearch><AutomaticResearch>false</AutomaticResearch></root>");
        Mount();
        m_lua = EScr::CreateLuaState(nullptr, true);
        ASSERT_NE(m_lua, nullptr);
        // Calls must start as a text, because the callback appends to it; each call adds
        // "player,technology,entity;".
        ASSERT_EQ(lua_dostring(m_lua, "Calls = ''\n"
                                      "function GameCallback_OnTechnologyResearched(p, t, e)\n"
                                      "  Calls = Calls .. p .. ',' .. t .. ',' .. e .. ';'\n"
                                      "end"),
                  0);
        GGL::SGameLogicInitData init;
        // Both script slots share one state, and the tests still expect one entry in Calls for
        // each technology.
        init.callbackScriptState = m_lua;
        init.secondScriptState = m_lua;
        m_logic = GGL::CGLGameLogic::Create(init);
        ASSERT_NE(m_logic, nullptr);
        m_logic->GetEngine().NewMap(16, 16);
        // Added last, so events posted while the logic and map are made are not recorded.
        EGL::CGlobalEventPoster::GetInstance().AddListener(&m_posted);
    }
    void TearDown() override {
        EGL::CGlobalEventPoster::GetInstance().RemoveListener(&m_posted);
        // The logic holds the script state, so it is released before that state is closed.
        if (m_logic)
            m_logic->Release();
        if (m_lua)
            EScr::CloseLuaState(m_lua);
        TechnologyFiles::TearDown();
    }
    GGL::CPlayerStatus& Player(int player) { return *m_logic->GetPlayerManager().GetPlayer(player); }
    // Relies on SetUp having made Calls a text, since a null pointer could not be turned into a
    // string. The copy is taken before the pop.
    std::string Calls() {
        lua_getglobal(m_lua, "Calls");
        std::string calls = lua_tostring(m_lua, -1);
        lua_pop(m_lua, 1);
        return calls;
    }
    void Turns(int count) {
        for (int i = 0; i < count; ++i)
            m_logic->Tick();
    }

    EScr::CLuaState* m_lua = nullptr;
    GGL::CGLGameLogic* m_logic = nullptr;
    CResearchedRecorder m_posted;
};

TEST_F(TechnologyGame, AutomaticResearchCallsTheScriptPostsAndCountsOnce) {
    GGL::CPlayerStatus& player = Player(3);
    CTechnologyStates& states = player.technologyStates;
    // Two technologies give three entries, as ID 0 takes up a place of its own.
    ASSERT_EQ(states.GetEntries().size(), 3u);
    EXPECT_EQ(states.GetPlayerID(), 3);
    player.resources.Set(GGL::GoodGold, 25.0f);
    states.StartResearch(1, 0);
    EXPECT_EQ(player.resources.Get(GGL::GoodGold), 15.0f);
    // A turn is a tenth of a second: 14 turns are 1.4 of 1.5 seconds, or 93.3 percent, cut to 93.
    // The 15th turn completes the research.
    Turns(14);
    EXPECT_EQ(states.GetProgressPercent(1), 93);
    EXPECT_EQ(Calls(), "");
    Turns(1);
    EXPECT_EQ(states.GetState(1), CTechnologyStates::StateResearched);
    EXPECT_TRUE(states.GetAutomaticList().empty());
    EXPECT_EQ(Calls(), "3,1,0;");
    EXPECT_EQ(m_posted.lines, std::vector<std::string>{"13007 3 1 0"});
    ASSERT_EQ(player.statistics.researchedTechnologies.size(), 1u);
    EXPECT_EQ(player.statistics.researchedTechnologies[0].technologyType, 1u);
    // Time is kept in whole seconds, so 1.5 becomes 1.
    EXPECT_EQ(player.statistics.researchedTechnologies[0].time, 1);  // turn 15
    // Neither further turns nor added progress may repeat the notices for a technology already
    // researched.
    Turns(30);
    states.AddProgress(1, 10.0f);
    EXPECT_EQ(Calls(), "3,1,0;");
    EXPECT_EQ(m_posted.lines.size(), 1u);
    EXPECT_EQ(player.statistics.researchedTechnologies.size(), 1u);
}

TEST_F(TechnologyGame, WorkCompletesResearchThroughTheSameNotices) {
    GGL::CPlayerStatus& player = Player(5);
    player.technologyStates.StartResearch(2, 0);
    // T_Slow is not automatic, so 200 turns leave it at 0 percent. Its 100 comes from work alone,
    // 60 + 40, and the notices are out as soon as AddProgress returns, with no turn in between.
    Turns(200);
    EXPECT_EQ(player.technologyStates.GetProgressPercent(2), 0);
    player.technologyStates.AddProgress(2, 60.0f);
    EXPECT_EQ(player.technologyStates.GetProgressPercent(2), 60);
    player.technologyStates.AddProgress(2, 40.0f);
    EXPECT_EQ(Calls(), "5,2,0;");
    EXPECT_EQ(m_posted.lines, std::vector<std::string>{"13007 5 2 0"});
    ASSERT_EQ(player.statistics.researchedTechnologies.size(), 1u);
    // 200 turns at a tenth of a second each.
    EXPECT_EQ(player.statistics.researchedTechnologies[0].time, 20);
}

TEST_F(TechnologyGame, TechnologyZeroOrPastTheTableChangesNothing) {
    GGL::CPlayerStatus& player = Player(1);
    player.resources.Set(GGL::GoodGold, 100.0f);
    const uint32_t digest = player.technologyStates.GetDigest();
    // The table ends at ID 2, so 3 is the first past it.
    for (uint32_t bad : {0u, 3u, 4u, 0x7FFFFFFFu}) {
        player.technologyStates.StartResearch(bad, 0);
        player.technologyStates.SetResearched(bad);
        player.technologyStates.AddProgress(bad, 1000.0f);
        player.technologyStates.CancelResearch(bad);
        EXPECT_EQ(player.technologyStates.GetStateForGUI(bad), 0u);
    }
    Turns(3);
    // The digest covers the technology states only; the gold, the script, the posted events and
    // the statistics are therefore checked separately.
    EXPECT_EQ(player.technologyStates.GetDigest(), digest);
    EXPECT_EQ(player.resources.Get(GGL::GoodGold), 100.0f);
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(m_posted.lines.empty());
    EXPECT_TRUE(player.statistics.researchedTechnologies.empty());
}

TEST_F(TechnologyGame, StatusTurnSamplesTheStatisticsFromTheFirstTurn) {
    GGL::CPlayerStatus& player = Player(2);
    player.resources.Set(GGL::GoodIronRaw, 4.0f);
    player.statistics.resourceStatistics.AddMined(GGL::GoodIronRaw, 2.0f);
    Turns(1);
    const auto& wood = player.statistics.resourceStatistics.FindRecord(GGL::GoodWood);
    EXPECT_EQ(wood.resourceType, GGL::GoodWood);
    EXPECT_EQ(wood.timeLine.amounts, std::vector<uint32_t>{0});
    // Raw iron is counted under the refined good: the 4 in stock and the 2 mined both appear in
    // the record for GoodIron. The reference is read again after more turns, so it must stay bound
    // to the stored record.
    const auto& iron = player.statistics.resourceStatistics.FindRecord(GGL::GoodIron);
    EXPECT_EQ(iron.amountMined, 2.0f);
    EXPECT_EQ(iron.timeLine.amounts, std::vector<uint32_t>{4});
    EXPECT_EQ(player.statistics.timeLines[GGL::CGameStatistics::SerfTimeLine].lastGatherTurn, 1);
    // The first turn took a sample, turns 2 to 601 add none and turn 602 takes the second.
    Turns(600);
    EXPECT_EQ(iron.timeLine.amounts.size(), 1u);
    Turns(1);
    EXPECT_EQ(iron.timeLine.amounts.size(), 2u);

    GGL::CPlayerStatus unowned;  // as the class factory makes it before loading
    // A status without a player must get through a turn and gather nothing.
    unowned.Tick();
    EXPECT_TRUE(unowned.statistics.resourceStatistics.GetData().empty());
    EXPECT_TRUE(unowned.statistics.timeLines[0].amounts.empty());
}

}  // namespace
