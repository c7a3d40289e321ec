// The seeds of the online message fuzzer (tests/fuzz/OnlineMessageFuzz.cpp)
// are made here by the library's own writers; the committed files must match.
// QN_WRITE_FUZZ_SEEDS=1 writes them anew.
#include "online/DataList.h"
#include "online/GSMessage.h"
#include "online/GameMessage.h"

#include "CopyBodyCipher.h"
#include "FuzzSeedFiles.h"
#include "OnlineBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using OnlineTest::Bytes;
using OnlineTest::TakeBlock;
using OnlineTest::Written;

// A refused Encode gives empty bytes, which CheckCorpus then rejects under the seed's name.
Bytes Encoded(clMessage& message) {
    uint32_t size = 0;
    uint8_t* block = message.Encode(size);
    return block ? TakeBlock(block, size) : Bytes{};
}

clDataList MixedList() {
    clDataList list;
    list.AddString("player");
    // AddLong stores the number as decimal text, so this goes out as an 's' element holding "-42".
    list.AddLong(-42);
    const uint8_t bytes[] = {1, 0, 0, 0, 0xFF};
    list.AddBinary(bytes, 1);
    list.AddBinary(bytes, 5);
    clDataList inner;
    inner.AddString("room");
    // An 'L' element is obtained by parsing its bytes, because AddLong would make a text. Most
    // significant byte first, this one is 256.
    const uint8_t integer[] = {'L', 0, 0, 1, 0};
    clDataList parsed;
    parsed.FromBuffer(integer, sizeof(integer));
    inner.AddList(parsed);
    list.AddList(inner);
    return list;
}

// Collects plain lists first, then malformed byte strings, then whole messages. CopyBodyCipher
// passes bodies through unchanged, so the encoded messages are the same on each run and can be
// compared with files.
OnlineTest::Seeds Seeds() {
    OnlineTest::Seeds seeds;
    clDataList textAndNested;
    textAndNested.AddString("ab");
    clDataList c;
    c.AddString("c");
    textAndNested.AddList(c);
    seeds.emplace_back("list_text_nested", Written(textAndNested));
    clDataList binary;
    binary.AddBinary("\x01\x02\x03", 3);
    seeds.emplace_back("list_binary", Written(binary));
    clDataList mixed = MixedList();
    seeds.emplace_back("list_mixed", Written(mixed));
    // The malformed vectors the parser must refuse or take in part.
    seeds.emplace_back("list_text_unterminated", Bytes{0x73, 0x61});
    // The parser accepts this one, since the end of the bytes closes the open list. The
    // unterminated text and the short binary are refused after a partial read.
    seeds.emplace_back("list_nested_unclosed", Bytes{0x5B, 0x73, 0x61, 0x00});
    seeds.emplace_back("list_binary_short", Bytes{0x62, 0x00, 0x00, 0x00, 0x05, 0x01, 0x02});

    CopyBodyCipher session;
    clGSMessage empty(&session, 59, 0, 4, 1, nullptr);
    seeds.emplace_back("service_empty", Encoded(empty));
    clGSMessage withBody(&session, 18, 0, 4, 1, &mixed);
    seeds.emplace_back("service_mixed", Encoded(withBody));
    clDataList result;
    // 0x66 is 102, the id of the request being answered, given here as a one-byte binary; the
    // answer's list follows it.
    result.AddBinary("\x66", 1);
    result.AddList(c);
    clGSMessage success(&session, 38, 0x20, 1, 4, &result);
    seeds.emplace_back("service_result", Encoded(success));
    // Builds three levels: the text "wrapper", then a list with 38, and in that a list with 21 and
    // the mixed list. This gives the message a lobby result nested inside a wrapper.
    clDataList lobby;
    lobby.AddString("wrapper");
    clDataList wrapped;
    wrapped.AddLong(38);
    clDataList answer;
    answer.AddLong(21);
    answer.AddList(mixed);
    wrapped.AddList(answer);
    lobby.AddList(wrapped);
    clGSMessage lobbyMessage(&session, 209, 0, 4, 2, &lobby);
    seeds.emplace_back("service_lobby", Encoded(lobbyMessage));
    clGSEncryptMessage encrypted(&session, 45, 0, 4, 1, &mixed);
    seeds.emplace_back("encrypted_mixed", Encoded(encrypted));
    const uint8_t payload[] = {243, 0, 0, 0, 1, 'h', 'i'};
    // Game messages encode without a session, as their payload does not go through a body cipher.
    // The payload's first byte, 243, is the event number.
    clGameMessage game(nullptr, 0x1234, 1, 0, payload, sizeof(payload));
    seeds.emplace_back("game_newplayer", Encoded(game));
    return seeds;
}

TEST(OnlineFuzzSeeds, CommittedSeedsAreWhatTheWritersMake) {
    OnlineTest::CheckCorpus("OnlineMessage", Seeds());
}

}  // namespace
