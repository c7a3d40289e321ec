/*
 * Tests a login module from two sides. For replies, a built message is put in a queue, the
 * matching handler is called, and a recording object notes the callback as one line of text; no
 * connection is needed for that. For requests, the module is attached to a real connection to a
 * simulated server, and the test looks at which messages arrive and what their lists hold. Further
 * tests cover attaching and detaching and who owns the callback object.
 */
#include "online/ConnectElem.h"
#include "online/Connection.h"
#include "online/DataList.h"
#include "online/LoginModule.h"
#include "online/MsgQueue.h"
#include "tools/onlinesim/SimWire.h"

#include "NetTestSupport.h"
#include "ReplyItems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using OnlineTest::Eventually;
using OnlineTest::Message;
using OnlineTest::RecordingLogin;

// 512 characters is the longest text the handlers accept; the 513 variant is one too long and must
// stop the callback.
const std::string k512(512, 'm');
const std::string k513(513, 'm');

// One reply and the callback it should cause. In the items, t marks a text, w a two-byte number
// and d the wider number that codes and ports must have, so swapping d for w makes a reply
// malformed.
struct ParseCase {
    const char* name;
    uint8_t id;
    std::vector<std::string> items;
    // The request whose handler is run. For results this is also the number inside the reply,
    // while row 181 is a message of its own and has the same value in both places.
    uint8_t handler;
    std::string call;  // empty: no callback
};

// Values without a case of their own, 222 among them, go to the message of the day handler, so a
// new handler needs its case here or its rows will test the wrong one.
bool Handle(CLoginModule& module, uint8_t handler) {
    switch (handler) {
    case CLoginModule::kNewUserRequest: return module.HandleNewUserRequest();
    case CLoginModule::kPlayerInfo: return module.HandlePlayerInfo();
    case CLoginModule::kLoginWaitModule: return module.HandleLoginWaitModule();
    case CLoginModule::kJoinWaitModule: return module.HandleJoinWaitModule();
    case CLoginModule::kModifyUser: return module.HandleModifyUser();
    case CLoginModule::kLogin: return module.HandleLogin();
    case CLoginModule::kSystemPage: return module.HandleSystemPage();
    default: return module.HandleMessageOfTheDay();
    }
}

class LoginParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(LoginParseTest, CallsBackOnlyForWellFormedReplies) {
    const ParseCase& row = GetParam();
    CMsgQueue queue;
    RecordingLogin callbacks;
    CLoginModule module(nullptr, nullptr);
    module.SetLoginCallbacks(&callbacks);
    // The handlers read from the queue alone, so a null connection is enough here.
    ASSERT_TRUE(module.Attach(nullptr, &queue));
    queue.Push(Message(row.id, row.items));
    // The return value has to agree with the callback: true exactly when the reply could be read
    // and was passed on.
    EXPECT_EQ(Handle(module, row.handler), !row.call.empty());
    EXPECT_EQ(queue.Count(), 0u) << "the handler takes its reply even when it cannot read it";
    if (row.call.empty()) {
        EXPECT_TRUE(callbacks.calls.empty());
    } else {
        // Comparing the whole vector also catches a callback that is made twice.
        EXPECT_EQ(callbacks.calls, std::vector<std::string>{row.call});
    }
    EXPECT_FALSE(Handle(module, row.handler)) << "nothing queued any more";
}

// The framework requires these names to be unique and made of letters, digits or underscores.
std::string Name(const ::testing::TestParamInfo<ParseCase>& info) {
    return info.param.name;
}

