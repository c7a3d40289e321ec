/*
 * Tests the client's lists of groups and users and its lobby state. The LobbyListTest cases feed
 * notices by hand and read the lists back by index, with SetLobby choosing the current group where
 * it matters. The LobbyServiceTest cases run the same client through log-in, entering and leaving
 * against the simulated service. Two results are watched throughout: the lobby state of the
 * client, and the calls the menu received, where "lost" and "critical" stand for different
 * endings.
 */
#include "LobbyFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace ENetworkVexlink;
using namespace VexlinkTest;

// Byte order puts "B" (66) before "a" (97), so the list is not sorted as a dictionary would.
// Groups 3 and 4 share a name and stay in the order they came, at indices 1 and 2.
TEST_F(LobbyListTest, GroupsListByNameInByteOrderAndEqualNamesKeepTheirOrder) {
    Group(1, "b");
    Group(2, "B");
    Group(3, "a");
    Group(4, "a");
    EXPECT_EQ(Names(Client()), (std::vector<std::string>{"B", "a", "a", "b"}));
    EXPECT_EQ(Client().GetGroups()[1].groupId, 3);
    EXPECT_EQ(Client().GetGroups()[2].groupId, 4);
    // A record of a known group updates it in place; a new name moves it.
    Group(2, "c");
    EXPECT_EQ(Names(Client()), (std::vector<std::string>{"a", "a", "b", "c"}));
    EXPECT_EQ(Client().GetGroupCount(), 4);
    EXPECT_EQ(Client().GetGroupName(4), nullptr);
}

// An empty string and a null pointer both mean "not given": the first master change keeps "host"
// and the second keeps the address. Group 77 was never added, so its notice must not create a
// record.
TEST_F(LobbyListTest, GroupNoticesKeepWhatTheyDoNotGiveAndIgnoreUnknownGroups) {
    Client().OnSubGroupBasicInfo(0, "Room", Room5, 3, 5, 0, 0, "host", "", "Ashgrove", nullptr, 0, 0, 41, 0);
    Client().OnMasterChange(Room5, 3, "", "10.1.2.3", "");
    Client().OnGroupConfigUpdate(Room5, 3, 8 | 1);
    Client().OnGroupInfo(1, "Other", 77, 3, 0, 0, 0, "x", "", "", "", "", nullptr, 0, 0, 0, 0, 0, "", "", 0);
    ASSERT_EQ(Client().GetGroupCount(), 1);
    const CGroupRecord& room = Client().GetGroups()[0];
    EXPECT_EQ(room.master, "host");
    EXPECT_EQ(room.address1, "10.1.2.3");
    EXPECT_EQ(room.value, 41);
    EXPECT_TRUE(room.closed);
    EXPECT_TRUE(Client().IsRoom(0));
    // Index 1 is past the only group and answers false.
    EXPECT_FALSE(Client().IsRoom(1));
    EXPECT_EQ(Client().GetActiveGameCount(), 1);
    EXPECT_FALSE(Client().IsLocalUserGroupMaster(0));
    // The account is "player", so the comparison with the master's name ignores case.
    Client().OnMasterChange(Room5, 3, "PLAYER", nullptr, nullptr);
    EXPECT_TRUE(Client().IsLocalUserGroupMaster(0));
    EXPECT_EQ(Client().GetGroups()[0].address1, "10.1.2.3");
    Client().OnGroupRemove(Room5, 4);  // another server's group of that id
    EXPECT_EQ(Client().GetGroupCount(), 1);
    // The same id on the right server removes the group; the id alone was not enough above.
    Client().OnGroupRemove(Room5, 3);
    EXPECT_EQ(Client().GetGroupCount(), 0);
}

TEST_F(LobbyListTest, ALongRecordReadsItsRoomBlockOnlyAtSixteenBytes) {
    // A room's words: ladder flag, add-on number, checksum, reserved.
    uint8_t block[16];
    // Four 32-bit words. A room's checksum is the third word, while a user's block has it second,
    // so the argument order differs from the user tests further down.
    WriteUserDataBlock(1, 0, GetLocalDataChecksum(), 0, block);
    Client().OnSubGroupInfo(1, "Ranked", Room5, 3, 5, 0, 0, "host", "", "", "", "", block, 16, 0, 0, 0, 0, "a1",
                            "a2", 0);
    // Same buffer, one byte less: the block is then not read at all, and the add-on number shows
    // -1 instead of 0.
    Client().OnSubGroupInfo(1, "Short", Room9, 3, 5, 0, 0, "host", "", "", "", "", block, 15, 0, 0, 0, 0, "", "", 0);
    EXPECT_TRUE(Client().IsLadderGame(0));
    EXPECT_TRUE(Client().IsCompatibleGame(0));
    EXPECT_FALSE(Client().IsLadderGame(1));
    EXPECT_FALSE(Client().IsCompatibleGame(1));
    EXPECT_EQ(Client().GetGroups()[1].addOnNumber, -1);
}

