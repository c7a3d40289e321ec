/*
 * Checks the game information event: its reset, users who leave, the choice of a free colour,
 * lookups, option flags, copying and the text dump. Many tests change a local copy of the sample
 * information, whose players 1 and 2 are human. Entry 0 exists beside the player slots 1 to 8 but
 * is no player, so 0 also serves as the answer for "no such player". The dump is compared with a
 * stored text and, through a real log file, checked for what it leaves behind in the log's
 * indentation.
 */
#include "NetSampleEvents.h"

#include "core/Log.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using namespace ENetworkX;

TEST(GameInformation, AResetHasOneMachineTwoTeamsAndEntriesColouredAndTeamedByIndex) {
    // Starts from the filled sample instead of a fresh object, so a field that Reset left alone
    // would show its old value.
    CEventGameInformation info = *NetTest::SampleGameInformation();
    info.Reset();
    EXPECT_EQ(info.GetMachinesInGame(), 1);
    EXPECT_EQ(info.GetMinimumNumberOfTeams(), 2);
    EXPECT_EQ(info.GetMapName(), "");
    EXPECT_EQ(info.GetMapGUID(), "");
    EXPECT_EQ(info.GetMaximumNumberOfHumanPlayers(), 0);
    EXPECT_EQ(info.GetGameOptionsFlagSet(), 0u);
    EXPECT_EQ(info.GetGameOptions(), 0u);
    EXPECT_EQ(info.GetPeaceTime(), 0);
    // The bound is inclusive: entry 0 and the eight player slots make nine entries, and entry 5,
    // for example, gets colour 5 and team 5.
    for (int i = 0; i <= 8; ++i) {
        const CPlayerEntry& entry = *info.GetEntry(i);
        EXPECT_EQ(entry.playerColor, i);
        EXPECT_EQ(entry.teamId, i);
        EXPECT_EQ(entry.networkAddress, 0u);
        EXPECT_EQ(entry.userName, "");
        EXPECT_FALSE(entry.userGuid.IsValid());
        EXPECT_FALSE(entry.playerWillNotReconnect);
    }
    EXPECT_EQ(info.GetNumberOfHumans(), 0);
}

// The flag of ClearEntryUserLeft separates two cases. With true the slot loses its address but
// keeps name, GUID, colour and team, which is what HasHumanLeft recognises; with false the slot is
// emptied for somebody else.
TEST(GameInformation, AUserLeavingDuringAGameKeepsTheSlotBeforeItEmptiesIt) {
    CEventGameInformation inGame = *NetTest::SampleGameInformation();
    EXPECT_FALSE(inGame.HasHumanLeft(2));
    inGame.ClearEntryUserLeft(2, true);
    EXPECT_EQ(inGame.GetNetworkAddressOfPlayer(2), 0u);
    EXPECT_STREQ(inGame.GetUserNameOfPlayer(2), "Brenna");
    EXPECT_TRUE(inGame.GetPlayerEntry(2)->userGuid.Equals(NetTest::SampleGUID(1)));
    EXPECT_EQ(inGame.GetPlayerColor(2), 5);
    EXPECT_EQ(inGame.GetTeamOfPlayer(2), 2);
    EXPECT_TRUE(inGame.HasHumanLeft(2));
    EXPECT_FALSE(inGame.HasHumanLeft(3));  // never had a human
    EXPECT_EQ(inGame.GetNumberOfHumans(), 1);
    // The second argument restricts the search to users who are still attached. Without it the
    // slot of a user who left is found by GUID; with it the answer is 0.
    EXPECT_EQ(inGame.GetPlayerIDOfGUID(NetTest::SampleGUID(1), false), 2);
    EXPECT_EQ(inGame.GetPlayerIDOfGUID(NetTest::SampleGUID(1), true), 0);

    CEventGameInformation lobby = *NetTest::SampleGameInformation();
    lobby.ClearEntryUserLeft(2, false);
    EXPECT_STREQ(lobby.GetUserNameOfPlayer(2), "");
    EXPECT_FALSE(lobby.GetPlayerEntry(2)->userGuid.IsValid());
    // The colour goes back from 5 to the slot's own index.
    EXPECT_EQ(lobby.GetPlayerColor(2), 2);
    EXPECT_EQ(lobby.GetTeamOfPlayer(2), 2);  // the team stays
    EXPECT_FALSE(lobby.HasHumanLeft(2));

    // No expectation follows: calls with an index outside the entries only have to return without
    // effect.
    lobby.ClearEntryUserLeft(9, false);
    lobby.ClearEntryUserLeft(-1, true);
    lobby.ResetEntry(9, true);
}

struct ColourRow {
    const char* name;
    std::vector<int> colours;  // of players 1 to n; n is the map's maximum
    // The colour behind which the search begins, so the first candidate is after + 1.
    int after;
    int expected;
};

class NextFreeColour : public ::testing::TestWithParam<ColourRow> {};

