/*
 * Logs in to a simulated service running in the test process and checks the manager's state, the
 * client's own log-in number, the callbacks seen by the menu script and the requests the server
 * received. StartService writes the server's port into config.ini, and CreateManager follows it,
 * so that the connect finds the router. From then on Frames moves the server and the manager
 * forward in turn until a condition holds. Later fixtures vary one piece of this set-up, such as
 * the refused step, the language or the client's router attempts.
 */
#include "FakeStringTable.h"
#include "VexlinkMenu.h"
#include "online/NetTestSupport.h"

#include "core/Log.h"
#include "net/vexlink/ApplicationInfo.h"
#include "net/vexlink/GameServiceClient.h"
#include "net/vexlink/LogIn.h"
#include "net/vexlink/Manager.h"
#include "net/vexlink/Password.h"
#include "net/vexlink/PasswordKey.h"
#include "online/ClientCore.h"
#include "online/DataList.h"
#include "online/LoginModule.h"
#include "support/TempDir.h"
#include "tools/onlinesim/SimWire.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ENetworkVexlink;
using VexlinkTest::CVexlinkMenu;

// The client factory takes no arguments, so the fixture's clock reaches it through this global.
// Configure sets it before a manager can ask for a client.
OnlineTest::FakeClock* g_clock = nullptr;

// The service client on the test's clock, which pumps the test server while
// the client waits inside a connect.
CGameServiceClientClass* MakeClockedClient() {
    auto* client = new CGameServiceClientClass;
    if (client->Core())
        client->Core()->SetClock(g_clock);
    return client;
}

// Text `element` of each request of id `id` that a server received.
std::vector<std::string> RequestTexts(const OnlineSim::Server& server, uint8_t id, uint32_t element = 0) {
    // A request with another id, a body that does not decode as a list or no string at `element`
    // adds no text. Comparing the whole vector with one expected text therefore also proves that
    // exactly one such request was readable.
    std::vector<std::string> texts;
    for (const OnlineSim::Received& received : server.Messages(0)) {
        clDataList list;
        char text[128] = {};
        if (received.id == id && OnlineSim::ListFromBytes(received.body, list) &&
            list.GetString(element, text, sizeof text))
            texts.emplace_back(text);
    }
    return texts;
}

// The online session against the test service: "config.ini" names its router,
// the menu keeps the options (account "player").
class LogInTest : public testing::Test {
protected:
    void SetUp() override { Configure("de"); }

    // Kept apart from SetUp so that a derived fixture can choose the language. Creating the
    // application information again while it exists does nothing, so a call after LogInTest::SetUp
    // would leave "de" in place.
    void Configure(const char* language) {
        CreateApplicationInfo(language, "1.0", "Ashgrove");
        GetApplicationInfo()->SetConfigFolder(m_folder.Path().string().c_str());
        m_menu = std::make_unique<CVexlinkMenu>();
        g_clock = &m_clock;
        SetClientFactory(&MakeClockedClient);
    }

    void TearDown() override {
        // The manager goes first, while its client's clock, the menu and the application
        // information are all still there.
        DestroyManager();
        SetClientFactory(nullptr);
        m_menu.reset();
        DestroyApplicationInfo();
        g_clock = nullptr;
    }

    void StartService(OnlineSim::Behaviour behaviour = Service()) {
        m_server = std::make_unique<OnlineSim::Server>(behaviour);
        ASSERT_TRUE(m_server->Start());
        m_clock.PumpServer(m_server.get());
        // The port is known only after Start, and the file has to exist before CreateManager for
        // the connect to read it.
        m_folder.WriteFile("config.ini", "[Servers]\nRouterIP0=127.0.0.1\nRouterPort0=" +
                                             std::to_string(m_server->TcpPort()) + "\n");
    }

    static OnlineSim::Behaviour Service() {
        OnlineSim::Behaviour behaviour;
        behaviour.router.enabled = true;
        behaviour.echo = false;
        return behaviour;
    }

    CGameServiceClientClass& Client() { return *GetManager()->GetClient(); }

    // Frames of the manager and the service until `done` holds.
    bool Frames(const std::function<bool()>& done) {
        return OnlineTest::Eventually(
            [&] {
                // The server is pumped before the manager, so answers to what the manager sent in
                // the previous frame can be read in this one. The manager is looked up anew
                // because an Update may destroy it.
                m_server->Pump();
                if (GetManager())
                    GetManager()->Update();
            },
            done);
    }