TEST_F(LobbyListTest, AMemberRecordWithOnlyARoomKeepsTheKnownLobby) {
    // The one list carries both ids: 7 becomes the lobby and Room5, with its top bit set, the
    // room.
    Member("Rival", {7, Room5});
    ASSERT_EQ(Client().GetUserCount(), 1);
    EXPECT_EQ(Client().GetUsers()[0].lobbyId, 7);
    EXPECT_EQ(Client().GetUsers()[0].roomId, Room5);
    // Finds the record of "Rival" without regard to case and keeps the first spelling. Only the
    // room is given, so the lobby stays 7.
    Member("RIVAL", {Room9});
    ASSERT_EQ(Client().GetUserCount(), 1);
    EXPECT_EQ(Client().GetUsers()[0].lobbyId, 7);
    EXPECT_EQ(Client().GetUsers()[0].roomId, Room9);
    EXPECT_EQ(Client().GetUsers()[0].name, "Rival");
    Member("other", {8});
    EXPECT_EQ(Client().FindUser("OTHER"), 1);
    EXPECT_EQ(Client().FindUser("nobody"), -1);
    // All three ids 0: the user is gone.
    Client().AddOrUpdateUser("rival", 0, 0, 0, 0, true, 0, 0);
    EXPECT_EQ(Client().FindUser("Rival"), -1);
}

// A user data block of each length, as a member record and as message 66.
struct BlockRow {
    // The length handed to the client, which may differ from the 16 bytes that were written.
    uint32_t length;
    // The values expected afterwards; a block that does not count gives -1, false and two zeros.
    int32_t addOn;
    bool compatible;
    int32_t rank1;
    int32_t rank2;
};

// LobbyListTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second testing::Test base.
class UserBlockTest : public LobbyListTest, public testing::WithParamInterface<BlockRow> {};

TEST_P(UserBlockTest, OnlyExactlySixteenBytesCount) {
    // One byte longer than a block, so that the row with length 17 stays inside the array.
    uint8_t block[17] = {};
    uint8_t written[16];
    // A user's words are add-on number, checksum, rank in 1 on 1 and rank in 2 on 2.
    WriteUserDataBlock(2, GetLocalDataChecksum(), 1200, -3, written);
    std::copy(std::begin(written), std::end(written), block);
    const BlockRow& row = GetParam();
    Member("rival", {7}, 3, block, row.length);
    // Run once after each way in, as both must read a block by the same rule; the text tells which
    // one failed.
    const auto check = [&](const char* how) {
        const CUserRecord& user = Client().GetUsers()[0];
        EXPECT_EQ(user.addOnNumber, row.addOn) << how;
        EXPECT_EQ(user.compatible, row.compatible) << how;
        EXPECT_EQ(Client().GetUserRank1on1(0), row.rank1) << how;
        EXPECT_EQ(Client().GetUserRank2on2(0), row.rank2) << how;
    };
    check("member record");
    // Stores a good block first. A message with 15 bytes must then reset the record to -1, false,
    // 0 and 0; if it were merely ignored, the old 2, true, 1200 and -3 would remain and the check
    // would fail.
    Member("rival", {7}, 3, written, 16);
    Client().OnBinaryData("RIVAL", block, row.length);
    check("message 66");
}

INSTANTIATE_TEST_SUITE_P(Lengths, UserBlockTest,
                         testing::Values(BlockRow{16, 2, true, 1200, -3}, BlockRow{15, -1, false, 0, 0},
                                         BlockRow{17, -1, false, 0, 0}, BlockRow{0, -1, false, 0, 0}));

