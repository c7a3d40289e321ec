/*
 * Tests the chat of the service client against a simulated chat server in the same process, with a
 * second chat object as the rival player. A test sets the client's lobby fields and feeds it
 * player info directly, then runs frames in which the server, the manager and the rival each take
 * a turn. Results are read in three places: the menu's recorded calls, the texts the rival
 * received and the raw lines the server got. The player must connect before the rival, because the
 * tests address server connections by index, 0 for the player and 1 for the rival.
 */
#include "VexlinkMenu.h"
#include "online/NetTestSupport.h"

#include "core/Log.h"

#include "net/XNetwork.h"
#include "net/vexlink/ApplicationInfo.h"
#include "net/vexlink/Chat.h"
#include "net/vexlink/GameServiceClient.h"
#include "net/vexlink/Lobby.h"
#include "net/vexlink/Manager.h"
#include "online/ChatLibrary.h"
#include "support/TempDir.h"
#include "tools/onlinesim/SimChat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ENetworkVexlink;
using VexlinkTest::CVexlinkMenu;

// The service client with the lobby and the chat queue in the test's hands.
class CChatTestClient : public CGameServiceClientClass {
public:
    // Writes the inherited fields directly, so a test can move between lobby, room and top without
    // a lobby server. The channel follows during later frames, so tests wait for the join or the
    // part.
    void SetLobby(int32_t state, int32_t group, int32_t server) {
        m_lobbyState = state;
        m_currentGroupId = group;
        m_currentLobbyServerId = server;
    }
    // Copies the waiting messages as pairs of name and text, oldest first, so that back() is the
    // one queued last.
    std::vector<std::pair<std::string, std::string>> Queue() const {
        std::vector<std::pair<std::string, std::string>> queue;
        for (const auto& entry : m_queuedPrivateMessages)
            queue.emplace_back(entry.first.c_str(), entry.second.c_str());
        return queue;
    }
    bool ChatError() const { return m_chatError; }
};

// Installed as the client factory in SetUp, which is what makes the downcast in Client() valid.
CGameServiceClientClass* MakeChatClient() {
    return new CChatTestClient;
}

// A group id with the top bit set and the low bits of lobby 5; as a signed number it is
// -2147483643. A room must not be taken for the lobby with the same low bits.
constexpr int32_t Room5 = static_cast<int32_t>(0x80000005u);

// What the rival's chat object received, one text per message.
std::vector<std::string> g_rivalGot;

// The library takes plain function pointers, which cannot carry a fixture, so the texts go to a
// global.
void RivalGroup(const char* nick, const char* name, int32_t, int32_t, const char* text, int32_t, int32_t, int32_t,
                int32_t, const char*) {
    g_rivalGot.push_back(std::string("group ") + nick + "|" + name + "|" + text);
}

void RivalPrivate(const char* nick, const char* name, const char* text, int32_t, int32_t, int32_t, int32_t,
                  const char*) {
    g_rivalGot.push_back(std::string("private ") + nick + "|" + name + "|" + text);
}

TEST(ChatMarkup, EveryAtSignFromTheStartIsDoubled) {
    struct Row {
        const char* text;
        size_t start;
        const char* escaped;
    };
    // Offsets before `start` stay as they are: in "@x > @y" with start 3 the @ at 0 is kept and
    // the one at 5 is doubled. Signs already doubled are doubled again, so "@@" becomes four. A
    // start equal to the length is allowed and changes nothing.
    for (const Row& row : {Row{"@color:1,2,3,4 hi", 0, "@@color:1,2,3,4 hi"}, Row{"a@@b", 0, "a@@@@b"},
                           Row{"@x > @y", 3, "@x > @@y"}, Row{"none", 0, "none"}, Row{"@", 1, "@"}, Row{"", 0, ""}}) {
        std::string text = row.text;
        EscapeMarkup(text, row.start);
        EXPECT_EQ(text, row.escaped) << row.text;
    }
}