// A recorded call lists its name, 38 for success or 39 for failure, the data and last the code,
// which is 0 on success. "5:512" gives the lengths of the two texts. PlayerInfo reorders its
// texts: a to g on the wire arrive as b c d e f a g. On failure the seven texts are empty, which
// leaves the run of spaces before the 3. Host names may have up to 131 characters. SystemPage has
// no result wrapper; its number and text come directly.
INSTANTIATE_TEST_SUITE_P(
    Rows, LoginParseTest,
    ::testing::Values(
        ParseCase{"LoginSuccess", 38, {"b:102", "L"}, 102, "Login 38 0"},
        ParseCase{"LoginSuccessWithoutData", 38, {"b:102"}, 102, "Login 38 0"},
        ParseCase{"LoginFail501", 39, {"b:102", "L", "d:501"}, 102, "Login 39 501"},
        ParseCase{"TwoByteRequestId", 38, {"w:102", "L"}, 102, ""},
        ParseCase{"FailWithoutCode", 39, {"b:102", "L"}, 102, ""},
        ParseCase{"FailWithShortCode", 39, {"b:102", "L", "w:501"}, 102, ""},
        ParseCase{"NotAResult", 102, {"b:102", "L"}, 102, ""},
        ParseCase{"WaitModuleLogin", 38, {"b:77", "L"}, 77, "LoginWaitModule 38 0"},
        ParseCase{"NewUser", 39, {"b:1", "L", "d:17"}, 1, "NewUserRequest 39 17"},
        ParseCase{"ModifyUser", 38, {"b:98", "L"}, 98, "ModifyUser 38 0"},
        ParseCase{"MotdOf512", 38, {"b:222", "L", "t:hello", "t:" + k512}, 222, "MessageOfTheDay 38 5:512 0"},
        ParseCase{"MotdOf513", 38, {"b:222", "L", "t:hello", "t:" + k513}, 222, ""},
        ParseCase{"MotdFirstOf513", 38, {"b:222", "L", "t:" + k513, "t:x"}, 222, ""},
        ParseCase{"MotdMissingText", 38, {"b:222", "L", "t:hello"}, 222, ""},
        ParseCase{"MotdFail", 39, {"b:222", "L", "d:9"}, 222, "MessageOfTheDay 39 0:0 9"},
        ParseCase{"JoinWaitModule", 38, {"b:93", "L", "t:10.0.0.2", "d:6001"}, 93,
                  "JoinWaitModule 38 10.0.0.2 6001 0"},
        ParseCase{"JoinWaitModuleTwoBytePort", 38, {"b:93", "L", "t:10.0.0.2", "w:6001"}, 93, ""},
        ParseCase{"JoinWaitModuleHostOf131", 38, {"b:93", "L", "t:" + std::string(131, 'h'), "d:1"}, 93,
                  "JoinWaitModule 38 " + std::string(131, 'h') + " 1 0"},
        ParseCase{"JoinWaitModuleHostOf132", 38, {"b:93", "L", "t:" + std::string(132, 'h'), "d:1"}, 93, ""},
        ParseCase{"PlayerInfoPermuted", 38, {"b:19", "L", "t:a", "t:b", "t:c", "t:d", "t:e", "t:f", "t:g"}, 19,
                  "PlayerInfo 38 b c d e f a g 0"},
        ParseCase{"PlayerInfoSixTexts", 38, {"b:19", "L", "t:a", "t:b", "t:c", "t:d", "t:e", "t:f"}, 19, ""},
        ParseCase{"PlayerInfoTextOf513", 38, {"b:19", "L", "t:a", "t:" + k513, "t:c", "t:d", "t:e", "t:f", "t:g"},
                  19, ""},
        ParseCase{"PlayerInfoFail", 39, {"b:19", "L", "d:3"}, 19, "PlayerInfo 39        3"},
        ParseCase{"SystemPage", 181, {"d:7", "t:page"}, 181, "SystemPage 7 page"},
        ParseCase{"SystemPageWithoutText", 181, {"d:7"}, 181, ""},
        ParseCase{"SystemPageOf513", 181, {"d:7", "t:" + k513}, 181, ""}),
    Name);

TEST(LoginModule, AttachesOnceAndAnswersFalseWithoutConnection) {
    CMsgQueue queue;
    CConnection connection;
    CLoginModule module(new clLoginCB(), nullptr);
    // Before Attach each of these requests returns false instead of using a connection that is not
    // there.
    EXPECT_FALSE(module.JoinWaitModule());
    EXPECT_FALSE(module.LoginRouter("u", "p", "v", 1));
    EXPECT_FALSE(module.RequestMOTD("en"));
    EXPECT_FALSE(module.Connect("127.0.0.1", 1));
    ASSERT_TRUE(module.Attach(&connection, &queue));
    EXPECT_FALSE(module.Attach(&connection, &queue));
    // Detach clears the connection, and after it the module accepts an Attach again; without it
    // the second one is refused.
    module.Detach();
    EXPECT_EQ(module.Connection(), nullptr);
    EXPECT_TRUE(module.Attach(&connection, &queue));
}

// A global because the lambda stored in onLogin captures nothing.
int g_defaultLogins = 0;

