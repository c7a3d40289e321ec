#include "core/Log.h"
#include "net/vexlink/ApplicationInfo.h"
#include "net/vexlink/Manager.h"
#include "net/vexlink/RefreshConfiguration.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace ENetworkVexlink;

const std::string OldConfig = "[Servers]\r\nRouterIP0=old.example\r\nRouterPort0=40001\r\n";

// A text value of the settings file, escaped.
std::string Text(const std::string& name, const std::string& value) {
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
    void SetUp() override {
        setenv("QN_REGISTRY_DIR", m_registry.Path().c_str(), 1);
        CreateApplicationInfo("en", "1.2", "Ashgrove Gold");
        GetApplicationInfo()->SetConfigFolder(m_folder.Path().string().c_str());
        m_folder.WriteFile("config.ini", OldConfig);
        QN::InitLog((m_logFolder.Path() / "test.log").c_str(), 0);
    }
    void TearDown() override {
        QN::CloseLogFile();
        DestroyManager();
        DestroyApplicationInfo();
        unsetenv("QN_REGISTRY_DIR");
    }

    // Writes the online service's settings: lines of "name"=value.
    void Settings(const std::string& lines) {
        m_registry.WriteFile("LocalMachine.reg", "[SOFTWARE\\Z7Izavur\\Game Service]\n" + lines);
    }
    std::string Log() {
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

class RefusedAddress : public RefreshConfigurationTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedAddress, KeepsTheOldFileAndSaysWhy) {
    Settings(GetParam().settings);
    EXPECT_FALSE(RefreshConfiguration("a b"));
    EXPECT_EQ(Config(), OldConfig);
    const std::string log = Log();
    EXPECT_NE(log.find(GetParam().logged), std::string::npos) << log;
}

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

TEST_F(RefreshConfigurationTest, TheManagerAsksBeforeItReadsConfigIni) {
    Settings(Text("ConnectURL", "http://127.0.0.1:1/%s/%s"));
    CreateManager();
    EXPECT_EQ(Config(), OldConfig);
    EXPECT_NE(Log().find("not fetched from \"http://127.0.0.1:1/"), std::string::npos);
}

}  // namespace
