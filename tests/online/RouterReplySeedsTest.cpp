// The seeds of the router reply fuzzer (tests/fuzz/RouterReplyFuzz.cpp) are
// made here by the library's own writers; the committed files must match.
// QN_WRITE_FUZZ_SEEDS=1 writes them anew.
#include "online/ClientCore.h"
#include "online/CurMessage.h"
#include "online/DataSerialize.h"

#include "FuzzSeedFiles.h"
#include "OnlineBytes.h"
#include "ReplyItems.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using OnlineTest::Bytes;
using OnlineTest::Items;

// One record of the fuzzer's input: id, 16-bit length, value list bytes.
Bytes Record(uint8_t id, const std::vector<std::string>& items) {
    // The header is three bytes: the id, then the list's byte length with the low byte first, so a
    // list of 300 bytes gives 44 and 1. The casts keep 16 bits, so a list must stay below 65536
    // bytes.
    const Bytes list = OnlineTest::Written(Items(items));
    Bytes record{id, static_cast<uint8_t>(list.size()), static_cast<uint8_t>(list.size() >> 8)};
    record.insert(record.end(), list.begin(), list.end());
    return record;
}

// Records follow one another with no separator, so a reader finds the next one only through the
// length in the header before it.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// In the login and account seeds a record with id 39 carries a number that reaches the callback,
// as 501 does in "Login 39 501"; those with id 38 carry none and report 0.
OnlineTest::Seeds Seeds() {
    return {
        {"login", Join({Record(38, {"b:102", "L"}), Record(39, {"b:102", "L", "d:501"})})},
        {"wait_module", Join({Record(38, {"b:93", "L", "t:127.0.0.1", "d:6001"}), Record(38, {"b:77", "L"})})},
        {"player_info", Record(38, {"b:19", "L", "t:a", "t:b", "t:c", "t:d", "t:e", "t:f", "t:g"})},
        {"motd_and_page", Join({Record(38, {"b:222", "L", "t:hi", "t:there"}), Record(181, {"d:7", "t:page"})})},
        {"account", Join({Record(38, {"b:1", "L"}), Record(39, {"b:98", "L", "d:3"}), Record(38, {"b:98", "L"})})},
        {"others", Join({Record(38, {"b:75", "L"}), Record(209, {"t:38", "L", "t:24"}), Record(204, {"t:1"}),
                         Record(50, {})})},
    };
}

TEST(RouterReplySeeds, CommittedSeedsAreWhatTheWritersMake) {
    OnlineTest::CheckCorpus("RouterReply", Seeds());
}

// The seeds run through routing and the handlers as the fuzzer runs them.
TEST(RouterReplySeeds, SeedsDrainTheLogInQueue) {
    CClientCore core;
    OnlineTest::RecordingLogin calls;
    core.SetLoginCallbacks(&calls);
    for (const auto& [seed, bytes] : Seeds()) {
        // At least three bytes must be left for a header. A wrong length would shift the start of
        // every record after it.
        for (size_t at = 0; at + 3 <= bytes.size();) {
            const size_t length = bytes[at + 1] | (size_t{bytes[at + 2]} << 8);
            clDataList list;
            ASSERT_TRUE(clDataSerialize().Parse(bytes.data() + at + 3, length, list));
            core.RouteRouterMessage(new CCurMessage(bytes[at], &list, 0));
            at += 3 + length;
        }
        // Dispatch comes after the whole seed is routed, so one call has to empty what all its
        // records queued.
        core.DispatchLoginQueue(1 << 30);
        EXPECT_EQ(core.LoginQueue()->Count(), 0u) << seed;
    }
    // One recorder serves all seeds, so the lines stand in seed order. The first text of
    // player_info, "a", is delivered sixth, and the seed "others" adds no line.
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"Login 38 0", "Login 39 501", "JoinWaitModule 38 127.0.0.1 6001 0",
                                                     "LoginWaitModule 38 0", "PlayerInfo 38 b c d e f a g 0",
                                                     "MessageOfTheDay 38 2:5 0", "SystemPage 7 page",
                                                     "NewUserRequest 38 0", "ModifyUser 39 3", "ModifyUser 38 0"}));
}

}  // namespace
