/*
 * These tests drive the lobby module from both ends. Reply tests queue a message 209 built from
 * text, let the module dispatch it and compare the callbacks, which a recording target writes as
 * lines into one shared log. Request tests log the module in to a simulated lobby server and
 * compare the lists that arrive there. The last test runs the whole client core against the
 * simulator, where each step waits for the callback line of the step before it.
 */
#include "online/ClientCore.h"
#include "online/Connection.h"
#include "online/CurMessage.h"
#include "online/DataList.h"
#include "online/LobbyCallbacks.h"
#include "online/LobbyModule.h"
#include "online/LobbySrvConnectionList.h"
#include "online/MsgQueue.h"
#include "online/ScoreRecord.h"
#include "tools/onlinesim/SimWire.h"

#include "LobbyTestSupport.h"
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using OnlineTest::Eventually;
using OnlineTest::Parse;
using OnlineTest::Render;

// The recording lambdas capture nothing, so their log has to be global. Whoever uses Recorder must
// clear it first, or lines of an earlier test would remain.
std::vector<std::string> g_calls;

// Flags pass through here too: a bool converts to int32_t and is written as 0 or 1.
std::string N(int32_t value) {
    return std::to_string(value);
}

// The library's target with the operations the tests look at written down.
clLobbyCB* Recorder() {
    auto* target = new clLobbyCB();
    target->onRoomCreate = [](int32_t r, int32_t e, const char* t, int32_t g, int32_t s) {
        g_calls.push_back("RoomCreate " + N(r) + " " + N(e) + " " + t + " " + N(g) + " " + N(s));
    };
    target->onGroupInfoGet = [](int32_t r, int32_t e, int32_t g) {
        g_calls.push_back("GroupInfoGet " + N(r) + " " + N(e) + " " + N(g));
    };
    target->onMemberGroupLeave = [](const char* name, int32_t g, int32_t o) {
        g_calls.push_back(std::string("MemberGroupLeave ") + name + " " + N(g) + " " + N(o));
    };
    target->onPlayerGroupGet = [](const char* name, int32_t b, int32_t a) {
        g_calls.push_back(std::string("PlayerGroupGet ") + name + " " + N(b) + " " + N(a));
    };
    // Each record becomes its name, a colon and its values, each closed by a semicolon: ann with 1
    // and 2 gives " ann:1;2;", and bo without values gives " bo:".
    target->onScoreSubmission = [](int32_t a, int32_t r, int32_t e, const clScoreRecord* records, int32_t count) {
        std::string line = "ScoreSubmission " + N(a) + " " + N(r) + " " + N(e) + " " + N(count);
        for (int32_t i = 0; i < count; ++i) {
            line += std::string(" ") + records[i].name + ":";
            for (uint16_t k = 0; k < records[i].count; ++k)
                line += N(records[i].values[k]) + ";";
        }
        g_calls.push_back(line);
    };
    // Only name, g, s and game go into the line, so a test that expects it says nothing about the
    // other arguments.
    target->onSubGroupInfo = [](int32_t, const char* name, int32_t g, int32_t s, int32_t, int32_t, int32_t,
                                const char*, const char*, const char* game, const char*, const char*,
                                const uint8_t*, uint32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                                const char*, int32_t) {
        g_calls.push_back(std::string("SubGroupInfo ") + name + " " + N(g) + " " + N(s) + " " + game);
    };
    // The " z" is added when the data is followed by a zero byte. This reads data[length], one
    // past the counted bytes, so the module has to hand over length + 1 readable bytes whenever
    // data isn't null.
    target->onSubGroupBasicInfo = [](int32_t, const char* name, int32_t g, int32_t s, int32_t, int32_t, int32_t,
                                     const char*, const char*, const char* game, const uint8_t* data,
                                     uint32_t length, int32_t, int32_t, int32_t) {
        g_calls.push_back(std::string("SubGroupBasicInfo ") + name + " " + N(g) + " " + N(s) + " " + game + " " +
                          N(static_cast<int32_t>(length)) + (data && data[length] == 0 ? " z" : ""));
    };
    target->onGroupBasicInfo = [](int32_t, const char* name, int32_t g, int32_t s, int32_t, int32_t, int32_t,
                                  const char*, const char*, const char*, const uint8_t*, uint32_t, int32_t, int32_t,
                                  int32_t) {
        g_calls.push_back(std::string("GroupBasicInfo ") + name + " " + N(g) + " " + N(s));
    };
    // The groups stand in brackets and are followed by count, origin, v6, joined and v7. "ann 1
    // [5] 1 7 9 0 4" therefore means flag 1, the single group 5, origin 7, v6 9, joined 0 and v7
    // 4.
    target->onMemberGroupJoin = [](const char* name, bool flag, const int32_t* groups, int32_t count, int32_t origin,
                                   const char*, const char*, int32_t v6, const uint8_t*, uint32_t, int32_t joined,
                                   int32_t v7) {
        std::string line = std::string("MemberGroupJoin ") + name + " " + N(flag) + " [";
        for (int32_t i = 0; i < count; ++i)
            line += N(groups[i]) + (i + 1 < count ? "," : "");
        g_calls.push_back(line + "] " + N(count) + " " + N(origin) + " " + N(v6) + " " + N(joined) + " " + N(v7));
    };
    target->onLobbyDisconnected = [] { g_calls.push_back("LobbyDisconnected"); };
    target->onMatchStart = [](int32_t r, int32_t e, int32_t v, int32_t o) {
        g_calls.push_back("MatchStart " + N(r) + " " + N(e) + " " + N(v) + " " + N(o));
    };
    target->onWakeUp = [](int32_t o) { g_calls.push_back("WakeUp " + N(o)); };
    target->onLobbyLogin = [](int32_t r, int32_t e) { g_calls.push_back("LobbyLogin " + N(r) + " " + N(e)); };
    target->onLobbyJoin = [](int32_t r, int32_t e, const char* t, int32_t g, int32_t o) {
        g_calls.push_back("LobbyJoin " + N(r) + " " + N(e) + " " + t + " " + N(g) + " " + N(o));
    };
    target->onRoomJoin = [](int32_t r, int32_t e, const char* t, int32_t g, int32_t o) {
        g_calls.push_back("RoomJoin " + N(r) + " " + N(e) + " " + t + " " + N(g) + " " + N(o));
    };
    target->onGroupRemove = [](int32_t g, int32_t o) { g_calls.push_back("GroupRemove " + N(g) + " " + N(o)); };
    target->onMatchResults = [](int32_t r, int32_t e, int32_t v) {
        g_calls.push_back("MatchResults " + N(r) + " " + N(e) + " " + N(v));
    };
    return target;
}