// The session of account "player" (chat nick "pnick") with a chat server of
// onlinesim in the test and a rival ("rival", nick "rnick") in the same process.
class ChatTest : public testing::Test {
protected:
    void SetUp() override {
        // The global outlives each test, so texts of the one before are dropped here.
        g_rivalGot.clear();
        ASSERT_TRUE(m_server.Start());
        CreateApplicationInfo("en", "1.0", "Ashgrove");
        GetApplicationInfo()->SetConfigFolder(m_folder.Path().string().c_str());
        // The server has to be running by now, as its port goes into the file that the manager
        // reads when it is created.
        m_folder.WriteFile("config.ini", "[Servers]\nIRCIP0=127.0.0.1\nIRCPort0=" + std::to_string(m_server.Port()) +
                                             "\n");
        m_menu = std::make_unique<CVexlinkMenu>();
        // Replaces the two chat callbacks with ones that append to `calls`. The second notes only
        // its number, so the text of a line appears once in the expected strings.
        m_menu->Run(R"lua(
            function MPGame_ApplicationCallback_ReceivedVexlinkChatMessage(line, n) calls = calls .. "vexlink(" .. line .. "|" .. n .. ")" end
            function MPGame_ApplicationCallback_ReceivedChatMessage(line, n) calls = calls .. "chat(" .. n .. ")" end
        )lua");
        // Must come before CreateManager, or the manager would get the ordinary client and
        // Client() would cast to the wrong type.
        SetClientFactory(&MakeChatClient);
        CreateManager();
    }
    // Some tests have already destroyed the manager, so DestroyManager may run here a second time.
    void TearDown() override {
        m_rival.reset();
        DestroyManager();
        SetClientFactory(nullptr);
        m_menu.reset();
        DestroyApplicationInfo();
    }

    // Needs a living manager, and the returned reference ends with it: after a DestroyManager and
    // CreateManager it has to be fetched again.
    CChatTestClient& Client() { return static_cast<CChatTestClient&>(*GetManager()->GetClient()); }

