/*
 * Checks the client's side of a match: its states, the list of match players, the results and the
 * text shown at the end. MatchListTest puts the client into a state and calls its handlers
 * directly, while MatchServiceTest plays a hosted match against the simulated service and counts
 * the requests it receives by id. Player statuses fill the list, a result for each listed player
 * sends the results off, the service's answer stores the records, and OutputFinalResult shows them
 * once as a chat message.
 */
#include "FakeStringTable.h"
#include "LobbyFixtures.h"

#include "net/vexlink/Match.h"
#include "online/ScoreRecord.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <map>

namespace {

using namespace ENetworkVexlink;
using namespace VexlinkTest;

const std::map<std::string, std::string> MatchTexts = {
    {"NetworkVexlink/ErrorMatch_Success", "Recorded."},
    {"NetworkVexlink/ErrorMatch_ERRSS_DBFAILURE", "Not stored."},
    {"NetworkVexlink/ErrorMatch_Won", "%s won (%d)."},
    {"NetworkVexlink/ErrorMatch_Lost", "%s lost (%d)."},
    {"NetworkVexlink/ErrorMatch_Neutral", "%s: none."},
    {"networkvexlink/lobbyplayerroomname", "%s"},
};

const char* const ChatCallback =
    "function MPGame_ApplicationCallback_PGChatMessage(text, n) calls = calls .. 'chat(' .. text .. '|' .. n .. ')' end";

// One player's record of a score answer.
struct Score {
    std::string name;
    // The first value is the number shown. A 1 in second place makes the player a winner and a 1
    // in third place a loser; with neither, the neutral text is used.
    std::vector<int32_t> values;
};

void Submit(CGameServiceClientClass& client, int32_t result, int32_t error, const std::vector<Score>& scores) {
    // The records point into `scores` and are gone when this returns, so the client has to copy
    // what it keeps during the call. A name too long for its field is cut.
    std::vector<clScoreRecord> records(scores.size());
    for (size_t i = 0; i < scores.size(); ++i) {
        std::snprintf(records[i].name, sizeof records[i].name, "%s", scores[i].name.c_str());
        records[i].count = static_cast<uint16_t>(scores[i].values.size());
        records[i].values = scores[i].values.data();
    }
    client.OnScoreSubmission(0, result, error, records.data(), static_cast<int32_t>(records.size()));
}

class MatchListTest : public LobbyListTest {
protected:
    void SetUp() override {
        LobbyListTest::SetUp();
        m_menu->Run(ChatCallback);
    }
    CFakeStringTable m_texts{MatchTexts};
};

TEST_F(MatchListTest, InitialMatchInfoIsTakenInStates0To2ForKinds0To2) {
    struct Row {
        int32_t state;
        int32_t kind;
        bool taken;
    };
    // Both the state and the kind must lie in 0 to 2. A taken kind becomes the state, so {2, 0}
    // also ends IsMatch, and a refused call leaves the state as it was.
    for (const Row& row : {Row{0, 1, true}, Row{1, 2, true}, Row{2, 0, true}, Row{0, 3, false}, Row{0, -1, false},
                           Row{3, 1, false}, Row{4, 0, false}, Row{8, 2, false}}) {
        Client().SetMatch(row.state);
        EXPECT_EQ(Client().SetInitialMatchInfo(row.kind, 5), row.taken) << row.state << " " << row.kind;
        EXPECT_EQ(Client().GetMatchState(), row.taken ? row.kind : row.state);
        EXPECT_EQ(Client().IsMatch(), Client().GetMatchState() > 0);
    }
}

TEST_F(MatchListTest, ANewMasterNamedLikeTheAccountTakesTheStartersPart) {
    struct Row {
        int32_t state;
        const char* master;
        int32_t after;
    };
    // A participant's state 2, 5 or 7 drops by one to the starter's 1, 4 or 6, and other states
    // stay. The name is compared with case, so "PLAYER" is not the account.
    for (const Row& row : {Row{2, "player", 1}, Row{5, "player", 4}, Row{7, "player", 6}, Row{2, "PLAYER", 2},
                           Row{2, "rival", 2}, Row{0, "player", 0}, Row{4, "player", 4}, Row{3, "player", 3}}) {
        Client().SetMatch(row.state);
        Client().OnMasterChange(Room5, 3, row.master, nullptr, nullptr);
        EXPECT_EQ(Client().GetMatchState(), row.after) << row.state << " " << row.master;
    }
}

TEST_F(MatchListTest, AMatchStartInAnUnexpectedStateIsTheLobbyError) {
    Client().SetLobby(LobbyStateGameStarted, Room5, 3);
    Client().SetMatch(MatchStateRunningParticipant);
    Client().OnMatchStarted(Room5, 3, 9);  // already running: nothing
    EXPECT_EQ(m_menu->Calls(), "");
    EXPECT_EQ(Client().GetMatchState(), MatchStateRunningParticipant);
    Client().SetMatch(MatchStateNone);
    Client().OnMatchStarted(Room5, 3, 9);
    EXPECT_EQ(m_menu->Calls(), "critical(NetworkVexlink/ErrorLobbyFailed|)");
    EXPECT_EQ(Client().GetLobbyState(), LobbyStateError);
}

TEST_F(MatchListTest, MatchStepsOutsideARunningGameAnswerFalse) {
    Client().SetLobby(LobbyStateInRoom, Room5, 3);
    Client().SetMatch(MatchStateRunningStarter);
    // The match state alone would allow some of these steps, but the lobby is not in a started
    // game, so each answers false. Once it is, the match state decides: StartMatch needs 1, and
    // results are refused after the player's part has ended.
    EXPECT_FALSE(Client().StartMatch());
    EXPECT_FALSE(Client().SetSingleResult("player", 1, 1));
    EXPECT_FALSE(Client().EndPlayerMatch(true));
    EXPECT_FALSE(Client().ExitMatch());
    EXPECT_FALSE(Client().AbortMatch());
    EXPECT_FALSE(Client().FinishMatch());
    Client().SetLobby(LobbyStateGameStarted, Room5, 3);
    EXPECT_FALSE(Client().StartMatch());  // match state 4, not 1
    EXPECT_FALSE(Client().FinishMatch());
    Client().SetMatch(MatchStateEndedParticipant);
    EXPECT_TRUE(Client().ExitMatch());  // its part already ended: nothing to do
    EXPECT_EQ(Client().GetMatchState(), MatchStateEndedParticipant);
    EXPECT_FALSE(Client().SetSingleResult("player", 1, 1));
    EXPECT_TRUE(Client().AbortMatch());
    EXPECT_EQ(Client().GetMatchState(), MatchStateNone);
    EXPECT_EQ(m_menu->Calls(), "");
}

TEST_F(MatchListTest, StatusesFillTheMatchPlayersAndEmptyThemWhileTheMatchRuns) {
    Client().SetLobby(LobbyStateInRoom, Room5, 3);
    // 16 and 18 both carry bit 16, which makes a match player, and 2 does not. A status without
    // the bit removes a player only while the match runs, and one for an unknown name changes
    // nothing.
    Client().OnPlayerUpdateStatus("rival", 16);
    Client().OnPlayerUpdateStatus("player", 18);
    EXPECT_EQ(Client().GetMatchPlayerCount(), 2);
    Client().OnPlayerUpdateStatus("rival", 2);  // no match running: kept
    EXPECT_EQ(Client().GetMatchPlayerCount(), 2);
    Client().SetMatch(MatchStateRunningParticipant);
    Client().OnPlayerUpdateStatus("rival", 2);
    EXPECT_EQ(Client().GetMatchPlayerCount(), 1);
    Client().OnPlayerUpdateStatus("nobody", 0);
    EXPECT_EQ(Client().GetMatchPlayerCount(), 1);
}

TEST_F(MatchListTest, TheScoreAnswerKeepsCompleteRecordsUpToAShortOne) {
    Client().SetLobby(LobbyStateInRoom, Room5, 3);
    Client().SetMatch(MatchStateEndedStarter);
    // "bo" and "ann" are kept, the fifth value of "ann" doing no harm, and the record without a
    // name is skipped. "cy" has three values where four are needed and ends the reading, so "di"
    // is lost although it is complete.
    Submit(Client(), 38, 0,
           {{"bo", {7, 0, 0, 0}}, {"", {1, 1, 1, 1}}, {"ann", {3, 1, 0, 0, 99}}, {"cy", {1, 2, 3}}, {"di", {1, 1, 0, 0}}});
    EXPECT_EQ(Client().GetMatchState(), MatchStateNone);
    EXPECT_EQ(Client().GetLobbyState(), LobbyStateInRoom);  // no game to finish
    EXPECT_EQ(Client().GetMatchResultText(), "Recorded.");
    std::vector<std::string> names;
    for (const auto& [name, result] : Client().GetMatchResults())
        names.emplace_back(name.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"ann", "bo"}));
}