// The leading 0 marks the short form, which arrives through the basic-info callbacks. "#3" stands
// for three bytes of binary data, the length reported in the expected lines.
const char* kShortRecord = "[0,room,5,7,1,2,3,t7,t8,game,#3,11,12,13]";

// The leading 1 marks the long form, which has two more numbers and four more texts at its end and
// arrives through onSubGroupInfo. The game is a parameter because the filter test needs records
// that differ in it.
std::string LongRecord(const std::string& game) {
    return "[1,room,5,7,1,2,3,t7,t8," + game + ",#0,11,12,13,14,15,a,b,c,d]";
}

class LobbyRepliesTest : public ::testing::Test {
protected:
    // The log outlives each test, so it is emptied before the module can write to it.
    void SetUp() override {
        g_calls.clear();
        ASSERT_TRUE(m_module.Prepare(&m_router, &m_queue, "me", "10.0.0.2", "255.0.0.0"));
    }

    // Queues message 209 with the body and lets the module handle what is queued.
    void Deliver(const std::string& body, uint32_t origin = 7) {
        const clDataList list = Parse(body);
        // The origin travels beside the body, not in it; with the default it is the 7 that ends
        // many of the expected lines.
        m_queue.Push(new CCurMessage(CurMessageIds::kLobby, &list, origin));
        for (uint16_t id = m_queue.PeekId(); id != 0; id = m_queue.PeekId()) {
            // PeekId gives 0 once the queue is empty. If Dispatch didn't make the queue shorter,
            // the message is taken out and deleted here, as the loop would otherwise meet the same
            // id forever.
            const size_t before = m_queue.Count();
            m_module.Dispatch(id);
            if (m_queue.Count() >= before)
                delete m_queue.Take(id);
        }
    }

    CConnection m_router;
    CMsgQueue m_queue;
    // The module gets the addresses of the router and the queue in SetUp. Being declared after
    // them it is destroyed before them, so this order must stay.
    CLobbyModule m_module{Recorder()};
};

// The name also becomes the suffix of the test's name, so it must be unique and may hold only
// letters, digits and underscores.
struct ReplyCase {
    const char* name;
    std::string body;
    std::vector<std::string> calls;
};

