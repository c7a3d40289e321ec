// The seeds of the ladder answer and trace rendering fuzzers
// (tests/fuzz/LadderResultsFuzz.cpp, tests/fuzz/TraceMessageFuzz.cpp) are
// made here by the library's own writers; the committed files must match.
// QN_WRITE_FUZZ_SEEDS=1 writes them anew.
#include "online/DataList.h"
#include "tools/onlinesim/OnlineSim.h"

#include "FuzzSeedFiles.h"
#include "OnlineBytes.h"

#include <gtest/gtest.h>

namespace {

using OnlineTest::Bytes;
using OnlineTest::Written;

// The seed's layout is one mode byte, one message id byte and then the body without a length, so
// the body runs to the end of the input.
Bytes Traced(uint8_t mode, uint8_t id, const Bytes& body) {
    Bytes bytes{mode, id};
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

clDataList Texts(std::initializer_list<const char*> texts) {
    clDataList list;
    for (const char* text : texts)
        list.AddString(text);
    return list;
}

TEST(LadderSeeds, CommittedSeedsAreWhatTheWritersMake) {
    // The first answer is made before the row is added, so the two seeds differ only by a last row
    // with a single cell.
    OnlineSim::RouterScenario::LadderTable table;
    clDataList answer;
    OnlineSim::LadderAnswer(table, answer);
    table.rows.push_back({"short"});
    clDataList uneven;
    OnlineSim::LadderAnswer(table, uneven);
    OnlineTest::CheckCorpus("LadderResults", {{"table", Written(answer)}, {"uneven_row", Written(uneven)}});

    const uint8_t request = 102;
    // The request id goes in as a one-byte binary value, not as a number, and is followed by the
    // list of the reply.
    clDataList result;
    result.AddBinary(&request, 1);
    result.AddList(Texts({"a"}));
    clDataList lobby;
    // Built from the inside out, this becomes [38,[21,[room]]].
    lobby.AddLong(38);
    clDataList lobbyResult;
    lobbyResult.AddLong(21);
    lobbyResult.AddList(Texts({"room"}));
    lobby.AddList(lobbyResult);
    clDataList wrapped;
    // The same lobby list once more, now as the second element behind the text "lobby".
    wrapped.AddString("lobby");
    wrapped.AddList(lobby);
    // Four bodies are written value lists; "game" is four plain bytes under mode 1.
    OnlineTest::CheckCorpus("TraceMessage", {
                                                {"result", Traced(0, 38, Written(result))},
                                                {"lobby_result", Traced(6, 209, Written(lobby))},
                                                {"wrapped", Traced(0, 209, Written(wrapped))},
                                                {"login", Traced(0, 102, Written(Texts({"player", "pw"})))},
                                                {"game", Traced(1, 4, {240, 1, 2, 3})},
                                            });
}

}  // namespace