TEST_F(MatchListTest, TheFinalResultListsByteOrderAndShowsALossWithoutItsSign) {
    // Byte order puts capitals first: Amy, Min, bob, zed. A loss is shown as a positive number;
    // INT_MIN has no positive counterpart in 32 bits, so it appears as 2147483647.
    Submit(Client(), 38, 0,
           {{"zed", {12, 1, 0, 0}}, {"Amy", {-30, 0, 1, 0}}, {"bob", {5, 0, 0, 0}}, {"Min", {INT_MIN, 0, 1, 0}}});
    Client().OutputFinalResult();
    EXPECT_EQ(m_menu->Calls(),
              "chat(Recorded.\nAmy lost (30).\nMin lost (2147483647).\nbob: none.\nzed won (12).\n|0)");
    EXPECT_TRUE(Client().GetMatchResults().empty());
    EXPECT_TRUE(Client().GetMatchResultText().empty());
    m_menu->ClearCalls();
    Client().OutputFinalResult();  // nothing left: nothing shown
    EXPECT_EQ(m_menu->Calls(), "");
    Submit(Client(), 39, 66, {});
    Client().OutputFinalResult();
    EXPECT_EQ(m_menu->Calls(), "chat(Not stored.\n|0)");
}

// Matches against onlinesim: the player hosts a room, starts a match in it and
// reports the results; a second match player is announced by the test.
class MatchServiceTest : public LobbyServiceTest {
protected:
    void SetUp() override {
        LobbyServiceTest::SetUp();
        m_menu->Run(ChatCallback);
        m_lobbyScenario.scores = {{"player", {25, 1, 0, 0}}, {"Rival", {-25, 0, 1, 0}}};
        StartService({{"player", "17", "1450"}});
        StartLobby();
        EnterLobby();
        ASSERT_TRUE(Client().CreateRoom(true));
        ASSERT_TRUE(Frames([&] { return Client().IsInRoom(); }));
    }