    // Runs frames until `done` holds. The manager and the rival are optional, so the same loop
    // serves tests without a rival.
    bool Frames(const std::function<bool()>& done) {
        return OnlineTest::Eventually(
            [&] {
                m_server.Pump();
                if (GetManager())
                    GetManager()->Update();
                if (m_rival)
                    m_rival->Poll();
            },
            done);
    }
    // Connected, registered as "pnick" and, when `lobby`, in the channel of lobby 5 on server 7.
    void StartChat(bool lobby = true) {
        // Connecting gives only state 1. The nick arrives with the player info, and state 2
        // follows once the server has registered it.
        ASSERT_TRUE(Client().ConnectChat());
        EXPECT_EQ(Client().GetChatState(), 1);
        // The name differs from the account "player" in case alone and is still taken as the
        // player's own, so names are matched without regard to case.
        Client().OnPlayerInfo(38, "PLAYER", "", "", "", "", "pnick", "", 0);
        ASSERT_TRUE(Frames([&] { return m_server.RegisteredNick(0) == "pnick"; }));
        EXPECT_EQ(Client().GetChatState(), 2);
        if (!lobby)
            return;
        Client().SetLobby(LobbyStateInLobby, 5, 7);
        // The channel's name puts the server before the group: group 5 on server 7 is
        // "#LobbyGrp7.5".
        ASSERT_TRUE(Frames([&] { return m_server.Members("#LobbyGrp7.5").size() == 1; }));
        EXPECT_TRUE(Client().CanSend());
    }
    // The rival, registered and in the same channel.
    void StartRival() {
        // Call after StartChat, since the rival is looked up as connection 1. The callbacks are
        // set before connecting so that no message can come in without them.
        m_rival = std::make_unique<clGLIRCLib>("rival");
        m_rival->onGroupMessage = &RivalGroup;
        m_rival->onPrivateMessage = &RivalPrivate;
        ASSERT_TRUE(m_rival->Connect("127.0.0.1", m_server.Port()));
        ASSERT_TRUE(m_rival->Register(nullptr, "rnick", "game", "rival"));
        ASSERT_TRUE(Frames([&] { return m_server.RegisteredNick(1) == "rnick"; }));
        // Joining takes the group first and then the server, the reverse of the order in which
        // received lines report them.
        ASSERT_TRUE(m_rival->JoinChannel(5, 7));
        // Looks for the nick and not for a number of members, because the player is in the channel
        // only when StartChat was asked for the lobby.
        ASSERT_TRUE(Frames([&] {
            const std::vector<std::string> members = m_server.Members("#LobbyGrp7.5");
            return std::find(members.begin(), members.end(), "rnick") != members.end();
        }));
    }
    // Picks the lines of one connection that begin with `start`; a match further inside a line
    // does not count.
    std::vector<std::string> ServerLines(size_t index, const char* start) const {
        std::vector<std::string> lines;
        for (const std::string& line : m_server.Lines(index))
            if (line.rfind(start, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    OnlineTest::IsolatedRegistry m_registry;
    QNTest::TempDir m_folder;
    OnlineSim::ChatServer m_server{[](const std::string&) { return true; }};
    std::unique_ptr<CVexlinkMenu> m_menu;
    std::unique_ptr<clGLIRCLib> m_rival;
};

TEST_F(ChatTest, SendLinesAreTakenOnlyWithANameAndAMessage) {
    struct Row {
        const char* text;
        bool taken;
        const char* name;
        const char* message;
    };
    // The command is case-sensitive, a tab separates as a blank does, and the message may not be
    // empty. With a second blank before the name the message keeps a leading blank: in "/send
    // rival hi" offset 12, where "hi" starts with a single blank, holds the blank after the name.
    const Row rows[] = {
        {"/send rival", false, "", ""},
        {"/send rival ", false, "", ""},
        {"/send", false, "", ""},
        {"/x rival hi", false, "", ""},
        {"/Send rival hi", false, "", ""},
        {"send rival hi", false, "", ""},
        {"/send rival hi there", true, "rival", "hi there"},
        {"/send  rival hi", true, "rival", " hi"},
        {"/send\trival\t@x", true, "rival", "@x"},
    };
    for (const Row& row : rows) {
        // The chat is not connected and no frame runs in this test, so messages taken stay in the
        // queue and the size shows whether a row added one.
        const size_t before = Client().Queue().size();
        EXPECT_EQ(ParseSendCommand(row.text), row.taken) << row.text;
        ASSERT_EQ(Client().Queue().size(), before + (row.taken ? 1 : 0)) << row.text;
        if (row.taken) {
            EXPECT_EQ(Client().Queue().back().first, row.name) << row.text;
            EXPECT_EQ(Client().Queue().back().second, row.message) << row.text;
        }
    }
    // XNetwork's chat functions offer "/" lines to the parser while the manager lives.
    EXPECT_EQ(ENetworkX::GetChatCommandHandler(), &ParseSendCommand);
    // The handler is a bare function pointer, so it has to be withdrawn together with the manager
    // it relies on.
    DestroyManager();
    EXPECT_EQ(ENetworkX::GetChatCommandHandler(), nullptr);
    EXPECT_FALSE(ParseSendCommand("/send rival hi")) << "no manager";
}

TEST_F(ChatTest, NoReachableChatServerLeavesStateZeroWithTheError) {
    // The only entry has index 3 and a port on which no chat server of the test listens.
    m_folder.WriteFile("config.ini", "[Servers]\nIRCIP3=127.0.0.1\nIRCPort3=1\n");
    DestroyManager();
    CreateManager();  // reads the new file
    EXPECT_FALSE(Client().ConnectChat());
    EXPECT_EQ(Client().GetChatState(), 0);
    EXPECT_TRUE(Client().ChatError());
    EXPECT_FALSE(Client().CanSend());
    // A failed connection leaves no chat object behind.
    EXPECT_EQ(IRCGetObject(), nullptr);
    EXPECT_EQ(m_menu->Calls(), "");
}

TEST_F(ChatTest, ChannelLinesGoBothWaysAndReceivedMarkupIsEscaped) {
    StartChat();
    StartRival();
    m_menu->ClearCalls();
    Client().SendToChannel("@color:9,9,9,9 mine");
    // The player's own line shows at once, before any frame runs, with its markup unescaped and
    // without a nick in brackets.
    EXPECT_EQ(m_menu->Calls(), "vexlink(player > @color:9,9,9,9 mine|0)chat(0)");
    ASSERT_TRUE(Frames([] { return !g_rivalGot.empty(); }));
    // The text travels as typed; doubling the @ is left to the receiving side.
    EXPECT_EQ(g_rivalGot[0], "group pnick|player|@color:9,9,9,9 mine");
    m_menu->ClearCalls();
    ASSERT_TRUE(m_rival->SendToChannel(5, 7, "@color:1,2,3,4 yours"));
    ASSERT_TRUE(Frames([&] { return !m_menu->Calls().empty(); }));
    EXPECT_EQ(m_menu->Calls(), "vexlink(rival [rnick] > @@color:1,2,3,4 yours|0)chat(0)");
    // The library reports the server id first: only the joined channel's lines show.
    m_menu->ClearCalls();
    // The handlers are called directly, which allows channel ids the server would not deliver to
    // this player.
    clGLIRCLib* chat = IRCGetObject();
    ASSERT_NE(chat, nullptr);
    // Read as server 5 and group 7, this is not the joined channel, although the same two numbers
    // occur.
    chat->onGroupMessage("rnick", "rival", 5, 7, "swapped", 0, 0, 0, 0, "Arial");
    chat->onGroupMessage("rnick", "rival", 7, 6, "elsewhere", 0, 0, 0, 0, "Arial");
    EXPECT_EQ(m_menu->Calls(), "");
    // Server 7 and group 5 match. Name and nick are the same here, so the line shows "rnick"
    // without the bracketed nick.
    chat->onGroupAction("rnick", "rnick", 7, 5, "here", 0, 0, 0, 0, "Arial");
    EXPECT_EQ(m_menu->Calls(), "vexlink(rnick > here|0)chat(0)");
}

TEST_F(ChatTest, APrivateMessageWaitsForTheIdentityAndThenGoes) {
    // Stays out of the lobby channel: private messages need only the registered connection.
    StartChat(false);
    StartRival();
    m_menu->ClearCalls();
    EXPECT_TRUE(ParseSendCommand("/send Rival psst"));
    for (int i = 0; i < 20; ++i)
        Frames([] { return true; });
    // Without the identity the message is neither sent nor shown; it stays in the queue.
    EXPECT_EQ(Client().Queue().size(), 1u);
    EXPECT_EQ(m_menu->Calls(), "");
    // Brings the nick for the name, again matched without regard to case, and so releases the
    // waiting message to "rnick".
    Client().OnPlayerInfo(38, "Rival", "", "", "", "", "rnick", "", 0);
    ASSERT_TRUE(Frames([] { return !g_rivalGot.empty(); }));
    EXPECT_EQ(g_rivalGot[0], "private pnick|player|psst");
    EXPECT_TRUE(Client().Queue().empty());
    // The sender sees the line only once it has gone out, between the colour marks that set
    // private lines apart.
    EXPECT_EQ(m_menu->Calls(), "vexlink(@color:255,0,0,255 player > psst @color:255,255,255,255 |0)chat(0)");
    m_menu->ClearCalls();
    // The library addresses a target by nick, so the rival writes to "pnick" and not to "player".
    ASSERT_TRUE(m_rival->SendToTarget("pnick", "back @ you"));
    ASSERT_TRUE(Frames([&] { return !m_menu->Calls().empty(); }));
    EXPECT_EQ(m_menu->Calls(),
              "vexlink(@color:255,0,0,255 rival [rnick] > back @@ you @color:255,255,255,255 |0)chat(0)");
}

TEST_F(ChatTest, AFailedLookUpTurnsEveryQueuedMessageIntoTheFailureLine) {
    StartChat(false);
    m_menu->ClearCalls();
    // The text comes first and the name second, the reverse of the pairs that Queue() returns.
    Client().QueuePrivateMessage("one", "ghost");
    Client().QueuePrivateMessage("two", "other");
    // The failed answer carries no name, so it cannot be matched to one message and fails every
    // waiting one.
    Client().OnPlayerInfo(39, "", "", "", "", "", "", "", 7);
    ASSERT_TRUE(Frames([&] { return Client().Queue().empty(); }));
    const std::string calls = m_menu->Calls();
    EXPECT_NE(calls.find("@color:255,0,0,255 player > NetworkVexlink/ErrorSend_Failed"), std::string::npos) << calls;
    EXPECT_NE(calls.find("ghost"), std::string::npos) << calls;
    EXPECT_NE(calls.find("other"), std::string::npos) << calls;
    // The failure line names the receiver but does not repeat the text of the message.
    EXPECT_EQ(calls.find("one"), std::string::npos) << calls;
    EXPECT_TRUE(ServerLines(0, "PRIVMSG").empty());
}

TEST_F(ChatTest, ARoomPartsTheChannelAndTheLobbyJoinsItAgain) {
    StartChat();
    EXPECT_EQ(ServerLines(0, "JOIN"), std::vector<std::string>{"JOIN :#LobbyGrp7.5"});
    // The server id stays 7, so the part is caused by the room state and its group id alone.
    Client().SetLobby(LobbyStateInRoom, Room5, 7);
    ASSERT_TRUE(Frames([&] { return m_server.Members("#LobbyGrp7.5").empty(); }));
    EXPECT_EQ(ServerLines(0, "PART"), std::vector<std::string>{"PART #LobbyGrp7.5 :"});
    EXPECT_FALSE(Client().CanSend());
    m_menu->ClearCalls();
    // Outside a channel the line is dropped without an echo, so the player is not shown a line
    // that nobody received.
    Client().SendToChannel("nobody hears");
    EXPECT_EQ(m_menu->Calls(), "");
    Client().SetLobby(LobbyStateInLobby, 5, 7);
    ASSERT_TRUE(Frames([&] { return m_server.Members("#LobbyGrp7.5").size() == 1; }));
    EXPECT_TRUE(Client().CanSend());
    // The state is still that of a lobby; group 0 alone means there is no channel to be in.
    Client().SetLobby(LobbyStateInLobby, 0, 0);  // the top of the lobby tree
    ASSERT_TRUE(Frames([&] { return m_server.Members("#LobbyGrp7.5").empty(); }));
    EXPECT_FALSE(Client().CanSend());
    // Covers the whole test, including the line sent from the room.
    EXPECT_TRUE(ServerLines(0, "PRIVMSG").empty());
}

TEST_F(ChatTest, ATextCarryingALineBreakSendsNothingAndItsSenderSeesTheRefusal) {
    StartChat();
    StartRival();
    const std::string refusal =
        "vexlink(@color:255,0,0,255 player > NetworkVexlink/ErrorSend_LineBreak @color:255,255,255,255 |0)chat(0)";
    // The pair and each character alone: either of them is enough for a refusal.
    for (const char* text : {"hi\r\nQUIT :bye", "a\nb", "c\rd"}) {
        m_menu->ClearCalls();
        Client().SendToChannel(text);
        // No frame has run since the send, so the refusal is shown at once and the text itself is
        // not echoed.
        EXPECT_EQ(m_menu->Calls(), refusal) << "nothing echoed for " << text;
    }
    m_menu->ClearCalls();
    EXPECT_TRUE(ParseSendCommand("/send rival hi\nQUIT :bye"));
    EXPECT_EQ(m_menu->Calls(), refusal);
    EXPECT_TRUE(Client().Queue().empty()) << "a refused private message waits for nobody";
    // Lines arrive in the order they were sent, so this accepted one works as a marker: had a
    // refused text gone out, the rival would have received it first.
    Client().SendToChannel("after");
    ASSERT_TRUE(Frames([] { return !g_rivalGot.empty(); }));
    EXPECT_EQ(g_rivalGot, std::vector<std::string>{"group pnick|player|after"});
    EXPECT_TRUE(ServerLines(0, "QUIT").empty());
    EXPECT_TRUE(ServerLines(0, "PRIVMSG rnick").empty());
    // Had the embedded QUIT been sent as a command, the server would have closed this connection.
    EXPECT_FALSE(m_server.IsClosed(0));
}

TEST_F(ChatTest, AMalformedFrameDropsTheChatWithItsReasonLoggedUntilItConnectsAgain) {
    const std::filesystem::path log = m_folder.Path() / "chat.log";
    // Sends the log to a file in the test's folder, so that the reason for the drop can be read
    // back.
    QN::InitLog(log.string().c_str(), 0);
    StartChat();
    // A frame announcing 8191 bytes.
    m_server.SendBytes(0, {0x1F, 0xFF, 0, 0, 0});
    ASSERT_TRUE(Frames([&] { return !Client().CanSend(); }));
    EXPECT_TRUE(Client().ChatError());
    // Gives the client more frames after the drop, to show that it neither reconnects by itself
    // nor logs the reason again.
    for (int i = 0; i < 5; ++i)
        Frames([] { return true; });
    EXPECT_FALSE(Client().CanSend());
    // The first two bytes, 0x1F and 0xFF, give 0x1FFF, which is 8191, one more than the limit
    // named in the line expected below.
    const std::string text = QNTest::ReadFile(log);
    const std::string line = "The chat connection was dropped: a frame longer than 8190 bytes arrived.";
    const size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find("The chat connection was dropped", at + 1), std::string::npos) << "logged once: " << text;
    // Connected and registered again, the channel is joined again and lines go.
    Client().DisconnectChat();
    // A new connection starts unregistered, so the player info is fed in again. The lobby fields
    // are still set from StartChat, which is why the channel is joined without another SetLobby.
    ASSERT_TRUE(Client().ConnectChat());
    Client().OnPlayerInfo(38, "PLAYER", "", "", "", "", "pnick", "", 0);
    ASSERT_TRUE(Frames([&] { return Client().CanSend(); }));
    // Closes the log before the fixture removes the folder that holds it.
    QN::CloseLogFile();
}

TEST_F(ChatTest, TheClientsEndQuitsTheChat) {
    StartChat();
    // The manager is gone from here on, so only the server is pumped, until it has read the
    // goodbye and seen the connection close.
    DestroyManager();
    EXPECT_EQ(IRCGetObject(), nullptr);
    ASSERT_TRUE(OnlineTest::Eventually([&] { m_server.Pump(); }, [&] { return m_server.IsClosed(0); }));
    // The goodbye has an empty reason, and it has to be sent before the socket closes for the
    // server to record it.
    EXPECT_EQ(ServerLines(0, "QUIT"), std::vector<std::string>{"QUIT :"});
}

}  // namespace
