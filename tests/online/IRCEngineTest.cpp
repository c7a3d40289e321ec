/*
 * Exercises the IRC client engine at three depths. The wire tests connect a recording engine to a
 * raw loopback peer and compare the frames and text that travel. The line tests push bytes or
 * finished lines straight into the engine and look at what its handlers and raw hook wrote down.
 * The build tests use the static line builder and the code table without an engine. Received data
 * goes from frame to line to prefix, command and parameters, and ends at a numbered handler entry.
 */
#include "online/IRCCodes.h"
#include "online/IRCEngine.h"
#include "platform/os/winsock/Socket.h"
#include "tools/onlinesim/SimChat.h"

#include "ChatTestPeer.h"
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using OnlineSim::ChatBytes;
using OnlineTest::Eventually;
using OnlineTest::FakeClock;

struct Call {
    uint32_t entry;
    std::string prefix;
    std::vector<std::string> params;
};

// The array carries no count; it ends with a null pointer, so a line without parameters gives an
// empty vector.
std::vector<std::string> Texts(const char* const* params) {
    std::vector<std::string> texts;
    for (; *params; ++params)
        texts.emplace_back(*params);
    return texts;
}

// An engine whose handlers write down what reaches them.
class CRecordingEngine : public clIRCEngine {
public:
    using clIRCEngine::clIRCEngine;

    // A handler is not told which entry it was called for. One Record is instantiated per entry,
    // and the template argument supplies the number.
    template <uint32_t Entry>
    void Handle() {
        SetHandler(Entry, static_cast<Handler>(&CRecordingEngine::Record<Entry>));
    }
    void HookRawLines() { SetRawHook(static_cast<RawHook>(&CRecordingEngine::Raw)); }
    // Pushes the bytes as received and reads the frames.
    bool Feed(const ChatBytes& bytes) {
        ReceiveFifo().Push(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return ReadFrames();
    }
    // Taken by value because ParseLine receives a writable pointer: it works on this copy, so a
    // literal can be passed in.
    void Line(std::string line) { ParseLine(line.data()); }

    std::vector<Call> calls;
    std::vector<std::string> raw;

private:
    template <uint32_t Entry>
    void Record(const char* prefix, const char* const* params) {
        calls.push_back({Entry, prefix, Texts(params)});
    }
    // Joins the parts with bars, so an empty prefix shows as a leading bar: "|X|a" is command X
    // with parameter a.
    void Raw(const char* prefix, const char* command, const char* const* params) {
        std::string line = std::string(prefix) + "|" + command;
        for (const std::string& text : Texts(params))
            line += "|" + text;
        raw.push_back(line);
    }
};

// An engine connected to a raw peer on 127.0.0.1 that reads and writes chat frames.
class IRCEngineWire : public testing::Test {
protected:
    void SetUp() override {
        // The peer must listen before the engine connects. Accept can follow later because the
        // system completes the connection for a listening socket by itself.
        ASSERT_TRUE(m_peer.Listen());
        ASSERT_TRUE(m_engine.Connect("127.0.0.1", m_peer.Port()));
        ASSERT_TRUE(m_peer.Accept());
    }

    // Members are built in this order and destroyed in reverse: the registry is isolated before
    // the engine exists, and the clock outlives the engine that was given its address.
    OnlineTest::IsolatedRegistry m_registry;
    FakeClock m_clock;
    OnlineTest::ChatTestPeer m_peer;
    CRecordingEngine m_engine{&m_clock};
};

TEST_F(IRCEngineWire, ALineOfTwentyCharactersTravelsAsTwentyEightBytes) {
    clIRCEngine::Args args;
    ASSERT_TRUE(clIRCEngine::MakeArgs(args, {"#LobbyGrp3.7"}));
    ASSERT_TRUE(m_engine.Send(IRCCode::Join, args));
    const ChatBytes frame = m_peer.Bytes(28);
    ASSERT_EQ(frame.size(), 28u);
    // The first two bytes give the length of the rest, high byte first: 0x001A is 26. That is 24
    // bytes of enciphered text, padded from 20, and the true text length, low byte first: 0x0014
    // is 20. Together 2 + 24 + 2 = 28.
    EXPECT_EQ(frame[0], 0x00);
    EXPECT_EQ(frame[1], 0x1A);
    EXPECT_EQ(frame[26], 0x14);
    EXPECT_EQ(frame[27], 0x00);
    std::string text;
    size_t used = 0;
    ASSERT_EQ(OnlineSim::ReadChatFrame(frame, text, used), 1);
    EXPECT_EQ(text, "JOIN :#LobbyGrp3.7\r\n");
}

TEST_F(IRCEngineWire, APingIsAnsweredWithPongAndReachesNoHandler) {
    // 600 is the fallback entry for commands, so a PING passed on to the handlers would show up in
    // calls.
    m_engine.Handle<600>();
    m_engine.Handle<671>();
    m_peer.Send("PING :12345\r\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(Eventually(
        [&] {
            m_engine.Poll();
            const auto got = m_peer.Lines(0);
            lines.insert(lines.end(), got.begin(), got.end());
        },
        [&] { return !lines.empty(); }));
    EXPECT_EQ(lines[0], "PONG :12345\r\n");
    EXPECT_TRUE(m_engine.calls.empty());
}

