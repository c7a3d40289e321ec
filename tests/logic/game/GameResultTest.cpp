/*
 * Takes snapshots of a game's players with CGameResult and checks that they are independent
 * copies, which later changes and even the end of the game leave alone. There is one snapshot for
 * the whole program: Collect() replaces it, Clear() empties it, and Get() answers the same object
 * throughout, so a reference taken once shows later calls as well. Scores come from a script
 * callback, and a callback that is missing or fails counts as 0.
 */
#include "logic/game/GameResult.h"

#include "logic/engine/GameLogic.h"
#include "logic/engine/Players.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/GameStatistics.h"
#include "logic/game/PlayerStatus.h"
#include "DamageWorld.h"

#include <gtest/gtest.h>

namespace {

using GGL::CGameResult;

class GameResult : public QNTest::DamageWorld {
protected:
    void SetUp() override {
        DamageWorld::SetUp();
        // The snapshot outlives a game logic, so one from an earlier test could still be there;
        // TearDown clears it again for the next.
        CGameResult::Clear();
    }
    void TearDown() override {
        CGameResult::Clear();
        DamageWorld::TearDown();
    }
    // A game of players 1 and 3.
    void KeepPlayersOneAndThree() {
        // Players 1 and 3 leave a gap, which would expose a snapshot that packs players together
        // instead of indexing by player number.
        for (int player : {2, 4, 5, 6, 7, 8})
            m_logic->GetEngine().GetPlayers()->RemovePlayer(player);
        GGL::CPlayerStatus& first = Status(1);
        first.playerIsHumanFlag = true;
        first.playerColorR = 10;
        first.playerColorG = 20;
        first.playerColorB = 30;
        first.playerNameStringRaw = "Alice";
        first.playerNameStringTableKey = "Names/Alice";
        first.statistics.numberOfUnitsKilled = 4;
        Status(3).playerNameStringRaw = "Bob";
        Status(3).statistics.numberOfBuildingsLost = 2;
    }
};

TEST_F(GameResult, ASnapshotHoldsThePresentPlayersAndNobodyElse) {
    KeepPlayersOneAndThree();
    CGameResult::Collect();
    const CGameResult& result = CGameResult::Get();
    EXPECT_EQ(result.valid, 1u);
    const auto& first = result.players[1];
    EXPECT_TRUE(first.present);
    EXPECT_TRUE(first.human);
    EXPECT_EQ(first.colorR, 10u);
    EXPECT_EQ(first.colorG, 20u);
    EXPECT_EQ(first.colorB, 30u);
    EXPECT_EQ(first.name, "Alice");
    EXPECT_EQ(first.nameKey, "Names/Alice");
    ASSERT_NE(first.statistics, nullptr);
    EXPECT_EQ(first.statistics->numberOfUnitsKilled, 4u);
    EXPECT_EQ(first.statistics->playerId, 1);
    const auto& third = result.players[3];
    EXPECT_TRUE(third.present);
    EXPECT_FALSE(third.human);
    EXPECT_EQ(third.name, "Bob");
    ASSERT_NE(third.statistics, nullptr);
    EXPECT_EQ(third.statistics->numberOfBuildingsLost, 2u);
    // The expected score is 10 * player + kind, so a mixed-up player or kind shows: player 3 must
    // have 32 for kind 2.
    for (int kind = 0; kind < CGameResult::ScoreKinds; ++kind) {
        EXPECT_EQ(first.scores[kind], 10 + kind) << kind;
        EXPECT_EQ(third.scores[kind], 30 + kind) << kind;
    }
    // An absent player's entry is white, with no statistics and a score of 0.
    for (int player : {2, 4, 5, 6, 7, 8}) {
        const auto& entry = result.players[player];
        EXPECT_FALSE(entry.present) << player;
        EXPECT_EQ(entry.colorR, 255u) << player;
        EXPECT_EQ(entry.colorG, 255u) << player;
        EXPECT_EQ(entry.colorB, 255u) << player;
        EXPECT_EQ(entry.statistics, nullptr) << player;
        EXPECT_EQ(entry.scores[0], 0) << player;
    }
}

TEST_F(GameResult, ASecondCollectReplacesTheCopiesAndClearEmptiesIt) {
    KeepPlayersOneAndThree();
    CGameResult::Collect();
    // The copy does not follow the game.
    Status(1).statistics.numberOfUnitsKilled = 9;
    EXPECT_EQ(CGameResult::Get().players[1].statistics->numberOfUnitsKilled, 4u);
    // Player 3 leaves the game; the first copies are freed (the sanitizers watch).
    m_logic->GetEngine().GetPlayers()->RemovePlayer(3);
    CGameResult::Collect();
    const CGameResult& result = CGameResult::Get();
    // The new value appears only through the second Collect(); until then the snapshot kept its 4.
    EXPECT_EQ(result.players[1].statistics->numberOfUnitsKilled, 9u);
    EXPECT_FALSE(result.players[3].present);
    EXPECT_EQ(result.players[3].statistics, nullptr);
    EXPECT_EQ(result.players[3].name, "");
    EXPECT_EQ(result.players[3].colorR, 255u);

    CGameResult::Clear();
    // `result` was taken before Clear() and may still be read, since the same object is emptied in
    // place. Pointers to its statistics must not be kept, as these become null.
    EXPECT_EQ(result.valid, 0u);
    const auto& first = result.players[1];
    EXPECT_FALSE(first.present);
    EXPECT_FALSE(first.human);
    EXPECT_EQ(first.colorR, 255u);
    EXPECT_EQ(first.name, "");
    EXPECT_EQ(first.nameKey, "");
    EXPECT_EQ(first.scores[5], 0);
    EXPECT_EQ(first.statistics, nullptr);
}

TEST_F(GameResult, ScoresAreZeroWithoutTheCallbackOrANumber) {
    // Three ways to get no number: no function, a text as the result, and a script error. None may
    // keep Collect() from recording the players as present.
    const char* scripts[] = {"GameCallback_GetPlayerScore = nil",
                             "function GameCallback_GetPlayerScore() return 'many' end",
                             "function GameCallback_GetPlayerScore() error('no score') end"};
    for (const char* script : scripts) {
        RunScript(script);
        CGameResult::Collect();
        for (int player = 1; player <= CGameResult::MaxPlayer; ++player) {
            EXPECT_TRUE(CGameResult::Get().players[player].present) << player;
            for (int32_t score : CGameResult::Get().players[player].scores)
                EXPECT_EQ(score, 0) << script;
        }
        EXPECT_EQ(GGL::CallGetPlayerScore(2, 1), 0) << script;
    }
    RunScript("function GameCallback_GetPlayerScore(p, k) return p * 100 + k + 0.75 end");
    // 2 * 100 + 1 + 0.75 = 201.75; the fraction is cut off, not rounded up.
    EXPECT_EQ(GGL::CallGetPlayerScore(2, 1), 201);
}

TEST_F(GameResult, TheSnapshotOutlivesTheGameLogic) {
    KeepPlayersOneAndThree();
    CGameResult::Collect();
    m_logic->GetEngine().SetTriggerSystem(m_ownTriggers);
    m_logic->Release();
    m_logic = nullptr;
    const CGameResult& result = CGameResult::Get();
    EXPECT_EQ(result.valid, 1u);
    EXPECT_EQ(result.players[1].name, "Alice");
    EXPECT_EQ(result.players[3].statistics->numberOfBuildingsLost, 2u);
    // Without a game logic there is no script to ask, so the call answers 0.
    EXPECT_EQ(GGL::CallGetPlayerScore(1, 0), 0);
    // Without a game there is nobody to copy.
    CGameResult::Collect();
    // `valid` says that a snapshot was taken, not that it holds a player; here it stays 1 with all
    // entries absent.
    EXPECT_EQ(result.valid, 1u);
    for (int player = 1; player <= CGameResult::MaxPlayer; ++player)
        EXPECT_FALSE(result.players[player].present) << player;
}

}  // namespace
