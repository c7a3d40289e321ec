/*
 * Runs the client chat library against a raw server end on loopback and checks the lines it sends
 * and the callbacks it makes. The fixture brings the global chat object up to a registered
 * connection before a test body starts. Incoming lines go from the peer through IRCEngine polls to
 * the callbacks, which flatten their arguments into strings in g_calls. Outgoing lines are read
 * back, decoded, from the peer's socket. The last two tests need no connection: one calls the
 * entry points without a global object, the other checks how registry values override the chat
 * settings.
 */
#include "online/ChatLibrary.h"
#include "online/ChatSettings.h"
#include "tools/onlinesim/SimChat.h"

#include "ChatTestPeer.h"
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using OnlineTest::FakeClock;

// What the callbacks got, one text per call: "kind nick|name|numbers|font|text".
std::vector<std::string> g_calls;

// Joins the values with commas and no blanks, so {3, 7} gives "3,7".
std::string Numbers(std::initializer_list<int32_t> values) {
    std::string text;
    for (int32_t value : values)
        text += (text.empty() ? "" : ",") + std::to_string(value);
    return text;
}

void OnConnected() {
    g_calls.push_back("connected");
}

// The callback's arguments do not tell a message from an action, so the kind is fixed at compile
// time and each registration gets its own instance. The text is recorded last because it may
// itself contain '|'.
template <const char* Kind>
void OnGroup(const char* nick, const char* name, int32_t first, int32_t second, const char* text, int32_t f1,
             int32_t f2, int32_t f3, int32_t f4, const char* font) {
    g_calls.push_back(std::string(Kind) + " " + nick + "|" + name + "|" + Numbers({first, second}) + "|" +
                      Numbers({f1, f2, f3, f4}) + "|" + font + "|" + text);
}

// Same record as OnGroup, but without the pair of channel numbers, which a private message does
// not have.
template <const char* Kind>
void OnPrivate(const char* nick, const char* name, const char* text, int32_t f1, int32_t f2, int32_t f3, int32_t f4,
               const char* font) {
    g_calls.push_back(std::string(Kind) + " " + nick + "|" + name + "|" + Numbers({f1, f2, f3, f4}) + "|" + font +
                      "|" + text);
}

// The array must hold count + 1 entries: the one after the last nick is read here and has to be
// null.
void OnNames(int32_t first, int32_t second, const char* const* nicks, int32_t count) {
    std::string text = "names " + Numbers({first, second, count}) + "|";
    for (int32_t i = 0; i < count; ++i)
        text += std::string(i ? " " : "") + nicks[i];
    EXPECT_EQ(nicks[count], nullptr);
    g_calls.push_back(text);
}

// These are named arrays because a string literal cannot be a template argument; an array with
// static storage can.
constexpr char kGroup[] = "group";
constexpr char kGroupAction[] = "groupaction";
constexpr char kPrivate[] = "private";
constexpr char kPrivateAction[] = "privateaction";

// The global chat object of "ann" connected to a raw peer and registered as "bob".
class ChatLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        // g_calls is global and would otherwise still hold the calls of the test before.
        g_calls.clear();
        IRCSetClock(&m_clock);
        // The object must exist before the callbacks are set, since the setters answer false
        // without one.
        ASSERT_TRUE(IRCInit("ann"));
        IRCSetConnectedCallback(&OnConnected);
        IRCSetGroupMessageCallback(&OnGroup<kGroup>);
        IRCSetGroupActionCallback(&OnGroup<kGroupAction>);
        IRCSetPrivateMessageCallback(&OnPrivate<kPrivate>);
        IRCSetPrivateActionCallback(&OnPrivate<kPrivateAction>);
        ASSERT_TRUE(m_peer.Listen());
        // The connect can go ahead of Accept because the peer is already listening and the system
        // queues the connection.
        ASSERT_TRUE(IRCConnect("127.0.0.1", m_peer.Port()));
        ASSERT_TRUE(m_peer.Accept());
        ASSERT_TRUE(IRCRegister("bob", "game", "Ann"));
        // Registering sends two frames. Taking them here means that the first Lines call of a test
        // sees that test's own output.
        ASSERT_EQ(m_peer.Lines(2).size(), 2u);
    }
    void TearDown() override {
        // The library lets go of its object and then of the clock while m_clock still exists; the
        // fixture's members are destroyed after TearDown.
        IRCUninit();
        IRCSetClock(nullptr);
    }
    // The peer sends the lines; the library polls until `calls` callbacks came.
    void Receive(const std::string& lines, size_t calls = 1) {
        m_peer.Send(lines);
        OnlineTest::Eventually([] { EXPECT_TRUE(IRCEngine()); }, [&] { return g_calls.size() >= calls; });
        // A few polls beyond the expected count give surplus callbacks a chance to show up, so
        // that comparing the whole of g_calls also catches calls that should not have come.
        for (int i = 0; i < 5; ++i)
            IRCEngine();
    }

    // Declared first, so the isolated registry is in place before the other members are built and
    // outlives them.
    OnlineTest::IsolatedRegistry m_registry;
    FakeClock m_clock;
    OnlineTest::ChatTestPeer m_peer;
};

