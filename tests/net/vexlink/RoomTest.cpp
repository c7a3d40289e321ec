/*
 * Checks how a room gets its name and host address, and which steps the client allows in which
 * lobby state. The table tests call MakeRoomName and ReadRoomAddress directly. The LobbyListTest
 * cases put the client into a state by hand with SetLobby and feed it groups and replies, so each
 * refusal is seen alone. RoomServiceTest goes the whole way through a service: it asks for a step,
 * then runs frames until the state, the list or the request count shows the answer.
 */
#include "FakeStringTable.h"
#include "LobbyFixtures.h"

#include "net/vexlink/Room.h"
#include "platform/os/win32/SystemInfo.h"

#include <gtest/gtest.h>

namespace {

using namespace ENetworkVexlink;
using namespace VexlinkTest;

// Sets the time of day only. The expected names use nothing else of the structure, and 9, 5, 7
// appears there as 09:05:07.
Win32::SYSTEMTIME At(uint16_t hour, uint16_t minute, uint16_t second) {
    Win32::SYSTEMTIME time;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    return time;
}

struct RoomNameRow {
    const char* format;
    const char* account;
    Win32::SYSTEMTIME time;
    const char* name;
};

class RoomNameTest : public testing::TestWithParam<RoomNameRow> {};

// The cut counts the whole name. 26 letters and "-09:05:07" make 35 characters, so the last three
// go and "-09:05" stays.
TEST_P(RoomNameTest, IsTheFormattedTextAndTheTimeCutTo32Bytes) {
    const RoomNameRow& row = GetParam();
    // MakeRoomName is not handed this table but finds its text through it, so the table has to be
    // there before the call.
    CFakeStringTable texts({{"networkvexlink/lobbyplayerroomname", row.format}});
    const std::string name = MakeRoomName(row.account, row.time);
    EXPECT_EQ(name, row.name);
    EXPECT_LE(name.size(), RoomNameLength);
}

// A usable format gives the text, a dash and the time. The last two rows show the other way: the
// raw format, a space, the account, then the dash and the time.
INSTANTIATE_TEST_SUITE_P(
    Names, RoomNameTest,
    testing::Values(RoomNameRow{"%s", "ann", At(9, 5, 7), "ann-09:05:07"},
                    RoomNameRow{"%s's room", "bo", At(23, 59, 0), "bo's room-23:59:00"},
                    // A long account leaves no room for the time.
                    RoomNameRow{"%s", "abcdefghijklmnopqrstuvwxyz0123456789", At(9, 5, 7),
                                "abcdefghijklmnopqrstuvwxyz012345"},
                    RoomNameRow{"%s", "abcdefghijklmnopqrstuvwxyz", At(9, 5, 7), "abcdefghijklmnopqrstuvwxyz-09:05"},
                    // A text whose placeholders do not fit is written plainly.
                    RoomNameRow{"%d room", "ann", At(1, 2, 3), "%d room ann-01:02:03"},
                    RoomNameRow{"%s%s%n", "ann", At(1, 2, 3), "%s%s%n ann-01:02:03"}));

struct AddressRow {
    const char* text;
    int32_t numbers[4];
};

class RoomAddressTest : public testing::TestWithParam<AddressRow> {};

TEST_P(RoomAddressTest, ReadsFourNumbersOf0To255) {
    const AddressRow& row = GetParam();
    // The nines show that every part is written: "10.1.2" must end in 0, not in a leftover 9.
    int32_t numbers[4] = {9, 9, 9, 9};
    ReadRoomAddress(row.text, numbers);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(numbers[i], row.numbers[i]) << (row.text ? row.text : "null") << " part " << i;
}

INSTANTIATE_TEST_SUITE_P(Texts, RoomAddressTest,
                         testing::Values(AddressRow{"127.0.0.5", {127, 0, 0, 5}}, AddressRow{"10.1.2", {10, 1, 2, 0}},
                                         AddressRow{"10.1.", {10, 1, 0, 0}}, AddressRow{"1.2.3.4.5", {1, 2, 3, 4}},
                                         AddressRow{"256.1.2.3", {0, 1, 2, 3}}, AddressRow{"10..3.4", {10, 0, 3, 4}},
                                         AddressRow{"-1.2.x3.4", {0, 2, 0, 4}}, AddressRow{"0010.1.1.1", {0, 1, 1, 1}},
                                         AddressRow{"host.example", {0, 0, 0, 0}}, AddressRow{"", {0, 0, 0, 0}},
                                         AddressRow{nullptr, {0, 0, 0, 0}}));

// The second argument picks the address: 1 the first one given to the room, 2 the second. The
// lobby is at index 0 and the room at index 1.
TEST_F(LobbyListTest, TheHostAddressIsThatOfARoomOnly) {
    Group(7, "Lobby");
    Client().AddOrUpdateGroup(Room5, 3, 7, "Room", "10.1.2", "192.168.0.9", "host", false, false, 0, true, 0);
    int32_t address[4] = {};
    ASSERT_TRUE(Client().GetRoomHostAddress(1, 1, address));
    EXPECT_EQ(std::vector<int32_t>(address, address + 4), (std::vector<int32_t>{10, 1, 2, 0}));
    ASSERT_TRUE(Client().GetRoomHostAddress(1, 2, address));
    EXPECT_EQ(std::vector<int32_t>(address, address + 4), (std::vector<int32_t>{192, 168, 0, 9}));
    EXPECT_FALSE(Client().GetRoomHostAddress(0, 1, address));  // a lobby
    // The array still held 192 from the call before, so a refused call must clear it as well as
    // answer false.
    EXPECT_EQ(address[0], 0);
    // Index 2 is one past the two groups; the next call tries the other end of the range.
    EXPECT_FALSE(Client().GetRoomHostAddress(2, 1, address));
    EXPECT_FALSE(Client().GetRoomHostAddress(-1, 1, address));
}

TEST_F(LobbyListTest, RoomStepsInTheWrongStateAnswerFalseWithoutError) {
    Group(7, "Lobby");
    // The master is "host", not the local player, so the refused CloseRoom below is due to the
    // master and not to the state.
    Client().AddOrUpdateGroup(Room5, 3, 7, "Room", "", "", "host", false, false, 0, true, 0);
    Client().SetLobby(LobbyStateInRoom, Room5, 3);
    EXPECT_FALSE(Client().CreateRoom(false));
    EXPECT_FALSE(Client().FinishGame());
    // Only the master closes the room.
    EXPECT_FALSE(Client().CloseRoom());
    Client().SetLobby(LobbyStateInLobby, 7, 3);
    EXPECT_FALSE(Client().StartGame());
    EXPECT_FALSE(Client().CloseRoom());
    Client().SetLobby(LobbyStateInLobby, 0, 0);
    EXPECT_FALSE(Client().KickPlayer("rival", "reason"));  // no current group
    // A refusal shows in the return value alone: no callback reaches the menu, and the state stays
    // as SetLobby left it.
    EXPECT_EQ(m_menu->Calls(), "");
    EXPECT_EQ(Client().GetLobbyState(), LobbyStateInLobby);
}

// A room join answered with the same 39 and 100 ends in the lobby error in the test below, while
// here the state still goes from GameStart2 to GameStart3.
TEST_F(LobbyListTest, TheGameReadyAnswerMovesOnWhateverItsResult) {
    Client().SetLobby(LobbyStateGameStart2, Room5, 3);
    Client().OnGameReady(39, 100, Room5, 3);
    EXPECT_EQ(Client().GetLobbyState(), LobbyStateGameStart3);
    EXPECT_EQ(m_menu->Calls(), "");
}

// Refused room replies: the lobby server's text for the creation, the router's for the others.
class RefusedRoomReplyTest : public LobbyListTest, public testing::WithParamInterface<int> {};

TEST_P(RefusedRoomReplyTest, EndsInTheLobbyError) {
    Client().SetLobby(LobbyStateCreatingRoom, 7, 3);
    std::string detail;
    switch (GetParam()) {
    case 0:
        Client().OnRoomCreate(39, 26, "", 0, 0);
        detail = GetLobbyServerErrorText(26);
        break;
    case 1:
        Client().OnRoomJoin(39, 100, "", Room5, 3);
        detail = GetRouterErrorText(100);
        break;
    default:
        Client().OnGameStart(39, 501, Room5, 3);
        detail = GetRouterErrorText(501);
        break;
    }
    // The whole record is compared, so a second callback would fail the test too. The menu joins
    // the text key and the detail with "|".
    EXPECT_EQ(m_menu->Calls(), "critical(NetworkVexlink/ErrorLobbyFailed|" + detail + ")");
    EXPECT_EQ(Client().GetLobbyState(), LobbyStateError);
    // The error also drops the current group, which was 7 before the reply.
    EXPECT_EQ(Client().GetCurrentGroupId(), -1);
}

INSTANTIATE_TEST_SUITE_P(Replies, RefusedRoomReplyTest, testing::Values(0, 1, 2));

// Rooms against onlinesim: the player creates a room in the lobby, is its
// master, and starts its game alone.
class RoomServiceTest : public LobbyServiceTest {
protected:
    // The host address is in the scenario before the service starts. After EnterLobby the player
    // stands in lobby 5, which the tests expect as the room's parent and as the place to return
    // to.
    void SetUp() override {
        LobbyServiceTest::SetUp();
        m_lobbyScenario.hostAddresses = {{"player", "127.0.0.5"}};
        StartService({{"player", "17", "1450"}});
        StartLobby();
        EnterLobby();
    }

