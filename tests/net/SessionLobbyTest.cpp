/*
 * Checks the lobby rules by editing a game information through CSessionLobby and reading the
 * entries back. The lobby works on the fixture's information object, so a test may mix lobby calls
 * with direct writes to an entry when it needs a state the lobby would not produce in one step.
 * Nearly every test begins with SetMap, because the number of humans and the option bits it passes
 * decide which later edits are accepted.
 */
#include "net/EventGameInformation.h"
#include "net/SessionLobby.h"

#include <gtest/gtest.h>

namespace {

using namespace ENetworkX;

constexpr uint32_t HostAddress = 0xEFFFFFCC;
constexpr uint32_t FreeTeams = CEventGameInformation::OptionFreeAlliances;

class SessionLobbyTest : public testing::Test {
protected:
    // Must stay declared before lobby, which is constructed from it; members are initialised in
    // declaration order.
    CEventGameInformation information;
    CSessionLobby lobby{information};

    // Seats a player through the lobby, then writes GUID and team directly into the entry. The
    // slot number is part of the GUID, so two seated players never share one.
    void Human(int32_t slot, uint32_t address, int32_t team) {
        lobby.SetPlayerNetworkAddress(slot, address);
        information.GetEntry(slot)->userGuid = CGUID(slot, 1, 1, 1);
        information.GetEntry(slot)->teamId = team;
    }
};

// Slot 3 falls back to the colour of its own number, 3 instead of 9, and loses its name. Slots 9
// and 0 lie just outside the range 1 to 8.
TEST_F(SessionLobbyTest, AnAddressMovedToAnotherSlotFreesTheOldOneWithItsColour) {
    lobby.SetMap("Greenvale", 6, 0, "g", 0);
    lobby.SetPlayerNetworkAddress(3, 77);
    information.GetEntry(3)->userName = "Brenna";
    lobby.SetPlayerColor(3, 9);
    information.GetEntry(3)->teamId = 2;
    lobby.SetPlayerNetworkAddress(5, 77);
    EXPECT_EQ(information.GetEntry(3)->networkAddress, 0u);
    EXPECT_EQ(information.GetEntry(3)->playerColor, 3);
    EXPECT_EQ(information.GetEntry(3)->userName, "");
    EXPECT_EQ(information.GetEntry(3)->teamId, 2) << "the team is kept";
    EXPECT_EQ(information.GetEntry(5)->networkAddress, 77u);
    EXPECT_FALSE(lobby.SetPlayerNetworkAddress(9, 77));
    EXPECT_FALSE(lobby.SetPlayerNetworkAddress(0, 77));
}

// The accepted colours are 1 to 16: 0 becomes 1 and 40 becomes 16, while slot 9 is refused instead
// of clamped.
TEST_F(SessionLobbyTest, ColoursAreClampedAndSlotsOutsideIgnored) {
    lobby.SetPlayerColor(2, 0);
    EXPECT_EQ(information.GetEntry(2)->playerColor, 1);
    lobby.SetPlayerColor(2, 40);
    EXPECT_EQ(information.GetEntry(2)->playerColor, 16);
    EXPECT_FALSE(lobby.SetPlayerColor(9, 3));
}

// With four humans, team 4 goes to 1 and then 2. Without the free alliances option the toggle is
// refused and the getter answers -1.
TEST_F(SessionLobbyTest, TeamToggleWrapsAfterTheLastTeam) {
    lobby.SetMap("Greenvale", 4, FreeTeams, "g", 0);
    information.GetEntry(2)->teamId = 4;
    EXPECT_TRUE(lobby.TogglePlayerTeam(2));
    EXPECT_EQ(lobby.GetPlayerTeam(2), 1);
    EXPECT_TRUE(lobby.TogglePlayerTeam(2));
    EXPECT_EQ(lobby.GetPlayerTeam(2), 2);
    EXPECT_FALSE(lobby.TogglePlayerTeam(5)) << "above the map's humans";
    lobby.SetMap("Fixed", 4, 0, "g", 0);
    EXPECT_FALSE(lobby.TogglePlayerTeam(2));
    EXPECT_EQ(lobby.GetPlayerTeam(2), -1);
}

// Eight slots over two teams give blocks of four. Nine teams exceed the eight slots, and with no
// humans even one team is too many.
TEST_F(SessionLobbyTest, StaticTeamsSplitTheSlotsAndAZeroOrTooLargeCountChangesNothing) {
    lobby.SetMap("Greenvale", 8, FreeTeams, "g", 0);
    ASSERT_TRUE(lobby.SetStaticNumberOfTeams(2));
    for (int32_t slot = 1; slot <= 8; ++slot)
        EXPECT_EQ(lobby.GetPlayerTeam(slot), slot <= 4 ? 1 : 2) << slot;
    EXPECT_FALSE(lobby.SetStaticNumberOfTeams(0));
    EXPECT_FALSE(lobby.SetStaticNumberOfTeams(9));
    EXPECT_FALSE(lobby.SetStaticNumberOfTeams(-3));
    for (int32_t slot = 1; slot <= 8; ++slot)
        EXPECT_EQ(lobby.GetPlayerTeam(slot), slot <= 4 ? 1 : 2) << slot;
    lobby.SetMap("NoHumans", 0, FreeTeams, "g", 0);
    EXPECT_FALSE(lobby.SetStaticNumberOfTeams(1));
}

// Only free slots give way: slot 1 keeps colour 1, slot 2 takes 2 and slot 3 takes 3.
TEST_F(SessionLobbyTest, FreeSlotsSharingAHumansColourMoveToTheNextFreeColoursInOrder) {
    lobby.SetMap("Greenvale", 4, 0, "g", 0);
    Human(1, HostAddress, 1);
    lobby.SetPlayerColor(1, 1);
    lobby.SetPlayerColor(2, 1);
    lobby.SetPlayerColor(3, 1);
    lobby.MoveFreeSlotColors();
    EXPECT_EQ(information.GetEntry(1)->playerColor, 1);
    EXPECT_EQ(information.GetEntry(2)->playerColor, 2);
    EXPECT_EQ(information.GetEntry(3)->playerColor, 3);
    EXPECT_EQ(information.GetEntry(4)->playerColor, 4);
}

TEST_F(SessionLobbyTest, StrictStartWantsAtMostTwoTeamsAndEverySlotTaken) {
    lobby.SetMap("Greenvale", 3, FreeTeams, "g", 0);
    information.SetMinimumNumberOfTeams(2);
    Human(1, HostAddress, 1);
    Human(2, 20, 2);
    EXPECT_TRUE(lobby.CanStart(false, HostAddress));
    EXPECT_FALSE(lobby.CanStart(true, HostAddress)) << "slot 3 is free";
    Human(3, 30, 3);
    EXPECT_TRUE(lobby.CanStart(false, HostAddress));
    EXPECT_FALSE(lobby.CanStart(true, HostAddress)) << "three teams";
    information.GetEntry(3)->teamId = 2;
    EXPECT_TRUE(lobby.CanStart(true, HostAddress));
    EXPECT_FALSE(lobby.CanStart(false, 0x0A000009)) << "the host is in no slot";
    // All three now share team 1, so one team stands against a minimum of two.
    information.GetEntry(2)->teamId = 1;
    information.GetEntry(3)->teamId = 1;
    EXPECT_FALSE(lobby.CanStart(false, HostAddress)) << "fewer teams than the minimum";
}

TEST_F(SessionLobbyTest, AMapWithFreeGameModesStartsInModeOneAndNeedsAMode) {
    lobby.SetMap("Greenvale", 2, 4, "g", 0);
    EXPECT_EQ(information.GetFreeGameMode(), 1);
    Human(1, HostAddress, 1);
    Human(2, 20, 2);
    EXPECT_TRUE(lobby.CanStart(false, HostAddress));
    information.SetFreeGameMode(0);
    EXPECT_FALSE(lobby.CanStart(false, HostAddress));
    lobby.SetMap("", 2, 0, "g", 0);
    Human(1, HostAddress, 1);
    EXPECT_FALSE(lobby.CanStart(false, HostAddress)) << "no map";
}

}  // namespace