TEST_P(NextFreeColour, IsTheFirstUnusedAfterItWrappingWithinOneToSixteen) {
    const ColourRow& row = GetParam();
    CEventGameInformation info;
    // Only slots up to the maximum count as taken, so it is set to the number of listed colours
    // and whatever colours the later slots hold must not matter.
    info.SetMaximumNumberOfHumanPlayers(static_cast<int>(row.colours.size()));
    for (size_t i = 0; i < row.colours.size(); ++i)
        info.GetPlayerEntry(static_cast<int>(i) + 1)->playerColor = row.colours[i];
    EXPECT_EQ(info.GetNextFreeColor(row.after), row.expected);
}

// In WrapsPastSixteen the search begins behind 14, finds 15, 16 and 1 taken and ends at 2. The
// names become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextFreeColour,
    ::testing::Values(ColourRow{"AfterSixteenIsOne", {16, 5}, 16, 1},
                      ColourRow{"SkipsTakenOnes", {3, 4, 5}, 2, 6},
                      ColourRow{"WrapsPastSixteen", {15, 16, 1}, 14, 2},
                      // Entries above the maximum do not count.
                      ColourRow{"OnlyHumanSlotsCount", {2}, 1, 3},
                      ColourRow{"EightTakenLeavesTheNinth", {1, 2, 3, 4, 5, 6, 7, 8}, 4, 9}),
    [](const auto& info) { return std::string(info.param.name); });

// The maximum may be larger than the number of slots, and a search that trusted it would read past
// the last entry. Players 1 to 8 hold colours 2 to 9 here, so the search behind 0 finds 1 and the
// search behind 1 passes all eight and finds 10.
TEST(GameInformation, AMaximumAboveEightLooksAtTheEightSlotsOnly) {
    CEventGameInformation info;
    info.SetMaximumNumberOfHumanPlayers(40);
    for (int player = 1; player <= 8; ++player)
        info.GetPlayerEntry(player)->playerColor = player + 1;
    EXPECT_EQ(info.GetNextFreeColor(0), 1);
    EXPECT_EQ(info.GetNextFreeColor(1), 10);
    EXPECT_EQ(info.GetTeamOfPlayer(8), 8);
}

TEST(GameInformation, QueriesOutsideThePlayerSlotsAnswerNeutralValues) {
    CEventGameInformation info = *NetTest::SampleGameInformation();
    // Takes both edges of the valid range 1 to 8 from outside. Index 0 is valid for GetEntry but
    // not for the player queries.
    for (int id : {-1, 0, 9, 100}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(info.GetNetworkAddressOfPlayer(id), 0u);
        EXPECT_FALSE(info.IsHumanAttachedByGUID(id));
        EXPECT_FALSE(info.HasHumanLeft(id));
        // The names answer null here and not an empty text, so a caller has to check before using
        // them as a string. An empty slot within the range answers "" instead.
        EXPECT_EQ(info.GetUserNameOfPlayer(id), nullptr);
        EXPECT_EQ(info.GetVexlinkAccountNameOfPlayer(id), nullptr);
        EXPECT_EQ(info.GetPlayerColor(id), 0);
        EXPECT_EQ(info.GetTeamOfPlayer(id), 0);
        EXPECT_EQ(info.GetPlayerEntry(id), nullptr);
    }
    // Above the map's maximum of human players a slot has no team.
    info.GetPlayerEntry(6)->teamId = 3;
    // Slot 6 exists, which is why its entry could be written just above, but the sample's maximum
    // is lower. The stored team 3 must therefore stay hidden.
    EXPECT_EQ(info.GetTeamOfPlayer(6), 0);
}

TEST(GameInformation, LookupsByAddressAndGUID) {
    CEventGameInformation info = *NetTest::SampleGameInformation();
    EXPECT_EQ(info.GetPlayerIDOfNetworkAddress(0x0100007F), 2);
    EXPECT_EQ(info.GetPlayerIDOfNetworkAddress(0x12345), 0);
    EXPECT_EQ(info.GetPlayerIDOfNetworkAddress(0), 0);  // entry 0 has no address
    ASSERT_NE(info.GetGUIDOfNetworkAddress(0xEFFFFFCC), nullptr);
    EXPECT_TRUE(info.GetGUIDOfNetworkAddress(0xEFFFFFCC)->Equals(NetTest::SampleGUID(0)));
    EXPECT_EQ(info.GetGUIDOfNetworkAddress(0), nullptr);  // no entry without address holds a GUID
    EXPECT_STREQ(info.GetUserNameOfGUID(NetTest::SampleGUID(1)), "Brenna");
    // A default GUID is answered with null, not with the empty name of an unused slot.
    EXPECT_EQ(info.GetUserNameOfGUID(CGUID()), nullptr);
    EXPECT_EQ(info.GetPlayerIDOfGUID(CGUID(1, 2, 0, 4), false), 0);
    EXPECT_TRUE(info.IsHumanAttachedByGUID(1));
    EXPECT_FALSE(info.IsHumanAttachedByGUID(3));
    EXPECT_EQ(info.GetNumberOfHumans(), 2);

    // Entry 0 is never a player: its user name is not answered.
    info.GetEntry(0)->userGuid = NetTest::SampleGUID(7);
    info.GetEntry(0)->SetUserName("Nobody");
    EXPECT_EQ(info.GetUserNameOfGUID(NetTest::SampleGUID(7)), nullptr);
}