class LobbyReplyTable : public LobbyRepliesTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(LobbyReplyTable, ReachesItsCallback) {
    // The whole log is compared, so an extra callback or another order fails as well. An empty
    // list of calls means that the message must be dropped silently.
    Deliver(GetParam().body);
    EXPECT_EQ(g_calls, GetParam().calls);
}

// As the name in a score record this is too long: the row below expects the whole submission to
// turn into a failure with code 65 and no records.
const std::string k33(33, 'n');

// A reply is [38 or 39,[request,[values]]], with 38 for success and 39 for failure:
// [39,[12,[77,full]]] is request 12 failing with error 77 and a text. Other first numbers are
// notices. GroupInfoGet is reported as 39 even when 38 came in. An entry [1,2] for bob arrives as
// "2 1", and a closing "0 0" ends the list. In MembersOnly the message's group 5 is put before
// each member's own groups, so [8] becomes [5,8]; the two x fields cause no call.
INSTANTIATE_TEST_SUITE_P(
    Rows, LobbyReplyTable,
    ::testing::Values(
        ReplyCase{"RoomCreateFailure", "[39,[12,[77,full]]]", {"RoomCreate 39 77 full 0 0"}},
        ReplyCase{"RoomCreateSuccess", "[38,[12,[5,ok,7]]]", {"RoomCreate 38 0 ok 5 7"}},
        ReplyCase{"GroupInfoGetAlwaysAFailure", "[38,[9,[4,5]]]", {"GroupInfoGet 39 4 5"}},
        ReplyCase{"MatchStartResult", "[38,[17,[1]]]", {"MatchStart 38 0 1 7"}},
        ReplyCase{"LeaveNamesEveryGroup", "[51,[bob,1,2,3]]",
                  {"MemberGroupLeave bob 1 7", "MemberGroupLeave bob 2 7", "MemberGroupLeave bob 3 7"}},
        ReplyCase{"LeaveStopsAtTheFirstForeignElement", "[51,[bob,1,[x],3]]", {"MemberGroupLeave bob 1 7"}},
        ReplyCase{"PlayerGroupGetWithoutEntries", "[106,[bob]]", {"PlayerGroupGet bob 0 0"}},
        ReplyCase{"PlayerGroupGetEntries", "[106,[bob,[1,2]]]", {"PlayerGroupGet bob 2 1", "PlayerGroupGet bob 0 0"}},
        ReplyCase{"ScoresParse", "[71,[4,38,[[ann,[1,2]],[bo,[]]]]]", {"ScoreSubmission 4 38 0 2 ann:1;2; bo:"}},
        ReplyCase{"ScoreNameTooLong", "[71,[4,38,[[" + k33 + ",[1]]]]]", {"ScoreSubmission 4 39 65 0"}},
        ReplyCase{"ScoreFailure", "[71,[4,39,[12]]]", {"ScoreSubmission 4 39 12 0"}},
        ReplyCase{"ShortGroupRecord", std::string("[54,") + kShortRecord + "]",
                  {"SubGroupBasicInfo room 5 7 game 3 z"}},
        ReplyCase{"OverlongTextDropsTheMessage", "[106,[" + std::string(513, 'n') + "]]", {}},
        ReplyCase{"MembersOnly", "[53,[5,-2147483648,x,x,[[ann,1,a,b,#0,[],9,4],[bo,0,a,b,#0,[8],65535,2]]]]",
                  {"MemberGroupJoin ann 1 [5] 1 7 9 0 4", "MemberGroupJoin bo 0 [5,8] 2 7 65535 0 2"}},
        ReplyCase{"OwnAndSubGroups", std::string("[53,[5,320,") + kShortRecord + ",[" + kShortRecord + "]]]",
                  {"GroupBasicInfo room 5 7", "SubGroupBasicInfo room 5 7 game 3 z"}},
        ReplyCase{"WakeUp", "[6,[]]", {"WakeUp 7"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LobbyRepliesTest, LongGroupOutsideTheFilterIsRegisteredOnly) {
    // Both the bar and the comma separate names, so this text makes three entries.
    m_module.SetGameFilter("a|b, c");
    EXPECT_EQ(m_module.FilterCount(), 3u);
    // "B" doesn't match the entry "b", as case counts. The callback is held back, yet the record's
    // origin, server 7, is still registered, so the filter must not come before the registration.
    Deliver("[54," + LongRecord("B") + "]");
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(m_module.Servers()->HasServer(7));
    Deliver("[54," + LongRecord("b") + "]");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"SubGroupInfo room 5 7 b"}));
}