// The checksum decides compatibility only: the ranks of the block are still taken, here 5 for 1 on
// 1.
TEST_F(LobbyListTest, ABlockFromAnotherChecksumIsIncompatible) {
    uint8_t block[16];
    WriteUserDataBlock(0, GetLocalDataChecksum() + 1, 5, 6, block);
    Member("rival", {7}, 3, block, 16);
    EXPECT_FALSE(Client().IsUserVersionCompatible(0));
    EXPECT_EQ(Client().GetUserRank1on1(0), 5);
    Client().OnBinaryData("stranger", block, 16);  // unknown: nothing
    EXPECT_EQ(Client().GetUserCount(), 1);
}

// The list entry takes 999 from the block, but GetOwnRank stays 0. The service tests below show
// the own ranks coming from the ladder's answer.
TEST_F(LobbyListTest, ABlockUnderTheOwnNameShowsButDoesNotSetTheOwnRanks) {
    uint8_t block[16];
    WriteUserDataBlock(0, GetLocalDataChecksum(), 999, 998, block);
    Member("player", {7}, 3, block, 16);
    Client().OnBinaryData("PLAYER", block, 16);
    EXPECT_EQ(Client().GetUserRank1on1(0), 999);
    EXPECT_EQ(Client().GetOwnRank(1), 0);
    EXPECT_EQ(Client().GetOwnRank(2), 0);
}

TEST_F(LobbyListTest, TheLocalUserLeavingTheCurrentRoomWithoutParentLosesTheConnection) {
    // Room5 is current but was never added as a group, so there is no parent to return the user
    // to.
    Client().SetLobby(LobbyStateInRoom, Room5, 3);
    Member("Player", {7, Room5});
    Client().OnMemberGroupLeave("player", Room5, 3);
    EXPECT_EQ(m_menu->Calls(), "lost");
    EXPECT_EQ(GetManager()->GetState(), CManager::StateError);
    EXPECT_EQ(Client().GetUserCount(), 0);
    EXPECT_EQ(Client().GetLobbyState(), LobbyStateInRoom);  // the lobby state stays
}

// The member record names only the room. On leaving, the lobby 7 comes from the parent of the
// listed group Room5, and the ranks of the block stay with the user.
TEST_F(LobbyListTest, AUserLeavingAListedRoomGoesBackToItsLobby) {
    Group(7, "Lobby");
    Group(Room5, "Room", 7);
    Client().SetLobby(LobbyStateInRoom, Room5, 3);
    uint8_t block[16];
    WriteUserDataBlock(0, GetLocalDataChecksum(), 9, 8, block);
    Member("player", {Room5}, 3, block, 16);
    Client().OnMemberGroupLeave("PLAYER", Room5, 3);
    EXPECT_EQ(m_menu->Calls(), "");
    ASSERT_EQ(Client().GetUserCount(), 1);
    EXPECT_EQ(Client().GetUsers()[0].lobbyId, 7);
    EXPECT_EQ(Client().GetUsers()[0].roomId, 0);
    EXPECT_EQ(Client().GetUserRank2on2(0), 8);
    // Leaving the lobby too removes the user, this time without the connection error.
    Client().OnMemberGroupLeave("player", 7, 3);
    EXPECT_EQ(Client().GetUserCount(), 0);
    EXPECT_NE(GetManager()->GetState(), CManager::StateError);
}

// Sorted by name, the groups are "Closed" at 0, "Lobby" at 1 and "Room" at 2. The expected indices
// below refer to this order, not to the order of the calls.
TEST_F(LobbyListTest, QueriesFollowTheCurrentGroup) {
    Group(7, "Lobby");
    Group(Room5, "Room", 7);
    Group(Room9, "Closed", 7, true);
    Member("a", {7});
    Member("b", {7, Room5});
    Member("c", {7}, 4);
    ExtAlloc::vector<int32_t> indices;
    EXPECT_EQ(Client().GetIndexOfCurrentGroup(), -2);  // lobby state 0
    Client().SetLobby(LobbyStateInLobby, 7, 3);
    EXPECT_EQ(Client().GetIndexOfCurrentGroup(), 1);
    // Both rooms have parent 7, but the closed one is left out.
    ASSERT_TRUE(Client().GetAccessibleSubGroups(indices));
    EXPECT_EQ(Indices(indices), std::vector<int32_t>{2});
    // "b" is in a room and "c" is on server 4, so only "a" is left.
    ASSERT_TRUE(Client().GetCurrentUsers(indices));
    EXPECT_EQ(Indices(indices), std::vector<int32_t>{0});
    Client().SetLobby(LobbyStateInLobby, 8, 3);
    EXPECT_EQ(Client().GetIndexOfCurrentGroup(), -2);  // not listed
    // The list still holds the 0 from the call above; a refused query must empty it as well as
    // return false.
    Client().SetLobby(LobbyStateError, 7, 3);
    EXPECT_FALSE(Client().GetAccessibleSubGroups(indices));
    EXPECT_TRUE(indices.empty());
    EXPECT_FALSE(Client().GetCurrentUsers(indices));
}

