// The seeds of the chat fuzzers (tests/fuzz/ChatFrameFuzz.cpp and
// ChatPackedTextFuzz.cpp), made with the test server's chat codec; the
// committed files must match. QN_WRITE_FUZZ_SEEDS=1 writes them anew.
#include "tools/onlinesim/SimChat.h"

#include "FuzzSeedFiles.h"
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using OnlineTest::Bytes;

// The text follows the leading byte as it is, with no chat frame around it; Stream is the framed
// counterpart.
Bytes Seed(uint8_t first, const std::string& rest) {
    Bytes bytes{first};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// Every text becomes a frame of its own behind the single leading byte, so two texts give one byte
// and then two frames back to back.
Bytes Stream(uint8_t pieces, std::initializer_list<std::string> frames) {
    Bytes bytes{pieces};
    for (const std::string& text : frames) {
        const OnlineSim::ChatBytes frame = OnlineSim::ChatFrame(text);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

// The literal is split after \x01 because a hex escape takes in all hex digits that follow, and
// the A and C of ACTION are hex digits.
const char* const Session =
    ":chat.sim 001 bob :Welcome\r\n"
    "AUTH 12345\r\n"
    "PING :777\r\n"
    ":ann!a@h PRIVMSG bob :ann%16777215%9%0%0%Arial%hi\r\n"
    ":ann!a@h PRIVMSG #LobbyGrp7.5 :\x01" "ACTION ann%1%2%3%4%F%waves\x01\r\n"
    ":chat.sim 353 bob #LobbyGrp7.5 :@ann +bob carl\r\n"
    ":chat.sim 366 bob #LobbyGrp7.5 :End\r\n"
    ":ann!a@h JOIN :#LobbyGrp7.5\r\n"
    ":ann!a@h PART #LobbyGrp7.5 :bye\r\n"
    ":ann!a@h QUIT :gone\r\n"
    ":chat.sim 301 bob ann :away\r\n"
    ":chat.sim 250 bob :stats\r\n"
    "ERROR :closing\r\n";

TEST(ChatFuzzSeeds, TheCommittedSeedsAreTheCodecsOwn) {
    OnlineTest::IsolatedRegistry registry;  // the default chat key
    // Session goes in both framed and plain. The second frame of "stream-pieces" ends without a
    // line break, so its last line stays incomplete.
    OnlineTest::CheckCorpus("ChatFrame", {
                                             {"stream", Stream(0xFE, {Session})},
                                             {"stream-pieces", Stream(0x08, {"PING :1\r\n", "A\r\nB"})},
                                             {"plain", Seed(0x01, Session)},
                                             {"plain-pieces", Seed(0x0B, Session)},
                                         });
    // Packed text is name, four numbers, font and text, parted by six '%'. "group" has signed
    // numbers and more '%' inside its text; "short" has five '%' and so no text field.
    OnlineTest::CheckCorpus("ChatPackedText", {
                                                  {"private", Seed(0, "ann%16777215%9%0%0%Arial%hi")},
                                                  {"group", Seed(1, "ann%1%-2%+3%4%Verdana%50%% off")},
                                                  {"action", Seed(0, "\x01" "ACTION ann%1%2%3%4%F%waves\x01")},
                                                  {"short", Seed(3, "ann%1%2%3%4%F")},
                                              });
}

}  // namespace