TEST(GameInformation, OptionFlags) {
    CEventGameInformation info;
    // The flag set says which options may be used and the game options say which are chosen. The
    // two masks are stored apart, so the test sets both.
    info.SetGameOptionsFlagSet(1 | 4 | 32);
    info.SetGameOptions(32);
    EXPECT_TRUE(info.GetFreeAlliancesFlag());
    EXPECT_TRUE(info.GetFreeGameModeFlag());
    EXPECT_TRUE(info.IsOptionAllowed(CEventGameInformation::OptionFastGame));
    EXPECT_FALSE(info.IsOptionAllowed(CEventGameInformation::OptionPeaceTime));
    EXPECT_TRUE(info.GetFastGameFlag());
    // Setting a mask replaces the old one. If the bits were added instead, 1, 4 and 32 would
    // survive and the three flags below would stay true.
    info.SetGameOptionsFlagSet(16);
    info.SetGameOptions(16);
    EXPECT_FALSE(info.GetFreeAlliancesFlag());
    EXPECT_FALSE(info.GetFreeGameModeFlag());
    EXPECT_FALSE(info.GetFastGameFlag());
}

TEST(GameInformation, CopiesReplaceTheWholeContent) {
    CEventGameInformation copy;
    // The sample has no name in slot 7, so an assignment that copied only filled entries would
    // leave this one standing.
    copy.GetPlayerEntry(7)->SetUserName("stale");
    copy = *NetTest::SampleGameInformation();
    EXPECT_STREQ(copy.GetUserNameOfPlayer(7), "");
    EXPECT_STREQ(copy.GetUserNameOfPlayer(2), "Brenna");
    EXPECT_EQ(copy.GetMapName(), "greenvale");
    EXPECT_EQ(copy.GetEventType(), EventId::GameInformation);
}

TEST(GameInformation, TheDumpMatchesItsGoldenText) {
    const std::string dump = NetTest::SampleGameInformation()->GetDumpText();
    const std::filesystem::path golden = QNTest::TestDataDir() / "net" / "GameInformationDump.txt";
    // With the variable set, the stored text is rewritten first and the comparison then passes, so
    // a changed dump has to be checked by reading the file's difference. The stream is a
    // temporary: it is closed before the file is read back. Binary mode keeps the line ends as the
    // dump has them.
    if (std::getenv("QN_WRITE_NET_GOLDENS"))
        std::ofstream(golden, std::ios::binary) << dump;
    EXPECT_EQ(QNTest::ReadFile(golden), dump);
}

// GUIDs and names whose bytes are the log's indentation codes.
struct IndentCase {
    const char* name;
    ENetworkX::CGUID guid;
    const char* userName;
    int indentBefore;  // levels the log is indented at the dump
};

const IndentCase IndentCases[] = {
    {"AGuidByteSeven", ENetworkX::CGUID(0x12345607u, 0x23456742u, 0x34567843u, 0x45678944u), "Aldric", 0},
    {"ANameOfSevens", NetTest::SampleGUID(0), "Al\x07\x07dric", 0},
    {"ANameWithAnEight", NetTest::SampleGUID(0), "Al\x08dric", 1},
};

// GoogleTest finds this function through the namespace of IndentCase, so it has to stay in the
// same one. Failures then print the case's name instead of its raw bytes.
void PrintTo(const IndentCase& c, std::ostream* out) {
    *out << c.name;
}

class GameInformationDump : public testing::TestWithParam<IndentCase> {};

TEST_P(GameInformationDump, LeavesTheLogsIndentationAsItFoundIt) {
    const IndentCase& c = GetParam();
    CEventGameInformation info = *NetTest::SampleGameInformation();
    info.GetPlayerEntry(1)->userGuid = c.guid;
    info.GetPlayerEntry(1)->SetUserName(c.userName);
    QNTest::TempDir dir;
    QN::InitLog((dir.Path() / "dump.log").c_str(), QN::SuppressErrorReports);
    for (int level = 0; level < c.indentBefore; ++level)
        QN::IncreaseLogIndent();
    info.Dump();
    // This line is written after the dump, so it shows the indentation that the dump left behind.
    QN::LogWrite("After the dump\n");
    // Takes back the levels added above, because the log's level does not belong to this test
    // alone.
    for (int level = 0; level < c.indentBefore; ++level)
        QN::DecreaseLogIndent();
    QN::CloseLogFile();
    const std::string log = QNTest::ReadFile(dir.Path() / "dump.log");
    // The log writes a line end as "\r\n". Starting the expected text with one pins the line's
    // beginning: at level 1 exactly four spaces must stand before the words, and a surplus level
    // would make the search fail.
    const std::string expected = "\r\n" + std::string(size_t(c.indentBefore) * 4, ' ') + "After the dump\r\n";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Codes, GameInformationDump, testing::ValuesIn(IndentCases),
                         [](const testing::TestParamInfo<IndentCase>& info) { return std::string(info.param.name); });

}  // namespace