TEST_F(LobbyRepliesTest, EmptyFilterAcceptsAllAndEmptyConnectTextKeepsIt) {
    // Without any entry the filter lets every game through.
    EXPECT_TRUE(m_module.GamePasses("anything"));
    m_module.SetGameFilter("x");
    // An empty text in Connect doesn't mean "accept all": the filter "x" set before stays.
    m_module.Connect("", 1, 0);
    EXPECT_FALSE(m_module.GamePasses("anything"));
    EXPECT_TRUE(m_module.GamePasses("x"));
}

TEST_F(LobbyRepliesTest, RoomCreateFailureRegistersNothing) {
    // The failure has the same origin 7 as the success after it, so it is the result and not the
    // origin that decides about registering the server.
    Deliver("[39,[12,[77,full]]]");
    EXPECT_EQ(m_module.Servers()->ServerCount(), 0u);
    Deliver("[38,[12,[5,ok,7]]]");
    EXPECT_TRUE(m_module.Servers()->HasServer(7));
}

TEST_F(LobbyRepliesTest, EndNoticeWhileAServerIsKnownIsDroppedAndTheNextDispatched) {
    // A known server makes the difference here: as long as one is registered, the end notice must
    // not reach onLobbyDisconnected.
    m_module.Servers()->RegisterGroup(5, 7);
    Deliver("[43,[7]]");
    // The next message must still be handled after the dropped one, so WakeUp is the only line in
    // the log.
    Deliver("[6,[]]");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"WakeUp 7"}));
    EXPECT_EQ(m_queue.Count(), 0u);
}

TEST_F(LobbyRepliesTest, LosingTheLastServerEndsTheLobby) {
    m_module.Servers()->RegisterGroup(5, 7);
    // The disconnect doesn't call the target directly. It leaves messages in the server list,
    // which the loop below moves to the queue one at a time.
    ASSERT_TRUE(m_module.ServerDisconnect(7));
    while (CCurMessage* message = m_module.Servers()->NextMessage()) {
        m_queue.Push(message);
        // A false result means that the message is still queued, so it is removed here; without
        // that the inner loop wouldn't end.
        for (uint16_t id = m_queue.PeekId(); id != 0; id = m_queue.PeekId())
            if (!m_module.Dispatch(id))
                delete m_queue.Take(id);
    }
    // The group has to go before the lobby ends, so the order of the two lines matters.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"GroupRemove 5 7", "LobbyDisconnected"}));
    EXPECT_FALSE(m_module.Connected());
}

// Requests, seen by a lobby server the module logged in to.
class LobbyRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        OnlineSim::Behaviour quiet;
        quiet.echo = false;
        m_routerServer.GetBehaviour() = quiet;
        m_lobby.GetBehaviour() = quiet;
        ASSERT_TRUE(m_routerServer.Start());
        ASSERT_TRUE(m_lobby.Start());
        ASSERT_TRUE(m_router.Connect("127.0.0.1", m_routerServer.TcpPort(), 1, 30, 0, 0));
        ASSERT_TRUE(m_module.Prepare(&m_router, &m_queue, "me", "10.0.0.2", "255.0.0.0"));
        // The order follows a real log-in: the group makes server 7 known, the join is requested,
        // the connection to the simulated lobby is opened and the log-in is confirmed. Only then
        // can the requests of the tests go out to server 7.
        CLobbySrvConnectionList& servers = *m_module.Servers();
        servers.RegisterGroup(5, 7);
        ASSERT_TRUE(servers.RequestServerJoin(7));
        ASSERT_TRUE(servers.OpenServer(7, "127.0.0.1", m_lobby.TcpPort(), 1, 0));
        ASSERT_TRUE(servers.OnServerLoggedIn(7));
    }

    // The last lobby message the server received.
    std::string Sent(size_t count) {
        // Both ends have to run for a message to arrive. The result of FirstFailedId is ignored,
        // so the call is there for what it does to the server connections. The count covers all
        // lobby messages since the start, so callers pass 1, 2, 3 and so on.
        Eventually([&] { m_lobby.Pump(); m_module.Servers()->FirstFailedId(); },
                   [&] { return m_lobby.ConnectionCount() > 0 && m_lobby.CountMessages(0, 209) >= count; });
        std::string last;
        // Without a connection an empty text is returned, so the caller's comparison fails and
        // Messages(0) isn't asked for a connection that doesn't exist.
        if (m_lobby.ConnectionCount() == 0)
            return last;
        // Each lobby message overwrites the one before it, which leaves the newest. If the
        // expected one didn't arrive in time, this is an older list or empty.
        for (const OnlineSim::Received& received : m_lobby.Messages(0)) {
            clDataList list;
            if (received.id == 209 && OnlineSim::ListFromBytes(received.body, list))
                last = Render(list);
        }
        return last;
    }

    OnlineSim::Server m_routerServer;
    OnlineSim::Server m_lobby;
    CConnection m_router;
    CMsgQueue m_queue;
    // Declared last so that it is destroyed before the connection and the queue it points to.
    CLobbyModule m_module{new clLobbyCB()};
};

