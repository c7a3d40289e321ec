/*
 * Exercises the checksum store and the sync check built on it. The store keeps a checksum for each
 * net tick and user, plus one latest entry per user, and Compare sets those latest entries against
 * the expected number of users and words the difference. CSyncCheck feeds the store from checksum
 * events and calls back when the state of the game changes. Its tests call OnGameStarted first,
 * then deliver the checksums of a net tick before AfterNetTick judges it.
 */
#include "net/NetworkEvents.h"
#include "net/SyncCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ENetworkX;

const CGUID UserA(1, 1, 1, 1);
const CGUID UserB(2, 2, 2, 2);
const CGUID UserC(3, 3, 3, 3);

// The two known keys give printf-style lines, so a test can check the four numbers filled in. Any
// other key comes back in angle brackets, which shows which message was chosen.
std::string Lookup(const char* key) {
    const std::string k = key;
    if (k == "NetworkBasics/ErrorChecksumTimeDiffers")
        return "tick %u:%i %u:%i";
    if (k == "NetworkBasics/ErrorChecksumSumDiffers")
        return "sum %u:%i %u:%i";
    return "<" + k + ">";
}

bool Compare(const CChecksumStore& store, int32_t expected, std::string& text) {
    return store.Compare(expected, Lookup, text);
}

TEST(ChecksumStore, TwoEqualUsersAreInSyncWithAnEmptyText) {
    CChecksumStore store;
    ASSERT_TRUE(store.Add(7, UserA, 1, 55));
    ASSERT_TRUE(store.Add(7, UserB, 2, 55));
    // Starts with old text to prove that Compare empties it on agreement.
    std::string text = "old";
    EXPECT_TRUE(Compare(store, 2, text));
    EXPECT_EQ(text, "");
}

// UserC differs from UserA in both tick and checksum, so both lines appear, joined by " - ". Each
// pair reads address:value, as in 1:7 against 3:6. UserB agrees and is not mentioned.
TEST(ChecksumStore, AUserBehindWithAnotherChecksumGivesItsTwoLinesJoined) {
    CChecksumStore store;
    store.Add(7, UserA, 1, 55);
    store.Add(7, UserB, 2, 55);
    store.Add(6, UserC, 3, 99);
    std::string text;
    EXPECT_FALSE(Compare(store, 3, text));
    EXPECT_EQ(text, "tick 1:7 3:6 - sum 1:55 3:99");
}

// For two expected users, the messages differ for no entry, one entry and three entries. An
// expected count of 0 is in sync whatever the store holds.
TEST(ChecksumStore, CountsOfLatestEntriesAgainstTheExpectedUsers) {
    CChecksumStore store;
    std::string text;
    EXPECT_TRUE(Compare(store, 0, text)) << "expected 0 is in sync";
    EXPECT_FALSE(Compare(store, 2, text));
    EXPECT_EQ(text, "<NetworkBasics/ErrorChecksumNoInList>");
    store.Add(1, UserA, 1, 5);
    EXPECT_FALSE(Compare(store, 2, text));
    EXPECT_EQ(text, "<NetworkBasics/ErrorChecksumNotAllReceived>");
    store.Add(1, UserB, 2, 5);
    store.Add(1, UserC, 3, 5);
    EXPECT_FALSE(Compare(store, 2, text));
    EXPECT_EQ(text, "<NetworkBasics/ErrorChecksumTooMuchReceived>");
    EXPECT_TRUE(Compare(store, 0, text));
}

// Net tick and user form the key, so a second checksum for tick 4 is refused even with another
// address. A missing pair reads as 0, as the lookup for tick 3 shows.
TEST(ChecksumStore, ADuplicateChecksumIsRefusedAndTheLatestFollowsTheHighestTick) {
    CChecksumStore store;
    ASSERT_TRUE(store.Add(4, UserA, 1, 10));
    EXPECT_FALSE(store.Add(4, UserA, 9, 11));
    EXPECT_EQ(store.GetChecksum(4, UserA), 10);
    ASSERT_TRUE(store.Add(6, UserA, 9, 12));
    ASSERT_TRUE(store.Add(5, UserA, 9, 13)) << "an older tick is kept but does not become the latest";
    ASSERT_EQ(store.GetLatestEntries().size(), 1u);
    EXPECT_EQ(store.GetLatestEntries()[0].netTick, 6);
    EXPECT_EQ(store.GetLatestEntries()[0].checksum, 12);
    EXPECT_EQ(store.GetLatestEntries()[0].address, 1u) << "the address stays the first one";
    EXPECT_EQ(store.GetChecksum(3, UserA), 0);
}

// Pruning drops UserA's tick 1 from the full list but not from the latest entries. Removing UserB
// then takes its entry out of both lists.
TEST(ChecksumStore, PruneKeepsTheLatestAndRemoveUserDropsBoth) {
    CChecksumStore store;
    store.Add(1, UserA, 1, 10);
    store.Add(2, UserB, 2, 10);
    store.PruneBelow(2);
    EXPECT_EQ(store.GetAllEntries().size(), 1u);
    EXPECT_EQ(store.GetLatestEntries().size(), 2u);
    store.RemoveUser(UserB);
    EXPECT_TRUE(store.GetAllEntries().empty());
    EXPECT_EQ(store.GetLatestEntries().size(), 1u);
    store.Clear();
    EXPECT_TRUE(store.GetLatestEntries().empty());
}

