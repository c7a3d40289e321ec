#include "../ArmyWorld.h"

#include "ai/Army.h"
#include "ai/Manager.h"
#include "ai/LogicQueries.h"
#include "ai/Player.h"
#include "ai/script/ScriptTable.h"
#include "core/MemoryStream.h"
#include "logic/engine/GameLogic.h"
#include "script/LuaCompat.h"
#include "script/ScriptRun.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Armies that a map script set up with the table "AI" play alike from one
// seed, and a game saved and loaded in the middle goes on as the straight one.
namespace AITest {
namespace {

constexpr int Turns = 500;
constexpr int SaveTurn = 200;
constexpr uint32_t Seed = 81;

struct SRun {
    std::vector<std::string> turns;
    double reached = 0.0;
    uint32_t members = 0;
};

bool Lua(CArmyWorld& w, const std::string& text) {
    const bool done = EScr::DoString(w.world.Script(), text.c_str());
    if (!done)
        ADD_FAILURE() << text;
    return done;
}

// The world's script state leaves the computer players with the world.
struct SScriptStateReset {
    ~SScriptStateReset() { GAI::SetScriptState(nullptr); }
};

SRun Play(int saveAt) {
    SRun run;
    CArmyWorld w;
    SScriptStateReset reset;
    w.world.Engine().SetRandomSeed(Seed);
    // The first leader of each player makes its computer player.
    w.LeaderOf(CArmyWorld::Sword, 2.0f, 6.0f, 1, 1);
    w.LeaderOf(CArmyWorld::Sword, 2.0f, 24.0f, 2, 1);
    const uint32_t markA = w.Create(w.workerType, CAIWorld::Cell(8.0f, 12.0f));
    const uint32_t markB = w.Create(w.workerType, CAIWorld::Cell(12.0f, 16.0f));
    GAI::RegisterScriptFunctions(w.world.Script());
    const std::string script = QNTest::ReadFile(QNTest::TestDataDir() / "scripts/ai/ArmyScriptBattle.lua");
    if (!Lua(w, script) || !Lua(w, "Deploy(" + std::to_string(w.leaderType) + ", " + std::to_string(markA) + ", " +
                                       std::to_string(markB) + ")"))
        return run;
    for (int turn = 1; turn <= Turns; ++turn) {
        w.Ticks(1);
        if (turn == 1 && !Lua(w, "Staff()"))
            return run;
        run.turns.push_back(std::to_string(w.Checksum()) + " " + w.AiState());
        if (turn != saveAt)
            continue;
        QN::CMemoryStream stream;
        if (!w.SaveAndLoadWithComputerPlayers(stream)) {
            ADD_FAILURE() << "the logic did not load";
            return run;
        }
    }
    lua_getglobal(w.world.Script(), "Reached");
    run.reached = lua_tonumber(w.world.Script(), -1);
    lua_pop(w.world.Script(), 1);
    run.members = w.Army(1, 0).GetFormation().GetMemberCount() + w.Army(2, 0).GetFormation().GetMemberCount();
    return run;
}

TEST(AIScriptArmyRun, AScriptedGameRunsAlikeTwiceAndAcrossASave) {
    const SRun first = Play(0);
    const SRun second = Play(0);
    ASSERT_EQ(first.turns.size(), static_cast<size_t>(Turns));
    for (int turn = 0; turn < Turns; ++turn)
        ASSERT_EQ(first.turns[turn], second.turns[turn]) << "turn " << turn + 1;
    const SRun loaded = Play(SaveTurn);
    ASSERT_EQ(loaded.turns.size(), static_cast<size_t>(Turns));
    for (int turn = 0; turn < Turns; ++turn)
        ASSERT_EQ(loaded.turns[turn], first.turns[turn]) << "turn " << turn + 1;
    EXPECT_EQ(loaded.reached, first.reached);
    // The script's armies formed and walked their waypoints.
    EXPECT_GT(first.reached, 2.0);
    EXPECT_GE(first.members, 6u);
}

}  // namespace
}  // namespace AITest