TEST_F(LobbyRequestsTest, ListsAsTheServerReadsThem) {
    const uint8_t bytes[2] = {1, 2};
    // Arguments of -1 and null pointers add nothing to the list: with only the text given, the
    // group, 32 and the text remain.
    ASSERT_TRUE(m_module.UpdateGroupSettings(5, 7, -1, -1, -1, -1, -1, "__CLOSED_ROOM__", nullptr, -1, nullptr, -1));
    EXPECT_EQ(Sent(1), "[31,[5,32,__CLOSED_ROOM__]]");
    // Here 0 counts as a given value, unlike -1. The pair 0 and 1 isn't sent as it is but arrives
    // as the two numbers 514 and 16.
    ASSERT_TRUE(m_module.UpdateGroupSettings(5, 7, 0, 1, -1, -1, -1, nullptr, nullptr, -1, nullptr, -1));
    EXPECT_EQ(Sent(2), "[31,[5,514,16]]");
    // The list has another order than the arguments: the last one, 3, comes right after the
    // password, and the 7 before "x" arrives as 1.
    ASSERT_TRUE(m_module.RoomJoin(5, 7, "pw", 7, "x", 3));
    EXPECT_EQ(Sent(3), "[24,[5,pw,3,1,x]]");
    // The numbers are cut to 16 bits: 65537 - 65536 leaves 1, and -1 becomes 65535. The absent
    // second block of data still takes its place at the end, as an empty binary value.
    ASSERT_TRUE(m_module.CreateRoom(5, 7, "room", "t1", 65537, 2, -1, bytes, 2, nullptr, 0, "t2", "t3", "t4"));
    EXPECT_EQ(Sent(4), "[12,[5,room,t1,1,2,65535,#2,t2,t3,t4,#0]]");
    // The same cut applies here: 70000 - 65536 = 4464. The number also goes before the address,
    // although it is the last argument.
    ASSERT_TRUE(m_module.GameReady(5, 7, bytes, 2, "1.2.3.4", 70000));
    EXPECT_EQ(Sent(5), "[33,[5,#2,4464,1.2.3.4]]");
    ASSERT_TRUE(m_module.SendBinaryData(bytes, 2));
    EXPECT_EQ(Sent(6), "[42,[#2]]");
    // Server 99 was never registered, so the request is refused and the call returns false.
    EXPECT_FALSE(m_module.SendGroupRequest(CLobbyModule::EGroupRequest::GroupLeave, 5, 99)) << "unknown server";
}

TEST_F(LobbyRequestsTest, GroupRequestsCarryTheGroupAndTheirNumber) {
    using Alone = CLobbyModule::EGroupRequest;
    using WithNumber = CLobbyModule::EGroupNumberRequest;
    // These requests have the group as their only value, so a row needs just the request and the
    // list expected for it.
    const std::pair<Alone, const char*> alone[] = {
        {Alone::GroupLeave, "[8,[5]]"},          {Alone::GameStart, "[15,[5]]"},
        {Alone::GameConnected, "[34,[5]]"},      {Alone::GameFinished, "[35,[5]]"},
        {Alone::PlayerMatchStarted, "[44,[5]]"}, {Alone::MatchFinish, "[45,[5]]"},
        {Alone::PlayerMatchFinished, "[70,[5]]"},
    };
    // Sent waits for a total, so the counter goes on through the requests with a number further
    // down and isn't reset.
    size_t sent = 0;
    for (const auto& [request, expected] : alone) {
        ASSERT_TRUE(m_module.SendGroupRequest(request, 5, 7));
        EXPECT_EQ(Sent(++sent), expected);
    }
    // This form puts its number behind the group: [5,448] instead of [5].
    ASSERT_TRUE(m_module.SendGroupRequest(WithNumber::GroupInfoGet, 5, 7, 448));
    EXPECT_EQ(Sent(++sent), "[9,[5,448]]");
    ASSERT_TRUE(m_module.SendGroupRequest(WithNumber::MatchStart, 5, 7, 3));
    EXPECT_EQ(Sent(++sent), "[17,[5,3]]");
}

