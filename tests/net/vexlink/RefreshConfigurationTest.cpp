/*
 * Drives RefreshConfiguration, directly and through CreateManager, against settings files and
 * local test servers, and looks at what becomes of "config.ini". Each test writes its settings
 * first, triggers the refresh, then reads the configuration file and the log. The fixture starts
 * with an old router list, so a refused or failed fetch shows as an unchanged file and a
 * successful one as the server's exact text. The log tells the reasons for failure apart.
 */
#include "core/Log.h"
#include "net/vexlink/ApplicationInfo.h"
#include "net/vexlink/Manager.h"
#include "net/vexlink/RefreshConfiguration.h"
#include "online/ConfigFile.h"
#include "support/TempDir.h"
#include "tools/onlinesim/SimHttps.h"
#include "tools/onlinesim/SimHttpsConfig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace ENetworkVexlink;

// Its port, 40001, differs from the one in the new text, so a value read later tells which file it
// came from.
const std::string OldConfig = "[Servers]\r\nRouterIP0=old.example\r\nRouterPort0=40001\r\n";

// A text value of the settings file, escaped.
std::string Text(const std::string& name, const std::string& value) {
    // A backslash or quote gets a backslash in front: a"b is written as a\"b. Without it a quote
    // in the value would end it early.
    std::string escaped;
    for (const char c : value) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        escaped += c;
    }
    return "\"" + name + "\"=\"" + escaped + "\"\n";
}

// A registry, a configuration folder holding an old "config.ini" and a log of
// the test's own.
class RefreshConfigurationTest : public testing::Test {
protected:
    // The application information has to exist before its configuration folder can be set, and its
    // name and version are what the requests are later expected to carry.
    void SetUp() override {
        setenv("QN_REGISTRY_DIR", m_registry.Path().c_str(), 1);
        CreateApplicationInfo("en", "1.2", "Ashgrove Gold");
        GetApplicationInfo()->SetConfigFolder(m_folder.Path().string().c_str());
        m_folder.WriteFile("config.ini", OldConfig);
        QN::InitLog((m_logFolder.Path() / "test.log").c_str(), 0);
    }
    // Runs after every test, including those that closed the log through Log() or never created a
    // manager.
    void TearDown() override {
        QN::CloseLogFile();
        DestroyManager();
        DestroyApplicationInfo();
        unsetenv("QN_REGISTRY_DIR");
    }

    // Writes the online service's settings: lines of "name"=value.
    void Settings(const std::string& lines) {
        // The section header is put in front here, so callers pass value lines only. It must run
        // before the refresh that is to see the settings.
        m_registry.WriteFile("LocalMachine.reg", "[SOFTWARE\\Z7Izavur\\Game Service]\n" + lines);
    }
    std::string Log() {
        // Closing first brings all written lines into the file. Call it after the refresh, since
        // the log is not opened again.
        QN::CloseLogFile();
        return QNTest::ReadFile(m_logFolder.Path() / "test.log");
    }
    std::string Config() const { return QNTest::ReadFile(m_folder.Path() / "config.ini"); }

    QNTest::TempDir m_registry;
    QNTest::TempDir m_folder;
    QNTest::TempDir m_logFolder;
};

TEST_F(RefreshConfigurationTest, WithoutAnAddressNothingIsFetchedNorLogged) {
    Settings("");
    EXPECT_FALSE(RefreshConfiguration("player"));
    EXPECT_EQ(Config(), OldConfig);
    EXPECT_EQ(Log().find("online configuration"), std::string::npos);
}

struct RefusedCase {
    const char* name;
    std::string settings;
    std::string logged;
};

// Uses WithParamInterface because the fixture is already a testing::Test; TestWithParam would
// bring in a second one.
class RefusedAddress : public RefreshConfigurationTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedAddress, KeepsTheOldFileAndSaysWhy) {
    Settings(GetParam().settings);
    // The blank in the account shows up as "%20" in the logged address, which proves the address
    // was filled in before it was refused.
    EXPECT_FALSE(RefreshConfiguration("a b"));
    EXPECT_EQ(Config(), OldConfig);
    const std::string log = Log();
    EXPECT_NE(log.find(GetParam().logged), std::string::npos) << log;
}