    // Creates a room and waits until the player is in it.
    void CreateRoom(bool ladder) {
        ASSERT_TRUE(Client().CreateRoom(ladder));
        EXPECT_EQ(Client().GetLobbyState(), LobbyStateCreatingRoom);
        // The wait ends at any state but creating and joining. An error therefore stops it at
        // once, and the next check prints the menu's calls.
        ASSERT_TRUE(Frames([&] { return Client().GetLobbyState() != LobbyStateCreatingRoom &&
                                        Client().GetLobbyState() != LobbyStateJoiningRoom; }));
        ASSERT_EQ(Client().GetLobbyState(), LobbyStateInRoom) << m_menu->Calls();
        ASSERT_TRUE(IsRoomGroupId(Client().GetCurrentGroupId()));
    }

    CFakeStringTable m_texts{{{"networkvexlink/lobbyplayerroomname", "%s"}}};
};

TEST_F(RoomServiceTest, ACreatedRoomIsJoinedListedWithItsBlockAndTheHostsAddress) {
    CreateRoom(true);
    const std::string name = Client().GetRoomName().c_str();
    // The clock's time is not known here, so only the shape is checked: 7 characters of "player-"
    // and 8 of time make 15, with the first colon at index 9.
    ASSERT_EQ(name.size(), std::string("player-00:00:00").size());
    EXPECT_EQ(name.substr(0, 7), "player-");
    EXPECT_EQ(name[9], ':');
    const int32_t index = Client().GetIndexOfCurrentGroup();
    ASSERT_GE(index, 0);
    EXPECT_STREQ(Client().GetGroupName(index), name.c_str());
    EXPECT_TRUE(Client().IsRoom(index));
    EXPECT_TRUE(Client().IsLadderGame(index));
    EXPECT_TRUE(Client().IsCompatibleGame(index));
    EXPECT_TRUE(Client().IsLocalUserGroupMaster(index));
    EXPECT_EQ(Client().GetGroups()[static_cast<size_t>(index)].parentId, 5);
    int32_t address[4] = {};
    ASSERT_TRUE(Client().GetRoomHostAddress(index, 1, address));
    EXPECT_EQ(std::vector<int32_t>(address, address + 4), (std::vector<int32_t>{127, 0, 0, 5}));
    // The kick goes to the room's lobby server.
    EXPECT_TRUE(Client().KickPlayer("rival", "reason"));
    // The request is counted only when it reaches the service, which takes some frames after
    // KickPlayer has answered.
    ASSERT_TRUE(Frames([&] { return LobbyRequests(10) == 1; }));
    EXPECT_EQ(m_menu->Calls().find("critical"), std::string::npos) << m_menu->Calls();
}

TEST_F(RoomServiceTest, TheGameStartsThroughItsStepsFinishesAndTheRoomIsLeft) {
    CreateRoom(false);
    ASSERT_TRUE(Client().StartGame());
    EXPECT_EQ(Client().GetLobbyState(), LobbyStateGameStart1);
    ASSERT_TRUE(Frames([&] { return Client().IsGameStarted(); }));
    // The ready request must already be counted once the game has started, so nothing waits for
    // it, unlike the connected request after it.
    EXPECT_EQ(LobbyRequests(33), 1u);  // ready
    ASSERT_TRUE(Frames([&] { return LobbyRequests(34) == 1; }));  // connected
    ASSERT_TRUE(Client().FinishGame());
    // FinishGame changes the state at once; its request arrives some frames later.
    EXPECT_EQ(Client().GetLobbyState(), LobbyStateGameFinished);
    ASSERT_TRUE(Frames([&] { return LobbyRequests(35) == 1; }));
    ASSERT_TRUE(Client().LeaveCurrentGroup());
    ASSERT_TRUE(Frames([&] { return Client().GetLobbyState() == LobbyStateInLobby; }));
    // Back in the lobby, whose last member took the room with him.
    EXPECT_EQ(Client().GetCurrentGroupId(), 5);
    EXPECT_EQ(Client().GetActiveGameCount(), 0);
    EXPECT_EQ(m_menu->Calls().find("critical"), std::string::npos) << m_menu->Calls();
}

TEST_F(RoomServiceTest, TheMasterClosesTheRoom) {
    CreateRoom(false);
    // Closing does not move the player out, so the id is kept to compare with the current group
    // afterwards.
    const int32_t room = Client().GetCurrentGroupId();
    ASSERT_TRUE(Client().CloseRoom());
    EXPECT_EQ(Client().GetLobbyState(), LobbyStateHostClosingRoom);
    // The index is asked for again in each frame, because a group's place in the list is not its
    // id.
    ASSERT_TRUE(Frames([&] { return Client().GetGroups()[static_cast<size_t>(Client().GetIndexOfCurrentGroup())].closed; }));
    EXPECT_EQ(Client().GetCurrentGroupId(), room);
    EXPECT_FALSE(Client().CloseRoom());  // not in state 7 any more
    EXPECT_EQ(LobbyRequests(31), 1u);
}

}  // namespace