TEST_F(IRCEngineWire, RegisterSendsNickAndUserAndKeepsThemAtNineCharacters) {
    EXPECT_TRUE(m_engine.Register("secret", "bobthebuilder", "bob", "Bob"));
    const std::vector<std::string> lines = m_peer.Lines(3);
    EXPECT_EQ(lines, (std::vector<std::string>{"PASS :secret\r\n", "NICK :bobthebuilder\r\n",
                                               "USER bob +i 0 :Bob\r\n"}));
    // The nick went out with all 13 characters; it is the engine's own copy that is cut to nine.
    EXPECT_STREQ(m_engine.GetNick(), "bobthebui");
    EXPECT_STREQ(m_engine.GetUser(), "bob");
}

// Without a password no PASS line goes out, and an empty nick ends Register before NICK and USER.
// The QUIT is a marker: a stray line would stand before it in the peer's list.
TEST_F(IRCEngineWire, RegisterWithAnEmptyNickSendsOnlyThePassword) {
    EXPECT_FALSE(m_engine.Register(nullptr, "", "bob", "Bob"));
    EXPECT_FALSE(m_engine.Register("pw", "", "bob", "Bob"));
    clIRCEngine::Args args;
    ASSERT_TRUE(clIRCEngine::MakeArgs(args, {"end"}));
    ASSERT_TRUE(m_engine.Send(IRCCode::Quit, args));
    EXPECT_EQ(m_peer.Lines(2), (std::vector<std::string>{"PASS :pw\r\n", "QUIT :end\r\n"}));
    EXPECT_STREQ(m_engine.GetNick(), "");
}

// CR, LF and the pair are refused both as first and as last argument, since a break let through
// would start a second command at the server. The final message shows that the refusals wrote
// nothing and left the connection usable.
TEST_F(IRCEngineWire, ATextWithALineBreakSendsNothing) {
    clIRCEngine::Args args;
    for (const char* text : {"hi\r\nQUIT :bye", "hi\nQUIT", "hi\rQUIT"}) {
        ASSERT_TRUE(clIRCEngine::MakeArgs(args, {"#LobbyGrp3.7", text}));
        EXPECT_FALSE(m_engine.Send(IRCCode::Privmsg, args)) << text;
        ASSERT_TRUE(clIRCEngine::MakeArgs(args, {text, "x"}));
        EXPECT_FALSE(m_engine.Send(IRCCode::Privmsg, args)) << text;
    }
    ASSERT_TRUE(clIRCEngine::MakeArgs(args, {"#LobbyGrp3.7", "fine"}));
    ASSERT_TRUE(m_engine.Send(IRCCode::Privmsg, args));
    EXPECT_EQ(m_peer.Lines(1), std::vector<std::string>{"PRIVMSG #LobbyGrp3.7 :fine\r\n"});
}

TEST_F(IRCEngineWire, ThePeerClosingMakesPollFalse) {
    m_peer.Close();
    EXPECT_TRUE(Eventually([] { Win32::Sleep(1); }, [&] { return !m_engine.Poll(); }));
    EXPECT_TRUE(m_engine.Disconnect());
    EXPECT_FALSE(m_engine.Poll());
    clIRCEngine::Args args;
    ASSERT_TRUE(clIRCEngine::MakeArgs(args, {"x"}));
    EXPECT_FALSE(m_engine.Send(IRCCode::Quit, args));
}