    // The game starts; the starter's match follows and runs.
    void StartMatch() {
        // Sets match state 1 first, because the started game goes on to start the match from it.
        // The player's own status comes from the service and makes the count 1; Rival's is passed
        // in by hand, so two players are listed without a second client.
        ASSERT_TRUE(Client().SetInitialMatchInfo(MatchStateWillStart, 3));
        ASSERT_TRUE(Client().StartGame());
        ASSERT_TRUE(Frames([&] { return Client().GetMatchState() == MatchStateRunningStarter; }));
        EXPECT_TRUE(Client().IsGameStarted());
        EXPECT_EQ(LobbyRequests(17), 1u);  // match start
        ASSERT_TRUE(Frames([&] { return LobbyRequests(44) == 1; }));  // the player's match started
        ASSERT_TRUE(Frames([&] { return Client().GetMatchPlayerCount() == 1; }));
        Client().OnPlayerUpdateStatus("Rival", 16);
    }

    CFakeStringTable m_texts{MatchTexts};
};

TEST_F(MatchServiceTest, TheLastMatchPlayersResultSendsTheResultsAndTheAnswerEndsTheGame) {
    StartMatch();
    ASSERT_EQ(Client().GetMatchPlayerCount(), 2);
    // With Rival's result still open the match keeps running. The second result completes the list
    // and ends the starter's part at once, before the service has answered. Result names match in
    // any case, unlike the master's name.
    EXPECT_TRUE(Client().SetSingleResult("player", 25, 1));
    EXPECT_EQ(Client().GetMatchState(), MatchStateRunningStarter);
    EXPECT_TRUE(Client().SetSingleResult("RIVAL", -25, 0));  // the same player in other case
    EXPECT_EQ(Client().GetMatchState(), MatchStateEndedStarter);
    ASSERT_TRUE(Frames([&] { return Client().GetLobbyState() == LobbyStateGameFinished; }));
    EXPECT_EQ(LobbyRequests(30), 1u);
    EXPECT_EQ(LobbyRequests(70), 1u);
    ASSERT_TRUE(Frames([&] { return LobbyRequests(35) == 1; }));  // the game finished
    EXPECT_EQ(Client().GetMatchState(), MatchStateNone);
    Client().OutputFinalResult();
    EXPECT_NE(m_menu->Calls().find("chat(Recorded.\nRival lost (25).\nplayer won (25).\n|0)"), std::string::npos)
        << m_menu->Calls();
    EXPECT_EQ(m_menu->Calls().find("critical"), std::string::npos) << m_menu->Calls();
}

