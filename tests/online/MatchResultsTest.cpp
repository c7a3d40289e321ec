/*
 * Checks how match results are gathered per player and key and then written as a value list, which
 * the tests compare as text. The last test covers the client core, which holds at most one such
 * set between creating and deleting it.
 */
#include "online/ClientCore.h"
#include "online/DataList.h"
#include "online/MatchResults.h"

#include "LobbyTestSupport.h"

#include <gtest/gtest.h>

namespace {

using OnlineTest::Render;

std::string Written(const clMatchResults& results) {
    clDataList list;
    // Write has to empty the list first; otherwise "stale" would lead every expected text.
    list.AddString("stale");
    results.Write(list);
    return Render(list);
}

TEST(MatchResults, LaterValueOfAKeyReplacesTheEarlierAndKeysAreWrittenInOrder) {
    clMatchResults results(9);
    EXPECT_TRUE(results.SetPlayer("Bob", 3, 10));
    EXPECT_TRUE(results.SetPlayer("Bob", 1, 20));
    EXPECT_TRUE(results.SetPlayer("Bob", 3, 30));
    const clPlayerResults* bob = results.Player("Bob");
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->HighestKey(), 3u);
    EXPECT_EQ(bob->KeyCount(), 2u);
    // Keys 1 and 3 set bits 1 and 3, 2 + 8 = 10. The written player entry is name, highest key,
    // key count, mask and then the values by rising key.
    EXPECT_EQ(bob->KeyMask(), 10u);
    EXPECT_EQ(Written(results), "[9,0,[Bob,3,2,10,[20,30]]]");
}

TEST(MatchResults, KeysThirtyTwoApartShareAMaskBit) {
    clMatchResults results(1);
    results.SetPlayer("Ann", 1, 5);
    results.SetPlayer("Ann", 33, 4294967295u);
    // Key 33 falls on bit 33 - 32 = 1, which key 1 already holds, so count and mask stay at 1 and
    // 2 although both values are written.
    EXPECT_EQ(results.Player("Ann")->KeyCount(), 1u);
    EXPECT_EQ(results.Player("Ann")->KeyMask(), 2u);
    EXPECT_EQ(Written(results), "[1,0,[Ann,33,1,2,[5,-1]]]") << "numbers as signed decimal texts";
}

// Upper case letters have lower byte values than lower case ones, so Alice and Bob come before
// alice, which is a separate player.
TEST(MatchResults, PlayersInByteOrderOfNames) {
    clMatchResults results(2);
    results.SetPlayer("Bob", 0, 1);
    results.SetPlayer("Alice", 0, 2);
    results.SetPlayer("alice", 0, 3);
    EXPECT_EQ(Written(results), "[2,0,[Alice,0,1,1,[2]],[Bob,0,1,1,[1]],[alice,0,1,1,[3]]]");
}

// Fifteen characters and the terminator take 16 bytes; a sixteenth character would leave no room
// for the terminator.
TEST(MatchResults, NamesThatWouldStayUnterminatedAreRefused) {
    clMatchResults results(2);
    EXPECT_TRUE(results.SetPlayer("fifteen-chars-x", 0, 1));
    EXPECT_FALSE(results.SetPlayer("sixteen-chars-xy", 0, 1));
    EXPECT_FALSE(results.SetPlayer(nullptr, 0, 1));
    EXPECT_EQ(results.PlayerCount(), 1u);
}

TEST(MatchResults, CoreKeepsOnePendingSet) {
    CClientCore core;
    EXPECT_FALSE(core.MatchResultsSetPlayer("a", 0, 0));
    EXPECT_FALSE(core.MatchResultsDelete());
    EXPECT_FALSE(core.MatchResultsSend(1, 2));
    ASSERT_TRUE(core.MatchResultsCreate(5));
    EXPECT_FALSE(core.MatchResultsCreate(6));
    EXPECT_EQ(core.MatchResults()->MatchId(), 5u);
    EXPECT_TRUE(core.MatchResultsSetPlayer("a", 0, 0));
    EXPECT_FALSE(core.MatchResultsSend(1, 2)) << "no lobby server list before LobbyConnect";
    // A failed send keeps the set, so the caller can send again or has to delete it before
    // creating another.
    EXPECT_NE(core.MatchResults(), nullptr) << "still pending";
    EXPECT_TRUE(core.MatchResultsDelete());
    EXPECT_EQ(core.MatchResults(), nullptr);
}

}  // namespace
