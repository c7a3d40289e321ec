/*
 * Checks the account input rules twice: as plain functions against a table of texts and codes,
 * then through the manager's create and change requests. The plain checks share one last-error
 * value, which a check sets on failure and puts back to 0 on success. The request tests talk to a
 * simulated router in the same process, so an answer arrives only while the server is pumped and
 * the manager updated. The application info, the menu and the client factory have to be in place
 * before a manager is created. What the player is told is read back as text from the calls the
 * menu recorded.
 */
#include "VexlinkMenu.h"
#include "online/NetTestSupport.h"

#include "net/vexlink/AccountChecks.h"
#include "net/vexlink/ApplicationInfo.h"
#include "net/vexlink/GameServiceClient.h"
#include "net/vexlink/Manager.h"
#include "online/ClientCore.h"
#include "online/LoginModule.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace {

using namespace ENetworkVexlink;

// Picks the function a row's text goes to. The codes show which one failed: 10, 20 and 21 come
// from account names, 30 and 31 from passwords, 40 and 41 from e-mail addresses.
enum class Check { Account, Password, Email };

struct CheckRow {
    const char* name;
    Check check;
    // A std::string, so that rows at a length limit can be built from a repeated character, as in
    // std::string(16, 'a').
    std::string text;
    int32_t code;  // 0: passes
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CheckRow. A failing row then prints its name.
void PrintTo(const CheckRow& row, std::ostream* out) {
    *out << row.name;
}

class AccountCheckTest : public testing::TestWithParam<CheckRow> {};

TEST_P(AccountCheckTest, GivesTheTablesCode) {
    const CheckRow& row = GetParam();
    IsPasswordOk("x");  // a failure before: every check starts from 0
    bool ok = false;
    switch (row.check) {
    case Check::Account: ok = IsAccountNameOk(row.text.c_str()); break;
    case Check::Password: ok = IsPasswordOk(row.text.c_str()); break;
    case Check::Email: ok = IsEmailAddressOk(row.text.c_str()); break;
    }
    // The answer and the stored code must agree: true goes with 0, false with any other code.
    EXPECT_EQ(ok, row.code == 0);
    EXPECT_EQ(GetLastInputCheckError(), row.code);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AccountCheckTest,
    testing::Values(CheckRow{"TwoLetters", Check::Account, "ab", 20},
                    CheckRow{"DigitFirst", Check::Account, "1abc", 10},
                    CheckRow{"BlankInside", Check::Account, "ab c", 21},
                    CheckRow{"LettersAndMarks", Check::Account, "abc_d.e-f", 0},
                    CheckRow{"FifteenLetters", Check::Account, std::string(15, 'a'), 0},
                    CheckRow{"SixteenLetters", Check::Account, std::string(16, 'a'), 20},
                    CheckRow{"NoName", Check::Account, "", 20},
                    CheckRow{"FiveLetters", Check::Password, "abcde", 30},
                    CheckRow{"BlankInPassword", Check::Password, "abc def", 31},
                    CheckRow{"SixLetters", Check::Password, "abcdef", 0},
                    CheckRow{"SixteenCharacters", Check::Password, "Ab1_.-" + std::string(10, 'z'), 0},
                    CheckRow{"SeventeenLetters", Check::Password, std::string(17, 'a'), 30},
                    CheckRow{"EmptyAddress", Check::Email, "", 0},
                    CheckRow{"ShortAddress", Check::Email, "a@b.c", 0},
                    CheckRow{"OnlyTheFirstDotCounts", Check::Email, "a@b.c.", 0},
                    CheckRow{"NoDotAfterAt", Check::Email, "a.b@c", 41},
                    CheckRow{"AtFirst", Check::Email, "@b.c", 41},
                    CheckRow{"AtLast", Check::Email, "a.b@", 41},
                    CheckRow{"DotRightAfterAt", Check::Email, "a@.bc", 41},
                    CheckRow{"DotLast", Check::Email, "a@bc.", 41},
                    CheckRow{"TwoAts", Check::Email, "a@b@c.d", 41},
                    CheckRow{"Blank", Check::Email, "a b@c.d", 40},
                    CheckRow{"BlankAfterTheShape", Check::Email, "a@b.c ", 40}),
    [](const testing::TestParamInfo<CheckRow>& info) { return std::string(info.param.name); });

TEST(AccountChecks, NullTextsCountAsEmptyAndNamesAndCountriesAlwaysPass) {
    EXPECT_FALSE(IsAccountNameOk(nullptr));
    EXPECT_EQ(GetLastInputCheckError(), 20);
    // An empty address is allowed, unlike an empty account name or password, so null passes here
    // too.
    EXPECT_TRUE(IsEmailAddressOk(nullptr));
    EXPECT_FALSE(IsPasswordOk(nullptr));
    EXPECT_TRUE(IsRealNameOk("Ada Lovelace!"));
    EXPECT_EQ(GetLastInputCheckError(), 0);
    // Leaves a failure code behind again, so that the 0 read after the country check proves the
    // check itself reset it.
    EXPECT_FALSE(IsPasswordOk(nullptr));
    EXPECT_TRUE(IsCountryNameOk(nullptr));
    EXPECT_EQ(GetLastInputCheckError(), 0);
}

// Account creation and change against the test service; the menu hears the answers.
class AccountRequestTest : public testing::Test {
protected:
    // Creates no manager: each test decides whether a router is configured before one exists.
    void SetUp() override {
        CreateApplicationInfo("en", "1.0", "Ashgrove");
        GetApplicationInfo()->SetConfigFolder(m_folder.Path().string().c_str());
        m_menu = std::make_unique<VexlinkTest::CVexlinkMenu>();
    }
    // The manager ends first, while the menu and the application info it works with still exist.
    // Clearing the factory keeps later tests from building clients on s_clock, which points into
    // this fixture.
    void TearDown() override {
        DestroyManager();
        SetClientFactory(nullptr);
        m_menu.reset();
        DestroyApplicationInfo();
    }