TEST(LoginModule, DefaultTargetCallsItsPointersUntilReplaced) {
    CMsgQueue queue;
    auto* defaults = new clLoginCB();
    CLoginModule module(defaults, nullptr);
    module.Attach(nullptr, &queue);
    queue.Push(Message(38, {"b:102", "L"}));
    EXPECT_TRUE(module.HandleLogin()) << "no pointer set: nothing is called";
    g_defaultLogins = 0;
    // Adding the result rather than setting a flag shows both the value and the number of calls:
    // one call gives 38, two would give 76.
    defaults->onLogin = [](int32_t result, int32_t) { g_defaultLogins += result; };
    queue.Push(Message(38, {"b:102", "L"}));
    EXPECT_TRUE(module.HandleLogin());
    EXPECT_EQ(g_defaultLogins, 38);

    RecordingLogin game;
    // The pointer in defaults is dangling from here on and must not be used again.
    module.SetLoginCallbacks(&game);  // destroys the default object
    RecordingLogin other;
    module.SetLoginCallbacks(&other);  // never destroys the game's
    // Only the object set last is told: other records the loss and game stays empty.
    module.ConnectionLost();
    EXPECT_TRUE(game.calls.empty());
    EXPECT_EQ(other.calls, std::vector<std::string>{"RouterDisconnected"});
}

// Requests over a connection without the key exchange: encrypted ones are
// refused, plain ones go out with their lists.
TEST(LoginModule, RequestsAndTheirLists) {
    OnlineSim::Behaviour behaviour;
    behaviour.echo = false;
    OnlineSim::Server server(behaviour);
    ASSERT_TRUE(server.Start());
    OnlineTest::FakeClock clock;
    CConnection connection;
    connection.SetClock(&clock);
    ASSERT_TRUE(connection.Connect("127.0.0.1", server.TcpPort(), 1, 30, 0, 0));
    CMsgQueue queue;
    CLoginModule module(new clLoginCB(), nullptr);
    ASSERT_TRUE(module.Attach(&connection, &queue));

    // These three carry a password, and without the key exchange they return false. The zero
    // counts further down confirm that nothing was sent either.
    EXPECT_FALSE(module.LoginRouter("user", "secret", "1.0", 1));
    EXPECT_FALSE(module.ModifyAccount("secret", "a", "b", "c", "d"));
    EXPECT_FALSE(module.CreateAccount("1.0", "user", "secret", "a", "b", "c", "d"));
    EXPECT_TRUE(module.JoinWaitModule());
    EXPECT_TRUE(module.RequestPlayerInfo("someone"));
    EXPECT_TRUE(module.RequestMOTD("de"));
    // The message of the day was requested last and the stream keeps its order, so once it has
    // arrived the earlier requests have too. That makes the zero counts below meaningful.
    ASSERT_TRUE(Eventually([&] { server.Pump(); connection.Pump(); },
                           [&] { return server.CountMessages(0, CLoginModule::kMessageOfTheDay) == 1; }));
    EXPECT_EQ(server.CountMessages(0, CLoginModule::kLogin), 0u);
    EXPECT_EQ(server.CountMessages(0, CLoginModule::kModifyUser), 0u);
    EXPECT_EQ(server.CountMessages(0, CLoginModule::kNewUserRequest), 0u);
    for (const OnlineSim::Received& received : server.Messages(0)) {
        // The requests made above use other ids, so these two are left out of the address and list
        // checks.
        if (received.id == 6 || received.id == 58)
            continue;
        EXPECT_EQ(received.source, 4);
        EXPECT_EQ(received.destination, 1);
        clDataList list;
        // An empty body is accepted and leaves the list empty. That still satisfies the join check
        // below, while the two requests with a text would fail at GetStringPtr.
        ASSERT_TRUE(received.body.empty() || OnlineSim::ListFromBytes(received.body, list));
        if (received.id == CLoginModule::kJoinWaitModule) {
            EXPECT_EQ(list.Count(), 0u) << "JOINWAITMODULE carries an empty list";
        }
        const char* text = nullptr;
        if (received.id == CLoginModule::kPlayerInfo) {
            ASSERT_TRUE(list.GetStringPtr(0, text));
            EXPECT_STREQ(text, "someone");
        }
        if (received.id == CLoginModule::kMessageOfTheDay) {
            ASSERT_TRUE(list.GetStringPtr(0, text));
            EXPECT_STREQ(text, "de");
        }
    }
}

}  // namespace