// The "TooLong" address is 10 + 491 = 501 bytes, one over the limit. The last row shows that
// "DefaultConfigURL" is taken literally: its "%s" is still there in the logged address.
INSTANTIATE_TEST_SUITE_P(
    Settings, RefusedAddress,
    testing::Values(
        RefusedCase{"PlainHttp", Text("ConnectURL", "http://127.0.0.1:1/%s/%s"),
                    "not fetched from \"http://127.0.0.1:1/a%20b/Ashgrove%20Gold\": only https:// addresses"},
        RefusedCase{"WritingConversion", Text("ConnectURL", "https://127.0.0.1:1/%s%n"),
                    "\"ConnectURL\" may hold two \"%s\" and no other \"%\""},
        RefusedCase{"TooLong", Text("ConnectURL", "https://h/" + std::string(491, 'x')),
                    "\"ConnectURL\" is longer than 500 bytes"},
        RefusedCase{"DefaultAddressOverHttp", Text("DefaultConfigURL", "http://h/mp.cfg"),
                    "not fetched from \"http://h/mp.cfg\": only https:// addresses"},
        RefusedCase{"DefaultAddressIsNotAFormat",
                    Text("ConnectURL", "") +
                        Text("DefaultConfigURL", "ftp://h/%s"),
                    "not fetched from \"ftp://h/%s\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Creating the manager is enough to trigger the refresh; the log line is the evidence, as the
// refused address leaves the file untouched.
TEST_F(RefreshConfigurationTest, TheManagerAsksBeforeItReadsConfigIni) {
    Settings(Text("ConnectURL", "http://127.0.0.1:1/%s/%s"));
    CreateManager();
    EXPECT_EQ(Config(), OldConfig);
    EXPECT_NE(Log().find("not fetched from \"http://127.0.0.1:1/"), std::string::npos);
}

// Used as the answer body and as the start of several bad ones, so that those rows fail for the
// added part or the status alone.
const std::string NewConfig = OnlineSim::ConfigText({{"127.0.0.1", 40100}}, {{"localhost", 0}});

struct FetchCase {
    const char* name;
    int status;
    std::string body;
    bool otherAuthority;
    bool silent;
    std::string logged;  // empty: the new file lands
};

// Fetches from the test web server with the test authority (or another
// authority) in the settings.
class RemoteFetch : public RefreshConfigurationTest, public testing::WithParamInterface<FetchCase> {};

// An empty expected log text means success, and that one field chooses the branch. Success needs
// the served body in "config.ini"; every other row needs the old file, its own reason and the
// closing note in the log.
TEST_P(RemoteFetch, OnlyAVerifiedCompleteRouterListReplacesConfigIni) {
    const FetchCase& row = GetParam();
    OnlineSim::HttpsServer server;
    // Never asked for anything. It is started only so that a second authority file exists, one
    // that did not sign the first server's certificate.
    OnlineSim::HttpsServer other;
    const std::string authority = (m_registry.Path() / "authority.pem").string();
    const std::string otherAuthority = (m_registry.Path() / "other.pem").string();
    ASSERT_TRUE(server.Start(authority));
    ASSERT_TRUE(other.Start(otherAuthority));
    server.SetAnswer(row.status, row.body);
    server.SetSilent(row.silent);
    // The longest line takes 31 characters and a terminator. The value is written as eight
    // hexadecimal digits: 300 becomes 0000012c and 10000 becomes 00002710.
    char timeout[64];
    // Short for the silent server only, so a loaded machine still completes the others.
    std::snprintf(timeout, sizeof timeout, "\"ConfigTimeout\"=dword:%08x\n", row.silent ? 300u : 10000u);
    Settings(Text("ConnectURL", server.Url("/%s/%s")) +
             Text("ConfigAuthorityFile", row.otherAuthority ? otherAuthority : authority) + timeout);

    EXPECT_EQ(RefreshConfiguration("a b"), row.logged.empty());
    const std::string log = Log();
    if (row.logged.empty()) {
        EXPECT_EQ(Config(), row.body);
        EXPECT_NE(log.find("fetched from \"" + server.Url("/a%20b/Ashgrove%20Gold") + "\""), std::string::npos)
            << log;
    } else {
        EXPECT_EQ(Config(), OldConfig);  // byte for byte
        EXPECT_NE(log.find(row.logged), std::string::npos) << log;
        EXPECT_NE(log.find("The old \"config.ini\" stays."), std::string::npos) << log;
    }
    // Checked for success and failure alike: no temporary file may stay beside the real one.
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "config.ini.tmp"));
    // In these two cases the client never gets an answer, so what the server recorded is not
    // compared.
    if (row.otherAuthority || row.silent)
        return;
    const std::vector<OnlineSim::HttpsRequest> requests = server.Requests();
    // Exactly one request, also after an error status: a failed fetch is not tried again.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/a%20b/Ashgrove%20Gold");
    EXPECT_EQ(requests[0].userAgent, "Ashgrove Gold/1.2");
}

// Starts with a valid list and adds one long comment line, so only the size can be the reason for
// refusal. The 65536 filler characters alone reach the limit, and the rest goes over it.
const std::string LongConfig = NewConfig + "# " + std::string(65536, 'x') + "\n";

// The "ErrorPage" body contains a full router list, yet status 500 decides. "imed out" leaves off
// the first letter to match either capitalisation.
INSTANTIATE_TEST_SUITE_P(
    Answers, RemoteFetch,
    testing::Values(FetchCase{"Lands", 200, NewConfig, false, false, ""},
                    FetchCase{"OtherAuthority", 200, NewConfig, true, false, "certificate"},
                    FetchCase{"ErrorPage", 500, "<html>" + NewConfig + "</html>", false, false,
                              "the server answered 500"},
                    FetchCase{"NotFound", 404, "", false, false, "the server answered 404"},
                    FetchCase{"EmptyBody", 200, "", false, false, "the answer is refused: it names no router"},
                    FetchCase{"NoRouter", 200, OnlineSim::ConfigText({}, {{"chat.example", 6668}}), false, false,
                              "the answer is refused: it names no router"},
                    FetchCase{"BadPort", 200, NewConfig + "RouterPort1=99999\n", false, false,
                              "the answer is refused: \"RouterPort1\" is not a port"},
                    FetchCase{"TooLong", 200, LongConfig, false, false, "longer than 65536 bytes"},
                    FetchCase{"SilentServer", 200, NewConfig, false, true, "imed out"}),
    [](const auto& info) { return std::string(info.param.name); });

// The settings name the very authority the server was started with, so the host name is the only
// thing wrong: the certificate is for elsewhere.example, while the client connects to 127.0.0.1.
TEST_F(RefreshConfigurationTest, AWrongHostNameInTheCertificateKeepsTheOldFile) {
    OnlineSim::HttpsServer server(OnlineSim::HttpsServer::Scheme::Https, "DNS:elsewhere.example");
    const std::string authority = (m_registry.Path() / "authority.pem").string();
    ASSERT_TRUE(server.Start(authority));
    server.SetAnswer(200, NewConfig);
    Settings(Text("DefaultConfigURL", server.Url("/mp.cfg")) + Text("ConfigAuthorityFile", authority));
    EXPECT_FALSE(RefreshConfiguration("player"));
    EXPECT_EQ(Config(), OldConfig);
    EXPECT_NE(Log().find("127.0.0.1"), std::string::npos);
}

// The server is running and would give a valid answer, so the empty request list shows that the
// scheme was refused before anything was asked.
TEST_F(RefreshConfigurationTest, APlainHttpServerIsNeverAsked) {
    OnlineSim::HttpsServer server(OnlineSim::HttpsServer::Scheme::Http);
    ASSERT_TRUE(server.Start(""));
    server.SetAnswer(200, NewConfig);
    Settings(Text("ConnectURL", server.Url("/%s/%s")));
    EXPECT_FALSE(RefreshConfiguration("player"));
    EXPECT_EQ(Config(), OldConfig);
    EXPECT_NE(Log().find("only https:// addresses"), std::string::npos);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(RefreshConfigurationTest, TheDefaultAddressServesWithoutConnectUrlAndTheManagerReadsWhatCame) {
    OnlineSim::HttpsServer server;
    const std::string authority = (m_registry.Path() / "authority.pem").string();
    ASSERT_TRUE(server.Start(authority));
    server.SetAnswer(200, NewConfig);
    Settings(Text("DefaultConfigURL", server.Url("/mp.cfg")) + Text("ConfigAuthorityFile", authority));
    CreateManager();
    // Three outcomes can be told apart: 40100 comes from the fetched file, 40001 would be the old
    // file and 40000 the fallback given here. The fetch must therefore finish before the manager
    // loads the configuration.
    EXPECT_EQ(ConfigFileGetValue("Servers", "RouterPort0", 40000), 40100);
    EXPECT_EQ(Config(), NewConfig);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/mp.cfg");
}

}  // namespace