TEST_F(IRCEngineWire, TheSameServerIsNotTriedAgainWithinTwentySeconds) {
    const uint16_t port = m_peer.Port();
    EXPECT_TRUE(m_engine.Connect("127.0.0.1", port)) << "connected: true at once";
    EXPECT_EQ(m_engine.GetPort(), port);
    EXPECT_STREQ(m_engine.GetHost(), "127.0.0.1");
    EXPECT_TRUE(m_engine.Disconnect());
    m_peer.Close();
    // Ten fake seconds after the connection from SetUp the call fails without an attempt. At
    // exactly twenty it goes through, so the limit itself counts as elapsed.
    m_clock.Advance(10);
    EXPECT_FALSE(m_engine.Connect("127.0.0.1", port));
    Win32::Sleep(20);
    m_peer.DropWaiting();
    EXPECT_FALSE(m_peer.Accept()) << "no attempt within 20 seconds";
    m_clock.Advance(10);
    EXPECT_TRUE(m_engine.Connect("127.0.0.1", port));
    EXPECT_TRUE(m_peer.Accept()) << "after 20 seconds it tries";
    // The clock has moved by 10 + 10 since SetUp, so this is the time of the second connection,
    // not of the first.
    EXPECT_EQ(m_engine.GetLastConnectTime(), 1000020u);
}

// Lines and frames without a socket.
class IRCEngineLines : public testing::Test {
protected:
    OnlineTest::IsolatedRegistry m_registry;
    FakeClock m_clock;
    CRecordingEngine m_engine{&m_clock};
};

TEST_F(IRCEngineLines, APrivateMessageReachesEntry654WithTheSendersNick) {
    m_engine.Handle<654>();
    m_engine.Handle<600>();
    m_engine.Line(":ann!ann@10.0.0.1 PRIVMSG bob :hi");
    ASSERT_EQ(m_engine.calls.size(), 1u);
    EXPECT_EQ(m_engine.calls[0].entry, 654u);
    EXPECT_EQ(m_engine.calls[0].prefix, "ann");
    EXPECT_EQ(m_engine.calls[0].params, (std::vector<std::string>{"bob", "hi"}));
}

// The addressee is removed from the parameters. 001 finds entry 1; 250 has no handler and falls
// back to entry 0. 433 is not below 400 and gets no fallback, 600 finds no taker, and a literal 0
// is dropped although entry 0 has a handler. That leaves two calls.
TEST_F(IRCEngineLines, NumericRepliesLoseTheAddresseeAndFallBackBelow400) {
    m_engine.Handle<1>();
    m_engine.Handle<0>();
    m_engine.Line(":chat.sim 001 bob :Welcome");
    m_engine.Line(":chat.sim 433 * bob :Nickname is in use");
    m_engine.Line(":chat.sim 250 bob :counts");
    m_engine.Line(":chat.sim 600 bob :outside");
    m_engine.Line(":chat.sim 0 bob :zero");
    ASSERT_EQ(m_engine.calls.size(), 2u);
    EXPECT_EQ(m_engine.calls[0].entry, 1u);
    EXPECT_EQ(m_engine.calls[0].prefix, "");
    EXPECT_EQ(m_engine.calls[0].params, std::vector<std::string>{"Welcome"});
    EXPECT_EQ(m_engine.calls[1].entry, 0u);
    EXPECT_EQ(m_engine.calls[1].params, std::vector<std::string>{"counts"});
}

// Entry 400 stands in for numbers below it, not above: 433 stays dropped.
TEST_F(IRCEngineLines, Entry400TakesSmallNumbersWhenEntry0IsEmpty) {
    m_engine.Handle<400>();
    m_engine.Line(":s 250 bob :counts");
    m_engine.Line(":s 433 bob :dropped");
    ASSERT_EQ(m_engine.calls.size(), 1u);
    EXPECT_EQ(m_engine.calls[0].entry, 400u);
}

TEST_F(IRCEngineLines, CommandsGoToTheirEntryOrTheFallback) {
    m_engine.Handle<600>();
    m_engine.Handle<612>();
    m_engine.Line(":ann!a@h JOIN :#LobbyGrp3.7");
    m_engine.Line(":ann!a@h CPRIVMSG x :not recognised");
    m_engine.Line(":ann!a@h join :lower case is not recognised");
    m_engine.Line("ERROR :closing");
    ASSERT_EQ(m_engine.calls.size(), 4u);
    EXPECT_EQ(m_engine.calls[0].entry, 612u);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(m_engine.calls[i].entry, 600u) << i;
}