// The cut falls inside the 400 letters, so none of the numbers are reached.
TEST(ChecksumStore, ALongTextTableLineIsCutTo199Characters) {
    CChecksumStore store;
    store.Add(1, UserA, 1, 10);
    store.Add(1, UserB, 2, 11);
    std::string text;
    const auto longLookup = [](const char*) { return std::string(400, 'z') + " %u %i %u %i"; };
    EXPECT_FALSE(store.Compare(2, longLookup, text));
    EXPECT_EQ(text, std::string(199, 'z'));
}

// Formatting numbers with %s would read one as a pointer, and %n would write to memory. The line
// is therefore kept as it is and the four numbers follow it.
TEST(ChecksumStore, ALineWhosePlaceholdersDoNotMatchIsWrittenPlainly) {
    CChecksumStore store;
    store.Add(1, UserA, 1, 10);
    store.Add(1, UserB, 2, 11);
    std::string text;
    EXPECT_FALSE(store.Compare(2, [](const char*) { return std::string("bad %s %n"); }, text));
    EXPECT_EQ(text, "bad %s %n 1 10 2 11");
}

// A game of two users reported net tick by net tick.
class SyncReports : public testing::Test {
protected:
    CSyncCheck sync;
    // One element per callback, in order: the text and 1 for in sync or 0 for not.
    std::vector<std::pair<std::string, int32_t>> calls;
    int32_t start = 10;

    // Both checksums go in before the comparison, which expects two users; with one still absent
    // it would see an incomplete set.
    void NetTick(int32_t netTick, int32_t checksumA, int32_t checksumB) {
        Checksum(netTick, UserA, 1, checksumA);
        Checksum(netTick, UserB, 2, checksumB);
        sync.AfterNetTick(netTick, start, 2, Lookup,
                          [this](const std::string& text, int32_t inSync) { calls.emplace_back(text, inSync); });
    }
    void Checksum(int32_t netTick, const CGUID& user, uint32_t address, int32_t checksum) {
        CEventUserChecksum event(0x4000B, address, 1);
        event.SetNetTick(netTick);
        event.SetUserGUID(user);
        event.SetGameChecksum(checksum);
        sync.HandleChecksum(event);
    }
};

// Net tick 11 has to agree first, otherwise the later differences would belong to a game that
// never got in step. Tick 12 is reported and 13 is not, as nothing changed. Ticks 16 and 17 add
// the second and third calls.
TEST_F(SyncReports, DesyncIsReportedOnceAndTheReturnOnceAfterTheStart) {
    sync.OnGameStarted();
    NetTick(11, 5, 5);
    EXPECT_TRUE(sync.IsInSync());
    EXPECT_TRUE(calls.empty()) << "agreement in the first net ticks is silent";
    NetTick(12, 6, 7);
    NetTick(13, 6, 8);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(std::string("sum 1:6 2:7"), 0));
    NetTick(14, 9, 9);
    NetTick(15, 9, 9);
    ASSERT_EQ(calls.size(), 1u) << "net tick 14 is only 4 after the start";
    NetTick(16, 1, 2);
    NetTick(17, 3, 3);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2], std::make_pair(std::string(), 1));
    EXPECT_TRUE(sync.IsInSync());
}

// With the start at 10 the fifth net tick is 15; the loop runs on to 17 to show that the message
// is not repeated.
TEST_F(SyncReports, AGameNotInStepAtItsFifthNetTickIsReportedThenOnly) {
    sync.OnGameStarted();
    for (int32_t netTick = 11; netTick <= 17; ++netTick)
        NetTick(netTick, 1, 2);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(std::string("<NetworkBasics/MessageGameDidNotStartSync>"), 0));
}

// Remembering the user also removes the entry from tick 11, so only UserA's latest one remains.
TEST_F(SyncReports, AChecksumOfAUserWhoLeftIsIgnoredEvenWhenItArrivesLater) {
    sync.OnGameStarted();
    NetTick(11, 4, 4);
    sync.RememberLeftUser(2, UserB);
    sync.RememberLeftUser(2, UserB);
    Checksum(12, UserB, 2, 99);
    EXPECT_EQ(sync.GetStore().GetChecksum(12, UserB), 0);
    EXPECT_EQ(sync.GetStore().GetLatestEntries().size(), 1u);
    EXPECT_TRUE(sync.HasUserLeft(UserB));
    EXPECT_FALSE(sync.HasUserLeft(UserA));
}

// After net tick 20 the oldest entry allowed is 20 - 5 = 15.
TEST_F(SyncReports, EntriesOlderThanFiveNetTicksArePruned) {
    sync.OnGameStarted();
    for (int32_t netTick = 11; netTick <= 20; ++netTick)
        NetTick(netTick, 1, 1);
    for (const auto& entry : sync.GetStore().GetAllEntries())
        EXPECT_GE(entry.netTick, 15);
}

}  // namespace
