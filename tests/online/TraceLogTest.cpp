/*
 * Checks the trace log from the single line up to a live proxy connection: the format of a line,
 * the naming and redacting of messages, the filters by level and id, the open modes and the
 * rotation of old files. The fixture fixes the time zone, the clock and a temporary folder, so
 * whole lines can be compared as text. Tests write through the log and then read the file back
 * while it is still open, which requires that each line has reached the file when the call
 * returns.
 */
#include "online/TraceLog.h"
#include "online/DataList.h"
#include "online/GSMessage.h"
#include "online/GameMessage.h"
#include "online/ProxyConnection.h"
#include "online/ProxyHandler.h"

#include "NetTestSupport.h"
#include "OnlineBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

// The time stamps in UTC for the test's duration.
class UtcZone {
public:
    // The old value is copied into a string because setenv may invalidate the text that getenv
    // returned. tzset makes the C library take up the new zone.
    UtcZone() {
        if (const char* zone = std::getenv("TZ"))
            m_old = zone;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // An unset TZ is not the same as an empty one, so the optional decides between restoring the
    // value and removing the variable.
    ~UtcZone() {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_old;
};

// 1,000,000 s after the epoch.
constexpr const char* kStamp = "[12/01/1970, 13:46:40]";

clDataList Items(std::initializer_list<const char*> texts) {
    clDataList list;
    for (const char* text : texts)
        list.AddString(text);
    return list;
}

clDataList Result(uint8_t request, const clDataList& list) {
    clDataList body;
    body.AddBinary(&request, 1);
    body.AddList(list);
    return body;
}

// Lobby(3, Items({"p"})) gives [3, ["p"]]; the sub-id in front is what the log names and filters
// by.
clDataList Lobby(int32_t subId, const clDataList& payload) {
    clDataList body;
    body.AddLong(subId);
    body.AddList(payload);
    return body;
}

class TraceLogTest : public ::testing::Test {
protected:
    TraceLogTest() : m_trace(&m_clock) {}

    void OpenFile(int32_t mode = clTraceLog::kCreate) {
        m_trace.SetFileName(File().c_str());
        ASSERT_TRUE(m_trace.Open(mode));
    }
    // The suffix selects a rotated file, so File(".1") is trace.log.1.
    std::string File(const std::string& suffix = "") const { return (m_folder.Path() / "trace.log").string() + suffix; }
    std::string Contents(const std::string& suffix = "") const { return QNTest::ReadFile(File(suffix)); }

    bool Trace(uint8_t id, const clDataList& body) {
        clGSMessage message(nullptr, id, 0, 8, 11, &body);
        return m_trace.TraceMessage(5, "", "PROXY", "RCV", message);
    }

    // The order of the members matters: the zone is set before the log exists and restored after
    // it is gone, and the clock outlives the log that holds its address.
    UtcZone m_zone;
    QNTest::TempDir m_folder;
    // The clock starts at 1,000,000 s, which is 11 days and 49,600 s, or 13:46:40 on 12 January
    // 1970. The stamp thus puts the day before the month.
    OnlineTest::FakeClock m_clock;
    clTraceLog m_trace;
};

TEST_F(TraceLogTest, ATextLineHasItsStampTagModuleAndText) {
    OpenFile();
    // With an empty second argument the module stands in the second bracket; a filled one, such as
    // FIRST below, takes its place.
    EXPECT_TRUE(m_trace.TraceText(5, "", "PROXY", "RCV", "the text"));
    EXPECT_TRUE(m_trace.TraceText(5, "FIRST", "PROXY", "SND", "more"));
    EXPECT_EQ(Contents(), std::string(kStamp) + " [RCV] [PROXY] [the text]\n" + kStamp + " [SND] [FIRST] [more]\n");
    // A level below the minimum is refused with false and writes nothing, for texts and messages
    // alike.
    m_trace.SetMinimumLevel(6);
    EXPECT_FALSE(m_trace.TraceText(5, "", "PROXY", "RCV", "low"));
    clGSMessage message(nullptr, 58, 0, 8, 11, nullptr);
    EXPECT_FALSE(m_trace.TraceMessage(5, "", "PROXY", "RCV", message));
    EXPECT_EQ(Contents().find("low"), std::string::npos);
}

TEST_F(TraceLogTest, MessagesAreRenderedWithTheirNames) {
    struct Row {
        const char* name;
        uint8_t id;
        clDataList body;
        std::string text;
    };
    // Here a lobby name stands before the sub-id list. Sub-id 38 makes the payload a result, and
    // its request byte 2 is then named from the lobby's own messages, not from the general ones as
    // 102 is in the first row.
    clDataList wrapped;
    wrapped.AddString("lobbyname");
    wrapped.AddList(Lobby(38, Result(2, Items({"x"}))));
    const Row rows[] = {
        {"result", 38, Result(102, Items({"a"})), "[GSSUCCESS] [ LOGIN [\"a\" ]]\n"},
        {"lobby", 209, Lobby(3, Items({"p"})), "[LOBBY_MSG] [ LB_LOBBYSERVERJOIN [\"p\" ]]\n"},
        {"wrapped lobby result", 209, wrapped,
         "[LOBBY_MSG] [\"lobbyname\" [ GSSUCCESS [ LB_LOBBYSERVERADMLOGIN [\"x\" ]]\n"},
        {"login", 102, Items({"player", "secret"}), "[LOGIN] <redacted>\n"},
        {"new user", 1, Items({"player", "secret"}), "[NEWUSERREQUEST] <redacted>\n"},
        {"modify user", 98, Items({"secret"}), "[MODIFYUSER] <redacted>\n"},
        {"other", 58, Items({"z"}), "[STILLALIVE] [\"z\" ]\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clGSMessage message(nullptr, row.id, 0, 8, 11, &row.body);
        ExtAlloc::string text;
        clTraceLog::MessageText(message, text);
        if (!row.text.empty()) {
            EXPECT_EQ(std::string(text.c_str()), row.text);
        }
        // Three rows carry this word in their body, so the check fails if a password-bearing
        // message is rendered in full.
        EXPECT_EQ(std::string(text.c_str()).find("secret"), std::string::npos);
        EXPECT_EQ(text.back(), '\n');
    }
    // A game message is rendered by its own AppendText, and MessageText must add nothing to it.
    const uint8_t payload[] = {240, 1, 2};
    clGameMessage game(nullptr, 3, 4, 0, payload, sizeof payload);
    ExtAlloc::string expected;
    game.AppendText(expected);
    ExtAlloc::string text;
    clTraceLog::MessageText(game, text);
    EXPECT_EQ(text, expected);
}

TEST_F(TraceLogTest, OnlyEnabledIdsAreTraced) {
    OpenFile();
    EXPECT_TRUE(Trace(38, Result(102, Items({"a"}))));
    EXPECT_NE(Contents().find("GSSUCCESS"), std::string::npos) << "an empty set traces everything";

    // Once an id is enabled the set becomes a filter. Message 38 is now left out although it
    // answers request 102, because its own id counts. A filtered message still returns true; false
    // is for a lobby message in which no sub-id can be found.
    m_trace.EnableId(102);
    m_trace.EnableId(209);
    const size_t before = Contents().size();
    EXPECT_TRUE(Trace(38, Result(102, Items({"a"}))));
    EXPECT_TRUE(Trace(209, Lobby(3, Items({"p"})))) << "sub-id 3 is not enabled";
    EXPECT_FALSE(Trace(209, clDataList())) << "no sub-id";
    EXPECT_EQ(Contents().size(), before);
    clDataList wrapped;
    wrapped.AddString("lobby");
    wrapped.AddList(Lobby(3, Items({"p"})));
    EXPECT_TRUE(Trace(209, wrapped)) << "the wrapped message's sub-id is 3";
    EXPECT_EQ(Contents().size(), before);
    // A lobby message needs both ids, 209 and its sub-id, before it is written.
    m_trace.EnableId(3);
    EXPECT_TRUE(Trace(209, Lobby(3, Items({"p"}))));
    EXPECT_EQ(Contents().substr(before), std::string(kStamp) + " [RCV] [PROXY] [LOBBY_MSG] [ LB_LOBBYSERVERJOIN [\"p\" ]]\n");
}

TEST_F(TraceLogTest, OpeningAppendsOrCreates) {
    m_folder.WriteFile("trace.log", "old\n");
    m_trace.SetFileName(File().c_str());
    ASSERT_TRUE(m_trace.Open(clTraceLog::kAppend));
    m_trace.TraceText(5, "", "M", "T", "x");
    EXPECT_EQ(Contents().substr(0, 4), "old\n");
    // Opening again needs no close in between, and kCreate empties the file, so "old" and "x" are
    // gone.
    ASSERT_TRUE(m_trace.Open(clTraceLog::kCreate));
    m_trace.TraceText(5, "", "M", "T", "y");
    EXPECT_EQ(Contents(), std::string(kStamp) + " [T] [M] [y]\n");
    // An unknown mode fails and also leaves the file that was open before closed.
    EXPECT_FALSE(m_trace.Open(2));
    EXPECT_FALSE(m_trace.IsOpen());
    m_trace.SetFileName("");
    EXPECT_FALSE(m_trace.Open(clTraceLog::kAppend));
}

TEST_F(TraceLogTest, TheFirstLineAfterTheRotationTimeRotatesTheFiles) {
    // Five older files fill all the places, so the rotation has to drop one: 4 moves to 5, 1 moves
    // to 2, and the current file becomes .1.
    for (int i = 1; i <= 5; ++i)
        m_folder.WriteFile("trace.log." + std::to_string(i), "generation " + std::to_string(i) + "\n");
    OpenFile();
    m_trace.SetNextRotation(1000010);
    m_trace.TraceText(5, "", "M", "T", "before");
    // The clock now stands exactly at 1,000,010, which does not rotate yet; one second later does.
    m_clock.Advance(10);
    m_trace.TraceText(5, "", "M", "T", "still before");
    EXPECT_EQ(Contents(".1"), "generation 1\n");
    m_clock.Advance(1);
    m_trace.TraceText(5, "", "M", "T", "after");
    EXPECT_EQ(Contents(".5"), "generation 4\n") << "the oldest is gone";
    EXPECT_EQ(Contents(".2"), "generation 1\n");
    EXPECT_NE(Contents(".1").find("still before"), std::string::npos);
    EXPECT_EQ(Contents().find("before"), std::string::npos);
    EXPECT_NE(Contents().find("after"), std::string::npos);
    // The next time is counted from the moment of the rotation, 1,000,011, and not from the
    // planned 1,000,010.
    EXPECT_EQ(m_trace.NextRotation(), 1000011u + clTraceLog::kRotationSeconds);
}

class SilentReceiver : public clProxyHandler {
public:
    void ServiceMessage(uint16_t, uint32_t, const clDataList*) override {}
};

TEST_F(TraceLogTest, AProxyConnectionTracesWhatItReceives) {
    OnlineTest::IsolatedRegistry registry;
    OpenFile();
    OnlineSim::Behaviour behaviour;
    behaviour.router.enabled = true;
    behaviour.router.ticket = "ticket-1";
    // Makes the simulated proxy refuse request 102, the log-in, so that the connection ends up not
    // logged in.
    behaviour.router.failures[102] = 9;
    behaviour.echo = false;
    OnlineSim::Server proxy(behaviour);
    ASSERT_TRUE(proxy.Start());
    SilentReceiver receiver;
    clProxyConnection connection("127.0.0.1", proxy.TcpPort(), &receiver, &m_trace, 7);
    connection.SetClock(&m_clock);
    ASSERT_TRUE(connection.Login("player", "1.0"));
    // Server and client share this thread, so both must be pumped in turn for the exchange to
    // advance.
    ASSERT_TRUE(OnlineTest::Eventually(
        [&] {
            proxy.Pump();
            connection.Pump(100);
        },
        [&] { return connection.State() == clProxyConnection::kNotLoggedIn; }));
    const std::string contents = Contents();
    // The refusal leaves two lines: the received message itself and the connection's own remark
    // about it.
    EXPECT_NE(contents.find(std::string(kStamp) + " [RCV] [PROXY] [GSFAIL] [ LOGIN "), std::string::npos)
        << contents;
    EXPECT_NE(contents.find(" [RCV] [PROXY] [GSFAIL when receiving LOGIN ("), std::string::npos) << contents;

    // Nothing is expected to listen on port 1, so Login itself returns false and the failure is
    // traced with address and port.
    clProxyConnection unreachable("127.0.0.1", 1, &receiver, &m_trace, 8);
    unreachable.SetClock(&m_clock);
    EXPECT_FALSE(unreachable.Login("player", "1.0"));
    EXPECT_NE(Contents().find("[Connection to proxy @ 127.0.0.1:1 failed]"), std::string::npos);
}

}  // namespace