TEST_F(IRCEngineLines, ParsingTable) {
    m_engine.Handle<600>();
    m_engine.HookRawLines();
    struct Row {
        const char* line;
        const char* raw;  // null: dropped before dispatch
    };
    // Runs of blanks separate, but a parameter after a colon keeps its blanks to the end. :srv has
    // no exclamation mark and so gives an empty prefix. A prefix without a command is dropped. A
    // lone colon gives an empty parameter, and of 17 parameters the first 15 are kept.
    const Row rows[] = {
        {"   :srv   X   a    b  :c d  ", "|X|a|b|c d  "},
        {":nick!u@h X", "nick|X"},
        {":nickonly", nullptr},
        {":p   ", nullptr},
        {"", nullptr},
        {"    ", nullptr},
        {"X a :", "|X|a|"},
        {"X 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", "|X|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15"},
    };
    for (const Row& row : rows) {
        m_engine.raw.clear();
        m_engine.Line(row.line);
        if (!row.raw) {
            EXPECT_TRUE(m_engine.raw.empty()) << row.line;
            continue;
        }
        ASSERT_EQ(m_engine.raw.size(), 1u) << row.line;
        EXPECT_EQ(m_engine.raw[0], row.raw) << row.line;
    }
}

TEST_F(IRCEngineLines, ANickChangeOfTheOwnNickIsKeptAndReachesNoHandler) {
    m_engine.Handle<600>();
    m_engine.Handle<603>();
    m_engine.Register(nullptr, "bob", "bob", "Bob");  // not connected: nothing goes, the names stay
    // ann is not the stored nick, so the name stays. Below, bob matches and the new nick is
    // stored, cut to nine characters. Neither line reaches a handler, although 600 and 603 are
    // both hooked.
    m_engine.Line(":ann!a@h NICK :anna");
    EXPECT_STREQ(m_engine.GetNick(), "bob");
    m_engine.Line(":bob!b@h NICK :robert_the_long");
    EXPECT_STREQ(m_engine.GetNick(), "robert_th");
    EXPECT_TRUE(m_engine.calls.empty());
}

// B has no line end and is discarded with its frame. Were it kept for the next one, the second
// feed would report "|BA" instead of "|A".
TEST_F(IRCEngineLines, AFrameIsSplitAtLineEndsAndTheRestDropped) {
    m_engine.Handle<600>();
    EXPECT_TRUE(m_engine.Feed(OnlineSim::ChatFrame("A\r\nB")));
    ASSERT_EQ(m_engine.calls.size(), 1u);
    EXPECT_EQ(m_engine.calls[0].entry, 600u);
    m_engine.HookRawLines();
    EXPECT_TRUE(m_engine.Feed(OnlineSim::ChatFrame("A\r\nB")));
    EXPECT_EQ(m_engine.raw, std::vector<std::string>{"|A"});
    m_engine.raw.clear();
    EXPECT_TRUE(m_engine.Feed(OnlineSim::ChatFrame("ONE\r\nTWO x\r\n")));
    EXPECT_EQ(m_engine.raw, (std::vector<std::string>{"|ONE", "|TWO|x"}));
}

TEST_F(IRCEngineLines, FramesWaitForTheirBytesAndBadOnesFailThePoll) {
    m_engine.HookRawLines();
    ChatBytes frame = OnlineSim::ChatFrame("HELLO\r\n");
    // Five bytes hold the length prefix and part of the enciphered text, so the engine has to keep
    // them until the rest arrives.
    const ChatBytes head(frame.begin(), frame.begin() + 5);
    const ChatBytes rest(frame.begin() + 5, frame.end());
    EXPECT_TRUE(m_engine.Feed(head));
    EXPECT_TRUE(m_engine.raw.empty());
    EXPECT_TRUE(m_engine.Feed(rest));
    EXPECT_EQ(m_engine.raw, std::vector<std::string>{"|HELLO"});

    CRecordingEngine longFrame{&m_clock};
    EXPECT_FALSE(longFrame.Feed({0x1F, 0xFF, 0, 0})) << "8191 bytes announced";
    EXPECT_STREQ(longFrame.GetPollFailure(), "a frame longer than 8190 bytes arrived");
    CRecordingEngine broken{&m_clock};
    // Five announced bytes less the two of the text length leave three, which is no whole cipher
    // block.
    EXPECT_FALSE(broken.Feed({0x00, 0x05, 1, 2, 3, 4, 5})) << "not whole blocks";
    EXPECT_STREQ(broken.GetPollFailure(), "a frame that does not decipher arrived");
    CRecordingEngine greatest{&m_clock};
    EXPECT_TRUE(greatest.Feed({0x1F, 0xFE, 0})) << "8190 bytes are allowed and wait";
}