TEST_F(ChatLibraryTest, ALobbyChannelNamesTheSecondNumberFirstAndReportsItFirst) {
    ASSERT_TRUE(IRCJoinLobbyChannel(7, 3));
    EXPECT_EQ(m_peer.Lines(1), std::vector<std::string>{"JOIN :#LobbyGrp3.7\r\n"});
    // The callback gets the numbers in the order of the channel name: #LobbyGrp3.7 reports 3,7,
    // although the channel was joined with (7, 3).
    Receive(":carl!c@h PRIVMSG #LobbyGrp3.7 :carl%16777215%9%0%0%Arial%hello\r\n");
    EXPECT_EQ(g_calls, std::vector<std::string>{"group carl|carl|3,7|16777215,9,0,0|Arial|hello"});
    // The send after the PART still goes out: the library does not require the channel to be
    // joined.
    ASSERT_TRUE(IRCPartLobbyChannel(7, 3, "bye"));
    ASSERT_TRUE(IRCSendToLobbyChannel(7, 3, "hello"));
    EXPECT_EQ(m_peer.Lines(2), (std::vector<std::string>{"PART #LobbyGrp3.7 :bye\r\n",
                                                         "PRIVMSG #LobbyGrp3.7 :ann%16777215%9%0%0%Arial%hello\r\n"}));
}

TEST_F(ChatLibraryTest, PrivateMessagesAndActionsReachTheirCallbacksWithTheirFields) {
    // The nick comes from the line's prefix and the name from the packed text, hence "carl|ann".
    // After the sixth '%' everything is text, so "F%%dances" gives font "F" and text "%dances",
    // and "50%%" stays as it is. A number may have a sign, +2 arriving as 2, and what follows the
    // closing 0x01 is dropped.
    Receive(":carl!c@h PRIVMSG bob :ann%16777215%9%0%0%Verdana Bold%hi\r\n"
            ":carl!c@h PRIVMSG bob :\x01" "ACTION ann%-1%+2%3%4%F%waves 50%%\x01\r\n"
            ":carl!c@h PRIVMSG #LobbyGrp1.2 :\x01" "ACTION dan%1%2%3%4%F%%dances\x01 trailing\r\n",
            3);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"private carl|ann|16777215,9,0,0|Verdana Bold|hi",
                                                 "privateaction carl|ann|-1,2,3,4|F|waves 50%%",
                                                 "groupaction carl|dan|1,2|1,2,3,4|F|%dances"}));
}

TEST_F(ChatLibraryTest, MessagesThatDoNotFollowThePackingReachNothing) {
    const std::string name16(16, 'n');
    const std::string font132(132, 'f');
    // Each entry breaks one rule of the format. The length cases sit one above the limit, 16 for
    // the name and 132 for the font.
    const std::vector<std::string> dropped = {
        "PRIVMSG bob :ann%1%2%3%4%Arial",                 // five '%'
        "PRIVMSG #Other3.7 :ann%1%2%3%4%Arial%hi",        // not a lobby channel
        "PRIVMSG someone :ann%1%2%3%4%Arial%hi",          // neither own nick nor channel
        "PRIVMSG bob :%1%2%3%4%Arial%hi",                 // no name
        "PRIVMSG bob :ann%1%2%3%4%%hi",                   // no font
        "PRIVMSG bob :ann%x%2%3%4%Arial%hi",              // not a number
        "PRIVMSG bob :ann%1 %2%3%4%Arial%hi",             // a blank before '%'
        "PRIVMSG bob :ann%99999999999%2%3%4%Arial%hi",    // out of range
        "PRIVMSG bob :" + name16 + "%1%2%3%4%Arial%hi",   // name over 15
        "PRIVMSG bob :ann%1%2%3%4%" + font132 + "%hi",    // font over 131
        "PRIVMSG bob :\x01" "ACTION ann%1%2%3%4%F%hi",    // no second 0x01
        "PRIVMSG bob :\x01" "ACTIONann%1%2%3%4%F%hi\x01", // no blank
        "PRIVMSG bob :\x01" "DANCE ann%1%2%3%4%F%hi\x01", // not ACTION
        "PRIVMSG bob",                                    // no text
    };
    std::string lines;
    for (const std::string& line : dropped)
        lines += ":carl!c@h " + line + "\r\n";
    const std::string name15(15, 'n');
    const std::string font131(131, 'f');
    // The one valid line comes last and uses the longest name and font allowed, 15 and 131. Its
    // callback ends the wait in Receive, by which time the lines before it have been handled, so a
    // single call shows that none of them got through.
    lines += ":carl!c@h PRIVMSG bob :" + name15 + "%1%2%3%4%" + font131 + "%last\r\n";
    Receive(lines);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], "private carl|" + name15 + "|1,2,3,4|" + font131 + "|last");
}