    // A manager connected to the test router that fails `failures`.
    void Connect(std::map<uint8_t, int32_t> failures) {
        OnlineSim::Behaviour behaviour;
        behaviour.router.enabled = true;
        behaviour.echo = false;
        behaviour.router.failures = std::move(failures);
        m_server = std::make_unique<OnlineSim::Server>(behaviour);
        ASSERT_TRUE(m_server->Start());
        m_clock.PumpServer(m_server.get());
        // The factory below captures nothing, so the clock reaches it through this static pointer,
        // set before the manager makes its client.
        s_clock = &m_clock;
        SetClientFactory([]() -> CGameServiceClientClass* {
            auto* client = new CGameServiceClientClass;
            client->Core()->SetClock(s_clock);
            return client;
        });
        // The port is taken from the running server, so the file is written after Start and before
        // CreateManager.
        m_folder.WriteFile("config.ini", "[Servers]\nRouterIP0=127.0.0.1\nRouterPort0=" +
                                             std::to_string(m_server->TcpPort()) + "\n");
        CreateManager();
        ASSERT_TRUE(GetManager()->LogInConnect());
    }

    // Runs frames until the menu has recorded a call. Calls left from an earlier request would end
    // the wait at once, so a test with two requests clears them in between.
    bool FramesUntilACall() {
        return OnlineTest::Eventually(
            [&] {
                m_server->Pump();
                GetManager()->Update();
            },
            [&] { return !m_menu->Calls().empty(); });
    }

    static inline OnlineTest::FakeClock* s_clock = nullptr;
    OnlineTest::IsolatedRegistry m_registry;
    QNTest::TempDir m_folder;
    OnlineTest::FakeClock m_clock;
    std::unique_ptr<OnlineSim::Server> m_server;
    std::unique_ptr<VexlinkTest::CVexlinkMenu> m_menu;
};

TEST_F(AccountRequestTest, TheChecksRunInTheirOrderAndAFailureSendsNothing) {
    CreateManager();  // no router: a passing check would still not be sent
    // The password "abc" and the address "x" are wrong too, yet the code is 10: the name is
    // checked first, then the password, then the address.
    EXPECT_FALSE(GetManager()->CreateAccount("1ab", "abc", "", "", "x", ""));
    EXPECT_EQ(GetLastInputCheckError(), 10);
    EXPECT_FALSE(GetManager()->CreateAccount("abc", "abc", "", "", "x", ""));
    EXPECT_EQ(GetLastInputCheckError(), 30);
    EXPECT_FALSE(GetManager()->CreateAccount("abc", "abcdef", "", "", "x", ""));
    EXPECT_EQ(GetLastInputCheckError(), 41);
    // The password and the address both hold a blank; code 31 shows that the password is checked
    // first here as well.
    EXPECT_FALSE(GetManager()->ModifyAccount("ab cdef", "", "", "x y", ""));
    EXPECT_EQ(GetLastInputCheckError(), 31);
    EXPECT_FALSE(GetManager()->ModifyAccount("abcdef", "", "", "x y", ""));
    EXPECT_EQ(GetLastInputCheckError(), 40);
    // All the inputs pass, so the code is 0, and still the request answers false because there is
    // no connection. The code tells a refused input from a request that could not be sent.
    EXPECT_FALSE(GetManager()->ModifyAccount("abcdef", "", "", "", ""));
    EXPECT_EQ(GetLastInputCheckError(), 0);
}

TEST_F(AccountRequestTest, ACreatedAccountIsToldWithTheOkText) {
    Connect({});
    ASSERT_TRUE(GetManager()->CreateAccount("newbie", "abcdef", "Ada", "L", "a@b.c", "GB"));
    ASSERT_TRUE(FramesUntilACall());
    EXPECT_EQ(m_menu->Calls(), "created(NetworkVexlink/MessageOk|1)");
}

TEST_F(AccountRequestTest, RefusalsAreToldWithTheirTablesTexts) {
    // Both requests fail with the same number, 1, to show that each has its own table of texts.
    Connect({{CLoginModule::kNewUserRequest, 1}, {CLoginModule::kModifyUser, 1}});
    ASSERT_TRUE(GetManager()->CreateAccount("newbie", "abcdef", "", "", "", ""));
    ASSERT_TRUE(FramesUntilACall());
    EXPECT_EQ(m_menu->Calls(), "created(NetworkVexlink/ErrorUSERNAMEEXISTS|0)");
    m_menu->ClearCalls();
    // A change knows no error 1.
    ASSERT_TRUE(GetManager()->ModifyAccount("abcdef", "", "", "", ""));
    ASSERT_TRUE(FramesUntilACall());
    EXPECT_EQ(m_menu->Calls(), "modified(NetworkVexlink/ErrorUnknown|0)");
}

TEST_F(AccountRequestTest, AChangedAccountIsToldWithTheOkText) {
    Connect({});
    // The address ends in a dot but passes the check, so the request does reach the server.
    ASSERT_TRUE(GetManager()->ModifyAccount("abcdef", "", "", "a@b.c.", ""));
    ASSERT_TRUE(FramesUntilACall());
    EXPECT_EQ(m_menu->Calls(), "modified(NetworkVexlink/MessageOk|1)");
}

}  // namespace