    // Manager_Create, Manager_LogIn_Connect, Manager_LogIn_Start, then frames
    // until the log-in ends either way.
    void LogIn() {
        // The wait ends as soon as the manager leaves StateLoggingIn, so a refusal returns here
        // just as a success does, and the test checks which it was. Frames uses the server, so
        // StartService must have run.
        CreateManager();
        ASSERT_EQ(GetManager()->GetState(), CManager::StateReady);
        ASSERT_TRUE(GetManager()->LogInConnect());
        ASSERT_EQ(Client().GetLogInState(), 1);
        ASSERT_TRUE(GetManager()->LogInStart());
        ASSERT_EQ(Client().GetLogInState(), 2);
        ASSERT_TRUE(Frames([&] { return GetManager()->GetState() != CManager::StateLoggingIn; }));
    }

    OnlineTest::IsolatedRegistry m_registry;  // also the key file's folder
    QNTest::TempDir m_folder;
    OnlineTest::FakeClock m_clock;
    std::unique_ptr<OnlineSim::Server> m_server;
    std::unique_ptr<CVexlinkMenu> m_menu;
};

TEST_F(LogInTest, ALogInReachesState4AndShowsBothMessagesOfTheDay) {
    StartService();
    LogIn();
    EXPECT_EQ(GetManager()->GetState(), CManager::StateLoggedIn);
    // Two numberings meet here: the manager's StateLoggedIn is 4, while the client's own log-in
    // state ends at 5.
    EXPECT_EQ(Client().GetLogInState(), 5);
    ASSERT_TRUE(Frames([&] { return m_menu->Calls() == "motd(Welcome|0)motd(Have fun|1)"; })) << m_menu->Calls();
    EXPECT_STREQ(GetManager()->GetMessageOfTheDay(0), "Welcome");
    EXPECT_STREQ(GetManager()->GetMessageOfTheDay(1), "Have fun");
    EXPECT_STREQ(GetManager()->GetMessageOfTheDay(2), "");
    EXPECT_EQ(RequestTexts(*m_server, CLoginModule::kLogin), std::vector<std::string>{"player"});
    EXPECT_EQ(RequestTexts(*m_server->WaitModule(), CLoginModule::kLoginWaitModule),
              std::vector<std::string>{"player"});
}

TEST_F(LogInTest, ARefusalWithError50CallsOnlyTheVersionCallback) {
    OnlineSim::Behaviour behaviour = Service();
    // Error 50 at the router's log-in selects the key ending in CLIENTINCOMPATIBLE. No string
    // table is set in this test, and the callback shows the keys themselves.
    behaviour.router.failures[CLoginModule::kLogin] = 50;
    StartService(behaviour);
    LogIn();
    EXPECT_EQ(GetManager()->GetState(), CManager::StateError);
    EXPECT_EQ(Client().GetLogInState(), -1);
    EXPECT_EQ(m_menu->Calls(), "version(MainMenuMP/ErrorLogInToVexlinkFailed|NetworkVexlink/ErrorCLIENTINCOMPATIBLE)");
}

TEST_F(LogInTest, AnotherRefusalCallsTheCriticalCallbackWithTheTexts) {
    VexlinkTest::CFakeStringTable tables({{"MainMenuMP/ErrorLogInToVexlinkFailed", "Logging in failed"},
                                          {"NetworkVexlink/ErrorBANNEDACCOUNT", "The account is banned."}});
    OnlineSim::Behaviour behaviour = Service();
    behaviour.router.failures[CLoginModule::kLogin] = 501;
    StartService(behaviour);
    LogIn();
    EXPECT_EQ(GetManager()->GetState(), CManager::StateError);
    EXPECT_EQ(m_menu->Calls(), "critical(Logging in failed|The account is banned.)");
}

// A refused join or wait-module log-in ends the log-in without a script callback.
class LogInStepRefusedTest : public LogInTest, public testing::WithParamInterface<uint8_t> {};

TEST_P(LogInStepRefusedTest, EndsInErrorSilently) {
    OnlineSim::Behaviour behaviour = Service();
    // The parameter is the id of the refused request. Unlike a refusal of the router's log-in,
    // these do not reach the menu, so the states alone tell of the failure.
    behaviour.router.failures[GetParam()] = 100;
    StartService(behaviour);
    LogIn();
    EXPECT_EQ(GetManager()->GetState(), CManager::StateError);
    EXPECT_EQ(Client().GetLogInState(), -1);
    EXPECT_EQ(m_menu->Calls(), "");
}