TEST_F(ChatLibraryTest, TheWelcomeMakesTheClientInvisibleAndCallsConnected) {
    // The callback and the MODE line both follow from this one reply; the nick in MODE is the one
    // given to IRCRegister.
    Receive(":chat.sim 001 bob :Welcome\r\n");
    EXPECT_EQ(g_calls, std::vector<std::string>{"connected"});
    EXPECT_EQ(m_peer.Lines(1), std::vector<std::string>{"MODE bob :+i\r\n"});
}

TEST_F(ChatLibraryTest, AnAuthChallengeIsAnsweredWithTheTokenTheServerExpects) {
    // No callback reports the challenge, so Receive has nothing to wait for. Lines polls the
    // library between its reads instead, as the answer is sent from within IRCEngine.
    m_peer.Send("AUTH 3735928559\r\n");
    const std::vector<std::string> lines = m_peer.Lines(1, [] { IRCEngine(); });
    ASSERT_EQ(lines.size(), 1u);
    // The challenge is above 2147483647, so it has to be read as an unsigned 32-bit number. The
    // token is eight characters longer than nick and password together, here 3 + 4 + 8 = 15.
    const std::string token = OnlineSim::ChatToken("bob", "game", 3735928559u);
    EXPECT_EQ(token.size(), std::string("bob").size() + std::string("game").size() + 8);
    EXPECT_EQ(lines[0], "IAM :" + token + "\r\n");
}

TEST_F(ChatLibraryTest, TheOwnNameIsKeptScrambledAndPackedPlain) {
    clGLIRCLib* chat = IRCGetObject();
    ASSERT_NE(chat, nullptr);
    char name[clGLIRCLib::kMaxName + 1];
    chat->GetOwnName(name);
    EXPECT_STREQ(name, "ann");
    // A second object apart from the global one. Its name is cut to the first 15 characters, which
    // fits the buffer of kMaxName + 1.
    clGLIRCLib other("a much longer name than fifteen");
    other.GetOwnName(name);
    EXPECT_STREQ(name, "a much longer n");
    char packed[64];
    // A '%' in the text is not escaped. It needs no escape because the text is the last field, and
    // a reader stops splitting after the sixth '%'.
    other.PackText("x%y", packed, sizeof packed);
    EXPECT_STREQ(packed, "a much longer n%16777215%9%0%0%Arial%x%y");
}

TEST_F(ChatLibraryTest, NamesRepliesOfLobbyChannelsGoOutInFifties) {
    // The names callback is set on the object itself.
    IRCGetObject()->onNames = &OnNames;
    std::string many;
    for (int i = 0; i < 52; ++i)
        many += " @n" + std::to_string(i);
    // Four calls are expected. The first two channels get theirs without any 366 line, the other
    // two kinds of channel give none, and the 52 names of #LobbyGrp1.1 are split into 50 and 2.
    // The marks @, + and ! are taken off, and a long nick is cut to ten characters.
    Receive(":s 353 bob #LobbyGrp3.7 :@op +voice !odd averyveryverylongnick\r\n"
            ":s 353 bob #LobbyGrp4.7 :other\r\n"
            ":s 353 bob #GrpChnId9 :ignored\r\n"
            ":s 366 bob #GrpChnId9 :End\r\n"
            ":s 353 bob #Whatever :nobody\r\n"
            ":s 353 bob #LobbyGrp1.1 :" +
                many +
                "\r\n"
                ":s 366 bob #LobbyGrp1.1 :End\r\n",
            4);
    ASSERT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(g_calls[0], "names 3,7,4|op voice odd averyveryv");
    EXPECT_EQ(g_calls[1], "names 4,7,1|other");
    // The 18 characters compared cover the numbers, the count and the first two nicks, enough to
    // show where the block starts.
    EXPECT_EQ(g_calls[2].substr(0, 18), "names 1,1,50|n0 n1");
    EXPECT_EQ(g_calls[3], "names 1,1,2|n50 n51");
}