// Groups are removed by server. Server 4 goes without a call to the menu because the current group
// is on server 3; when server 3 goes, the menu hears of the lost connection, yet the lobby state
// stays.
TEST_F(LobbyListTest, ALobbyServerThatGoesAwayTakesItsGroupsAndTheCurrentOneTheConnection) {
    Group(7, "Lobby", 0, false, 3);
    Group(8, "Elsewhere", 0, false, 4);
    Member("rival", {7});
    Client().SetLobby(LobbyStateInLobby, 7, 3);
    Client().OnLobbyMessage18(4);
    EXPECT_EQ(Names(Client()), std::vector<std::string>{"Lobby"});
    EXPECT_EQ(m_menu->Calls(), "");
    // Empties the user list but leaves the groups, which go only with the message below.
    Client().OnWakeUp(3);
    EXPECT_EQ(Client().GetUserCount(), 0);
    Client().OnLobbyMessage18(3);
    EXPECT_EQ(Client().GetGroupCount(), 0);
    EXPECT_EQ(m_menu->Calls(), "lost");
    EXPECT_EQ(Client().GetLobbyState(), LobbyStateInLobby);
}

// Every refused reply ends in the critical lobby error with the router's text.
class RefusedReplyTest : public LobbyListTest, public testing::WithParamInterface<int> {};

TEST_P(RefusedReplyTest, EndsInTheLobbyError) {
    // Starts with a current group, so that the -1 checked at the end shows it was cleared.
    Client().SetLobby(LobbyStateEntering, 7, 3);
    switch (GetParam()) {
    case 0: Client().OnLobbyLogin(39, 100); break;
    case 1: Client().OnLobbyJoin(39, 100, "", 0, 3); break;
    default: Client().OnGroupLeave(39, 100, 0, 3); break;
    }
    // The text after the bar is the router's text for code 100, whichever of the three replies was
    // refused.
    EXPECT_EQ(m_menu->Calls(), std::string("critical(NetworkVexlink/ErrorLobbyFailed|") + GetRouterErrorText(100) + ")");
    EXPECT_EQ(Client().GetLobbyState(), LobbyStateError);
    EXPECT_EQ(Client().GetCurrentGroupId(), -1);
    EXPECT_EQ(Client().GetIndexOfCurrentGroup(), -2);
}

INSTANTIATE_TEST_SUITE_P(Replies, RefusedReplyTest, testing::Values(0, 1, 2));

TEST_F(LobbyListTest, StepsInTheWrongStateAnswerFalse) {
    Group(7, "Lobby");
    EXPECT_FALSE(Client().EnterGroup(0));  // lobby state 0
    // Group 0 stands for the top of the lobby, above the listed groups.
    Client().SetLobby(LobbyStateInLobby, 0, 0);
    // The only group has index 0, so 1 is past the end.
    EXPECT_FALSE(Client().EnterGroup(1));
    EXPECT_FALSE(Client().LeaveCurrentGroup());  // the top is no group
    EXPECT_FALSE(Client().Disconnect());
    // Refused steps return false and leave the menu alone; only StartLobby below reports an error,
    // with no text after the bar.
    EXPECT_EQ(m_menu->Calls(), "");
    // Without the log-in the lobby cannot start: the critical error.
    EXPECT_FALSE(Client().StartLobby());
    EXPECT_EQ(m_menu->Calls(), "critical(NetworkVexlink/ErrorLobbyFailed|)");
    EXPECT_EQ(Client().GetLobbyState(), LobbyStateError);
    EXPECT_EQ(Client().GetCurrentGroupId(), -1);
}