TEST_F(MatchServiceTest, TheFirstOfTwoResultsIsNotSent) {
    StartMatch();
    EXPECT_TRUE(Client().SetSingleResult("player", 25, 1));
    ASSERT_TRUE(Frames([&] { return LobbyRequests(44) == 1; }));
    EXPECT_EQ(LobbyRequests(30), 0u);
    EXPECT_EQ(LobbyRequests(70), 0u);
}

TEST_F(MatchServiceTest, ExitingARunningMatchEndsItWithoutResultsAndLeavesTheRoom) {
    StartMatch();
    // The local state is cleared within the call, without waiting for the service. Request 70
    // still goes out, but 30, which goes with the results, does not.
    ASSERT_TRUE(Client().ExitMatch());
    EXPECT_EQ(Client().GetMatchState(), MatchStateNone);
    EXPECT_EQ(Client().GetMatchPlayerCount(), 0);
    EXPECT_EQ(Client().GetLobbyState(), LobbyStateLeaving);
    ASSERT_TRUE(Frames([&] { return Client().GetLobbyState() == LobbyStateInLobby; }));
    EXPECT_EQ(LobbyRequests(70), 1u);
    EXPECT_EQ(LobbyRequests(30), 0u);
    EXPECT_EQ(Client().GetCurrentGroupId(), 5);
}

TEST_F(MatchServiceTest, TheStartersPartEndedAndTheLastPlayerGoneFinishesTheMatch) {
    StartMatch();
    // Ending the own part does not finish the match while players are listed. Status 2 removes
    // Rival, but the player's own entry remains until the service sends its status, and removing
    // that one leads to MatchStateEndSent.
    ASSERT_TRUE(Client().EndPlayerMatch(false));
    EXPECT_EQ(Client().GetMatchState(), MatchStateEndedStarter);
    Client().OnPlayerUpdateStatus("Rival", 2);
    EXPECT_EQ(Client().GetMatchState(), MatchStateEndedStarter);
    // The player's own status from the finished match is the last one.
    ASSERT_TRUE(Frames([&] { return Client().GetMatchState() == MatchStateEndSent; }));
    ASSERT_TRUE(Frames([&] { return LobbyRequests(45) == 1; }));
    EXPECT_TRUE(Client().IsGameStarted());
    EXPECT_TRUE(Client().AbortMatch());
    EXPECT_EQ(Client().GetMatchState(), MatchStateNone);
}

TEST_F(MatchServiceTest, TheOwnStatusWithoutTheRoomBitLeavesTheRoom) {
    StartMatch();
    // The same status for another player leaves the own place in the room untouched.
    Client().OnPlayerUpdateStatus("rival", 0);
    EXPECT_TRUE(Client().IsGameStarted());
    Client().OnPlayerUpdateStatus("player", 0);
    EXPECT_EQ(Client().GetLobbyState(), LobbyStateLeaving);
}

}  // namespace