TEST(IRCEngineBuild, LinesOfTheTable) {
    OnlineTest::IsolatedRegistry registry;
    char line[clIRCEngine::kLineBuffer];
    clIRCEngine::Args args;
    ASSERT_TRUE(clIRCEngine::MakeArgs(args, {"bob", "+i", "0", "Bob"}));
    ASSERT_TRUE(clIRCEngine::BuildLine(line, IRCCode::User, args));
    EXPECT_STREQ(line, "USER bob +i 0 :Bob\r\n");
    // Without arguments the word stands alone, with no blank and no colon.
    ASSERT_TRUE(clIRCEngine::MakeArgs(args, {}));
    ASSERT_TRUE(clIRCEngine::BuildLine(line, IRCCode::Quit, args));
    EXPECT_STREQ(line, "QUIT\r\n");
    EXPECT_FALSE(clIRCEngine::BuildLine(line, 9, args)) << "code 9 has no word";
    EXPECT_FALSE(clIRCEngine::BuildLine(line, 80, args));
    ASSERT_TRUE(clIRCEngine::BuildLine(line, IRCCode::Connect2, args));
    EXPECT_STREQ(line, "CONNECT\r\n");
}

TEST(IRCEngineBuild, SixteenArgumentsAreRefusedFifteenTaken) {
    clIRCEngine::Args args;
    const char* a = "a";
    EXPECT_FALSE(clIRCEngine::MakeArgs(args, {a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a}));
    ASSERT_TRUE(clIRCEngine::MakeArgs(args, {a, a, a, a, a, a, a, a, a, a, a, a, a, a, "z"}));
    char line[clIRCEngine::kLineBuffer];
    ASSERT_TRUE(clIRCEngine::BuildLine(line, IRCCode::Who, args));
    EXPECT_STREQ(line, "WHO a a a a a a a a a a a a a a :z\r\n");
}

TEST(IRCEngineBuild, TheLastArgumentIsCutAt510AndEarlierOnesMustEndBefore) {
    char line[clIRCEngine::kLineBuffer];
    clIRCEngine::Args args;
    const std::string longText(600, 'x');
    ASSERT_TRUE(clIRCEngine::MakeArgs(args, {"#c", longText.c_str()}));
    ASSERT_TRUE(clIRCEngine::BuildLine(line, IRCCode::Privmsg, args));
    // The 12 characters of "PRIVMSG #c :" leave room for 498 of the 600 before column 510. CR and
    // LF take columns 510 and 511, so a cut line still ends as a line.
    EXPECT_EQ(std::string(line).size(), 512u);
    EXPECT_EQ(std::string(line).substr(0, 13), "PRIVMSG #c :x");
    EXPECT_EQ(std::string(line).substr(508), "xx\r\n");
    // Earlier arguments are refused rather than cut. "PRIVMSG " takes 8 columns; 500 characters
    // and the next blank make 509, while 501 make 510 and the line fails.
    const std::string target(500, 't');
    ASSERT_TRUE(clIRCEngine::MakeArgs(args, {target.c_str(), "x"}));
    EXPECT_TRUE(clIRCEngine::BuildLine(line, IRCCode::Privmsg, args)) << "8 + 501 columns";
    const std::string wide(501, 't');
    ASSERT_TRUE(clIRCEngine::MakeArgs(args, {wide.c_str(), "x"}));
    EXPECT_FALSE(clIRCEngine::BuildLine(line, IRCCode::Privmsg, args)) << "reaches column 510";
}

// Sending and receiving are not mirror images: USER has a word, yet Received gives 0 for it, as
// for an unknown word. Word gives null for 0, so check its result before using it as text.
TEST(IRCEngineCodes, OnlyTheRecognisedWordsAreReceived) {
    EXPECT_EQ(IRCCode::Received("PRIVMSG"), IRCCode::Privmsg);
    EXPECT_EQ(IRCCode::Received("AUTH"), 75);
    EXPECT_EQ(IRCCode::Received("IAM"), 76);
    EXPECT_EQ(IRCCode::Received("USER"), 0) << "sent, never received";
    EXPECT_EQ(IRCCode::Received("privmsg"), 0);
    EXPECT_STREQ(IRCCode::Word(IRCCode::Pong), "PONG");
    EXPECT_EQ(IRCCode::Word(0), nullptr);
}

}  // namespace