INSTANTIATE_TEST_SUITE_P(Steps, LogInStepRefusedTest,
                         testing::Values(CLoginModule::kJoinWaitModule, CLoginModule::kLoginWaitModule));

TEST_F(LogInTest, WithoutARouterTheClientAndTheManagerFailSilently) {
    m_folder.WriteFile("config.ini", "[Servers]\nIRCIP0=chat.test\n");
    CreateManager();
    EXPECT_FALSE(GetManager()->LogInConnect());
    EXPECT_EQ(Client().GetLogInState(), -1);
    EXPECT_EQ(GetManager()->GetState(), CManager::StateError);
    EXPECT_EQ(m_menu->Calls(), "");
}

TEST_F(LogInTest, AnEmptyMessageOfTheDayKeepsTheKeptOne) {
    CreateManager();
    // The second call has an empty first text: "First" stays and index 0 gets no callback, while
    // "Newer" replaces "Second" and is shown. The third, with 39 and error 7, changes and shows
    // nothing, which leaves three callbacks in all.
    Client().OnMessageOfTheDay(38, "First", "Second", 0);
    Client().OnMessageOfTheDay(38, "", "Newer", 0);
    Client().OnMessageOfTheDay(39, "Refused", "Refused", 7);
    EXPECT_STREQ(Client().GetMessageOfTheDay(0), "First");
    EXPECT_STREQ(Client().GetMessageOfTheDay(1), "Newer");
    EXPECT_EQ(m_menu->Calls(), "motd(First|0)motd(Second|1)motd(Newer|1)");
}

// The language of the message of the day, asked at the wait module.
struct LanguageRow {
    const char* language;
    const char* asked;
};

class MessageOfTheDayLanguageTest : public LogInTest, public testing::WithParamInterface<LanguageRow> {
protected:
    void SetUp() override { Configure(GetParam().language); }
};

TEST_P(MessageOfTheDayLanguageTest, AsksInTheGamesLanguageOrEnglish) {
    StartService();
    LogIn();
    ASSERT_TRUE(Frames([&] {
        return !RequestTexts(*m_server->WaitModule(), CLoginModule::kMessageOfTheDay).empty();
    }));
    EXPECT_EQ(RequestTexts(*m_server->WaitModule(), CLoginModule::kMessageOfTheDay),
              std::vector<std::string>{GetParam().asked});
}

INSTANTIATE_TEST_SUITE_P(Languages, MessageOfTheDayLanguageTest,
                         testing::Values(LanguageRow{"de", "DE"}, LanguageRow{"pt", "EN"}));

TEST(MessageOfTheDayLanguage, FourLanguagesInAnyCaseElseEnglish) {
    EXPECT_STREQ(GetMessageOfTheDayLanguage("it"), "IT");
    EXPECT_STREQ(GetMessageOfTheDayLanguage("Es"), "ES");
    EXPECT_STREQ(GetMessageOfTheDayLanguage("FR"), "FR");
    EXPECT_STREQ(GetMessageOfTheDayLanguage("en"), "EN");
    // The whole code has to match: "def" begins like "de" but still gives English.
    EXPECT_STREQ(GetMessageOfTheDayLanguage("def"), "EN");
    EXPECT_STREQ(GetMessageOfTheDayLanguage(""), "EN");
}

// A client whose router attempts the test writes down; `reachable` answers.
class CRouterListClient : public CGameServiceClientClass {
public:
    bool TryRouter(const char* host, uint16_t port) override {
        // Noted before the comparison, so `reachableAt` counts attempts from 1: with 1 the first
        // router answers, and with 0 none does, as the list is no longer empty here.
        tried.push_back(std::string(host) + ":" + std::to_string(port));
        return tried.size() == reachableAt;
    }

    // Static, because CreateManager builds the client and a test must set `reachableAt` before
    // that. The values outlast the client, so SetUp empties this list.
    static inline std::vector<std::string> tried;
    static inline size_t reachableAt = 0;
};

class RouterListTest : public LogInTest {
protected:
    void SetUp() override {
        LogInTest::SetUp();
        CRouterListClient::tried.clear();
        SetClientFactory([]() -> CGameServiceClientClass* { return new CRouterListClient; });
    }
};