TEST_F(ChatLibraryTest, AFailedPollDisconnects) {
    m_peer.Close();
    // The close may take some polls to reach the client, so the test polls until IRCEngine answers
    // false.
    ASSERT_TRUE(OnlineTest::Eventually([] {}, [] { return !IRCEngine(); }));
    EXPECT_FALSE(IRCGetObject()->IsConnected());
    EXPECT_FALSE(IRCSendToTarget("carl", "hi"));
}

TEST_F(ChatLibraryTest, QuitSendsTheReasonAndDisconnects) {
    EXPECT_TRUE(IRCQuit("gone"));
    // The line can still be read after the client has disconnected, since it was sent before the
    // connection closed.
    EXPECT_EQ(m_peer.Lines(1), std::vector<std::string>{"QUIT :gone\r\n"});
    EXPECT_FALSE(IRCGetObject()->IsConnected());
    EXPECT_TRUE(IRCQuit("again")) << "also when the send fails";
}

TEST_F(ChatLibraryTest, ATextWithALineBreakSendsNothing) {
    // A line break would end the PRIVMSG early and turn the rest into a command of its own, here
    // QUIT or JOIN. A lone '\n' is refused just like "\r\n".
    EXPECT_FALSE(IRCSendToTarget("carl", "hi\r\nQUIT :bye"));
    EXPECT_FALSE(IRCSendToLobbyChannel(1, 2, "hi\nJOIN #x"));
    EXPECT_TRUE(IRCSendToTarget("carl", "fine"));
    // The first line to arrive is the valid one, which shows that the two refused calls put
    // nothing on the wire.
    EXPECT_EQ(m_peer.Lines(1), std::vector<std::string>{"PRIVMSG carl :ann%16777215%9%0%0%Arial%fine\r\n"});
}

TEST(ChatLibraryEntryPoints, WithoutAnObjectEveryEntryPointAnswersFalse) {
    // Drops any object left by an earlier test in the same process. The second call further down
    // shows that doing so without an object is harmless.
    IRCUninit();
    ASSERT_EQ(IRCGetObject(), nullptr);
    EXPECT_FALSE(IRCEngine());
    EXPECT_FALSE(IRCConnect("127.0.0.1", 1));
    EXPECT_FALSE(IRCDisconnect());
    EXPECT_FALSE(IRCRegister("bob", "game", "Bob"));
    EXPECT_FALSE(IRCQuit("x"));
    EXPECT_FALSE(IRCJoinLobbyChannel(1, 2));
    EXPECT_FALSE(IRCPartLobbyChannel(1, 2, ""));
    EXPECT_FALSE(IRCSendToLobbyChannel(1, 2, "x"));
    EXPECT_FALSE(IRCSendToTarget("bob", "x"));
    EXPECT_FALSE(IRCSetConnectedCallback(&OnConnected));
    EXPECT_FALSE(IRCSetGroupMessageCallback(&OnGroup<kGroup>));
    EXPECT_FALSE(IRCSetPrivateMessageCallback(&OnPrivate<kPrivate>));
    EXPECT_FALSE(IRCSetGroupActionCallback(&OnGroup<kGroupAction>));
    EXPECT_FALSE(IRCSetPrivateActionCallback(&OnPrivate<kPrivateAction>));
    IRCUninit();
    EXPECT_EQ(IRCGetObject(), nullptr);
}

TEST(ChatSettings, RegistryValuesReplaceTheDefaultsOnlyInTheirForm) {
    OnlineTest::IsolatedRegistry registry;
    uint8_t key[OnlineSettings::kChatKeyLength];
    OnlineSettings::ChatKey(key);
    EXPECT_EQ(key[0], 0x8c);
    EXPECT_EQ(OnlineSettings::ChatToken1(), OnlineSettings::kDefaultChatToken1);
    // Written after the defaults were read, so the new values also show that the settings are not
    // kept from the first read. The key is 32 hex digits for 16 bytes, and ChatToken1 has 36
    // characters. ChatToken2 has nine, so its default stays, whatever the other values are.
    registry.Folder().WriteFile("LocalMachine.reg",
                                "[SOFTWARE\\Z7Izavur\\Game Service]\n"
                                "\"ChatKey\"=\"00112233445566778899aabbccddeeff\"\n"
                                "\"ChatToken1\"=\"abcdefghijklmnopqrstuvwxyz0123456789\"\n"
                                "\"ChatToken2\"=\"TOO-SHORT\"\n");
    OnlineSettings::ChatKey(key);
    EXPECT_EQ(key[0], 0x00);
    EXPECT_EQ(key[15], 0xff);
    EXPECT_EQ(OnlineSettings::ChatToken1(), "abcdefghijklmnopqrstuvwxyz0123456789");
    EXPECT_EQ(OnlineSettings::ChatToken2(), OnlineSettings::kDefaultChatToken2);
}

}  // namespace