TEST_F(LobbyServiceTest, AfterTheLobbyLogInTheTopIsCurrentAndItsOpenGroupsAccessible) {
    StartService({{"player", "17", "1450"}});
    StartLobby();
    // -1 means the top is current, unlike the -2 for no listed current group.
    EXPECT_EQ(Client().GetIndexOfCurrentGroup(), -1);
    EXPECT_EQ(Client().GetCurrentGroupId(), 0);
    // Added by hand on server 7, where the service's own lobby is: 40 is open at the top, 41 is
    // closed, and 42 is open but lies inside 40.
    Client().AddOrUpdateGroup(40, 7, 0, "Open", nullptr, nullptr, "", false, false, 0, true, 0);
    Client().AddOrUpdateGroup(41, 7, 0, "Shut", nullptr, nullptr, "", true, false, 0, true, 0);
    Client().AddOrUpdateGroup(42, 7, 40, "Inner", nullptr, nullptr, "", false, false, 0, true, 0);
    ExtAlloc::vector<int32_t> indices;
    ASSERT_TRUE(Client().GetAccessibleSubGroups(indices));
    std::vector<std::string> accessible;
    for (int32_t index : indices)
        accessible.emplace_back(Client().GetGroupName(index));
    // The service's own lobby is open; closed and inner groups are not listed.
    EXPECT_EQ(accessible, (std::vector<std::string>{"Lobby", "Open"}));
    EXPECT_EQ(m_menu->Calls().find("critical"), std::string::npos) << m_menu->Calls();
}

TEST_F(LobbyServiceTest, EnteringALobbyPublishesTheLadderRanksAndLeavingFromAGameEndsAtTheTop) {
    StartService({{"player", "17", "1450"}});
    StartLobby();
    EnterLobby();
    // The ladder row gives rank 17, not the 1450 beside it. Both queries go to the same ladder
    // rows, so both ranks are 17.
    EXPECT_EQ(Client().GetOwnRank(1), 17);
    EXPECT_EQ(Client().GetOwnRank(2), 17);
    // The own block comes back from the lobby server with the ranks.
    ASSERT_TRUE(Frames([&] { return Client().GetUserRank2on2(Client().FindUser("PLAYER")) == 17; }));
    EXPECT_TRUE(Client().IsUserVersionCompatible(Client().FindUser("player")));
    ExtAlloc::vector<int32_t> users;
    ASSERT_TRUE(Client().GetCurrentUsers(users));
    EXPECT_NE(std::find(users.begin(), users.end(), Client().FindUser("player")), users.end());

    // Pretends that a game has started in lobby 5 on server 7, without playing one, to test
    // leaving from that state.
    Client().SetLobby(LobbyStateGameStarted, 5, 7);
    ASSERT_TRUE(Client().LeaveCurrentGroup());
    EXPECT_EQ(Client().GetLobbyState(), LobbyStateLeaving);
    // Waits for both the state and exactly one request of id 8 at the lobby server, so the leaving
    // is seen on both sides.
    ASSERT_TRUE(Frames([&] { return LobbyRequests(8) == 1 && Client().GetLobbyState() == LobbyStateInLobby; }));
    EXPECT_EQ(Client().GetCurrentGroupId(), 0);
    EXPECT_EQ(Client().GetIndexOfCurrentGroup(), -1);
    // Users belong to the group that was left, so none remain at the top.
    EXPECT_EQ(Client().GetUserCount(), 0);
    EXPECT_EQ(m_menu->Calls().find("critical"), std::string::npos) << m_menu->Calls();
}

// Unlike LeaveCurrentGroup, this does not end at the top: the state is Leaving at first, and the
// manager then ends in StateError with no groups.
TEST_F(LobbyServiceTest, DisconnectEndsTheLobbyServersConnection) {
    StartService({{"player", "17", "1450"}});
    StartLobby();
    EnterLobby();
    ASSERT_TRUE(Client().Disconnect());
    EXPECT_EQ(Client().GetLobbyState(), LobbyStateLeaving);
    // The server's groups go with it, and with the current group the connection.
    ASSERT_TRUE(Frames([&] { return GetManager()->GetState() == CManager::StateError; }));
    EXPECT_EQ(Client().GetGroupCount(), 0);
}

// The ladder row says "Player" and the account is "player". Here the names must match exactly,
// while looking up users ignores case. EnterLobby has waited for both ladder answers, so the zeros
// are not just ranks that have yet to arrive.
TEST_F(LobbyServiceTest, AnAliasDifferingOnlyInCaseLeavesTheRankZero) {
    StartService({{"Player", "17", "1450"}});
    StartLobby();
    EnterLobby();
    EXPECT_EQ(Client().GetOwnRank(1), 0);
    EXPECT_EQ(Client().GetOwnRank(2), 0);
}

}  // namespace