TEST_F(RouterListTest, OnlyTheRouterOfIndex3IsTriedWithTheDefaultPort) {
    // RouterPort1 has no RouterIP1 beside it and is passed over. Index 3 has an address but no
    // port and gets 40000.
    m_folder.WriteFile("config.ini", "[Servers]\nRouterIP3=router.test\nRouterPort1=1\n");
    CRouterListClient::reachableAt = 1;
    CreateManager();
    EXPECT_TRUE(GetManager()->LogInConnect());
    EXPECT_EQ(CRouterListClient::tried, std::vector<std::string>{"router.test:40000"});
    EXPECT_EQ(Client().GetLogInState(), 1);
    EXPECT_EQ(GetManager()->GetState(), CManager::StateConnected);
}

TEST_F(RouterListTest, AnUnreachableRouterMakesWayForTheNext) {
    // Gaps between indexes do not end the search: 0 takes the default port, 7 its own 41000, 99 is
    // still tried and 100 is not. With no router reachable, the whole list is gone through before
    // the connect fails.
    m_folder.WriteFile("config.ini",
                       "[Servers]\nRouterIP0=first.test\nRouterIP7=second.test\nRouterPort7=41000\n"
                       "RouterIP99=third.test\nRouterIP100=never.test\n");
    CRouterListClient::reachableAt = 0;
    CreateManager();
    EXPECT_FALSE(GetManager()->LogInConnect());
    EXPECT_EQ(CRouterListClient::tried,
              (std::vector<std::string>{"first.test:40000", "second.test:41000", "third.test:40000"}));
    EXPECT_EQ(Client().GetLogInState(), -1);
    EXPECT_EQ(GetManager()->GetState(), CManager::StateError);
}

// A log line that names a secret: the password, or the key in any usual spelling.
TEST_F(LogInTest, TheLogOfAWholeLogInHoldsNeitherPasswordNorKey) {
    QNTest::TempDir logFolder;
    const std::string logPath = (logFolder.Path() / "session.log").string();
    QN::InitLog(logPath.c_str(), QN::SuppressErrorReports);
    const std::string password = "secret-pass_42";  // lower case, as the log is searched
    ASSERT_TRUE(SetPassword(password.c_str()));
    StartService();
    LogIn();
    ASSERT_TRUE(Frames([&] { return !m_menu->Calls().empty(); }));
    GetManager()->SetError();  // and a failure after it
    // The refusal of 100 characters writes the line looked for below. Finding it shows that the
    // log was captured; on an empty file the searches for secrets would pass without proving
    // anything.
    EXPECT_FALSE(SetPassword(std::string(100, 'x').c_str()));
    QN::CloseLogFile();
    // The lower-case copy finds the password and hex digits in either case. The raw key is
    // searched in the untouched text, since lower-casing would change key bytes that happen to be
    // capital letters.
    const std::string rawLog = QNTest::ReadFile(logPath);
    std::string log = rawLog;
    for (char& c : log)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_NE(log.find("password was not stored"), std::string::npos) << "the log was captured: " << log;
    EXPECT_EQ(log.find(password), std::string::npos) << log;
    const std::string keyBytes = QNTest::ReadFile(GetPasswordKeyPath());
    ASSERT_EQ(keyBytes.size(), 16u);
    std::string hex;
    for (unsigned char c : keyBytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    EXPECT_EQ(rawLog.find(keyBytes), std::string::npos);
    // The 16 key bytes make 32 hex digits, taken as four words of 8. Each is looked for as
    // written, with its bytes reversed, and as the decimal number of the reversed form, as a
    // little-endian integer would print. Bytes 01 02 03 04 give 01020304, 04030201 and 67305985.
    for (size_t i = 0; i + 8 <= hex.size(); i += 8) {
        const std::string word = hex.substr(i, 8);
        EXPECT_EQ(log.find(word), std::string::npos) << word;
        const std::string swapped = word.substr(6, 2) + word.substr(4, 2) + word.substr(2, 2) + word.substr(0, 2);
        EXPECT_EQ(log.find(swapped), std::string::npos) << swapped;
        EXPECT_EQ(log.find(std::to_string(std::stoul(swapped, nullptr, 16))), std::string::npos);
    }
    EXPECT_EQ(RequestTexts(*m_server, CLoginModule::kLogin, 1), std::vector<std::string>{password});
}

}  // namespace