// The whole way against onlinesim: router log-in, lobby log-in, server join
// and log-in, a room created, joined and left, results sent and answered.
TEST(LobbyAgainstSim, RoomAndResultsRoundTrip) {
    // There is no fixture to empty the log here, and saw would accept a line that another test
    // left behind.
    g_calls.clear();
    OnlineSim::Behaviour behaviour;
    behaviour.echo = false;
    // One simulated server plays both the router and the lobby, so pumping it serves both
    // connections.
    behaviour.router.enabled = true;
    behaviour.lobby.enabled = true;
    OnlineSim::Server router(behaviour);
    ASSERT_TRUE(router.Start());
    OnlineTest::FakeClock clock;
    // The log-in calls below run before the first use of saw, so the clock is given the server to
    // pump.
    clock.PumpServer(&router);
    // The core gets only the bare pointer. The target is declared before the core and so is
    // destroyed after it.
    std::unique_ptr<clLobbyCB> target(Recorder());
    CClientCore core;
    core.SetClock(&clock);
    core.SetLobbyCallbacks(target.get());
    ASSERT_TRUE(core.ConnectToRouter("127.0.0.1", router.TcpPort()));
    ASSERT_TRUE(core.LoginRouter("player", "secret", "1.0", 0));
    // Pumps the server and both engines until the exact line is in the log. Lines are never
    // removed, so a line seen earlier counts at once; a step that is waited for needs a line of
    // its own.
    auto saw = [&](const std::string& line) {
        return Eventually(
            [&] {
                router.Pump();
                core.LoginEngine(500, 800);
                core.LobbyEngine(500, 800);
            },
            [&] { return std::find(g_calls.begin(), g_calls.end(), line) != g_calls.end(); });
    };
    ASSERT_TRUE(core.LobbyConnect("game", 1, 0));
    ASSERT_TRUE(saw("LobbyLogin 38 0"));
    // The notices name group 5 on server 7, the pair that the join and the room creation below
    // need.
    ASSERT_TRUE(saw("SubGroupBasicInfo Lobby 5 7 game 0"));
    ASSERT_TRUE(saw("MemberGroupJoin host 1 [5] 1 0 65535 0 0"));
    CLobbyModule& lobby = *core.LobbyModule();
    ASSERT_TRUE(lobby.Join(5, 7, "", 0));
    ASSERT_TRUE(saw("LobbyJoin 38 0 welcome 5 7"));
    EXPECT_TRUE(lobby.Connected());
    ASSERT_TRUE(lobby.CreateRoom(5, 7, "mine", "", 0, 0, 0, nullptr, 0, nullptr, 0, "", "", ""));
    // Rooms have the top bit in their ids; the new room comes as a long record.
    const std::string room = std::to_string(static_cast<int32_t>(0x80000064u));
    // As a signed number the id 0x80000064 is -2147483648 + 100 = -2147483548, and this is the
    // text expected in the log.
    ASSERT_TRUE(saw("RoomCreate 38 0 mine " + room + " 7"));
    ASSERT_TRUE(saw("SubGroupInfo mine " + room + " 7 game"));
    ASSERT_TRUE(lobby.RoomJoin(static_cast<int32_t>(0x80000064u), 7, "", 0, "", 0));
    ASSERT_TRUE(saw("RoomJoin 38 0 welcome " + room + " 7"));
    // The results must be created before a player can be added, and both come before sending. The
    // 100 given here comes back in both lines below, and the 5 as the player's only score.
    ASSERT_TRUE(core.MatchResultsCreate(100));
    ASSERT_TRUE(core.MatchResultsSetPlayer("player", 1, 5));
    ASSERT_TRUE(core.MatchResultsSend(static_cast<int32_t>(0x80000064u), 7));
    ASSERT_TRUE(saw("MatchResults 38 0 100"));  // the match id
    ASSERT_TRUE(saw("ScoreSubmission 100 38 0 1 player:5;"));
    ASSERT_TRUE(lobby.SendGroupRequest(CLobbyModule::EGroupRequest::GroupLeave, static_cast<int32_t>(0x80000064u), 7));
    ASSERT_TRUE(saw("GroupRemove " + room + " 7"));
    // Leaving the room removes only that group; the lobby joined before it must stay connected.
    EXPECT_TRUE(core.LobbyConnected());
}

}  // namespace
