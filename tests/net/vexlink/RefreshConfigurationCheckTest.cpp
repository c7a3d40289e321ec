/*
 * Feeds configuration texts to CheckRemoteConfiguration and compares both its verdict and its
 * reason. An accepted text must leave the reason empty, so one expected string per row decides
 * both checks. The rows go from whole files through missing routers to single bad hosts and ports.
 */
#include "net/vexlink/RefreshConfigurationCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ENetworkVexlink;

struct CheckCase {
    const char* name;
    std::string text;
    std::string why;  // empty: accepted
};

class RemoteConfigurationCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(RemoteConfigurationCheck, OnlyARouterListWithWellFormedHostsAndPortsIsAccepted) {
    const CheckCase& row = GetParam();
    // The leftover text shows that acceptance clears the reason as well as refusal filling it.
    std::string why = "old";
    // Data and size are passed apart, so a text may hold a NUL byte and still be checked to its
    // end.
    EXPECT_EQ(CheckRemoteConfiguration(row.text.data(), row.text.size(), why), row.why.empty());
    EXPECT_EQ(why, row.why);
}

// Shared by the rows without a usable router entry, whatever else they contain.
const std::string NoRouter = "it names no router (\"RouterIP\" in [Servers])";

INSTANTIATE_TEST_SUITE_P(
    Texts, RemoteConfigurationCheck,
    testing::Values(
        CheckCase{"OneRouter", "[Servers]\nRouterIP0=router.example\n", ""},
        CheckCase{"Everything",
                  "# online\r\n[Servers]\r\nRouterIP0=10.0.0.1\r\nRouterPort0=40000\r\nIRCIP0=chat-1.example\r\n"
                  "IRCPort0=6668\r\nRouterIP99=r99.example\r\nRouterPort5=\r\n",
                  ""},
        CheckCase{"OnlyIndexThree", "[Servers]\nRouterIP3=router", ""},
        CheckCase{"OtherSectionsAreNotLookedAt", "[Other]\nRouterIP0=%%%\n[Servers]\nRouterIP1=a.b\n", ""},
        CheckCase{"Empty", "", NoRouter},
        CheckCase{"ErrorPage", "<html><body>Not found</body></html>", NoRouter},
        CheckCase{"OnlyChat", "[Servers]\nIRCIP0=chat.example\n", NoRouter},
        CheckCase{"IndexOverTheLast", "[Servers]\nRouterIP100=router\n", NoRouter},
        CheckCase{"KeyCaseCounts", "[servers]\nRouterIP0=router\n", NoRouter},
        CheckCase{"NulByte", std::string("[Servers]\nRouterIP0=a\0b\n", 24), "it holds a NUL byte"},
        CheckCase{"EmptyHost", "[Servers]\nRouterIP0=\n", "\"RouterIP0\" is not a host name or address"},
        CheckCase{"BlankInHost", "[Servers]\nRouterIP0= router\n", "\"RouterIP0\" is not a host name or address"},
        CheckCase{"HostWithPort", "[Servers]\nRouterIP0=router:1\n", "\"RouterIP0\" is not a host name or address"},
        CheckCase{"HostWithScheme", "[Servers]\nRouterIP0=http://x\n", "\"RouterIP0\" is not a host name or address"},
        CheckCase{"DoubleDot", "[Servers]\nRouterIP0=a..b\n", "\"RouterIP0\" is not a host name or address"},
        CheckCase{"HyphenEndsLabel", "[Servers]\nRouterIP0=a-.b\n", "\"RouterIP0\" is not a host name or address"},
        CheckCase{"LongLabel", "[Servers]\nRouterIP0=" + std::string(64, 'a') + ".b\n",
                  "\"RouterIP0\" is not a host name or address"},
        CheckCase{"LongestLabel", "[Servers]\nRouterIP0=" + std::string(63, 'a') + ".b\n", ""},
        CheckCase{"LongHost", "[Servers]\nRouterIP0=" + std::string(100, 'a') + "." + std::string(99, 'b') + "\n",
                  "\"RouterIP0\" is not a host name or address"},
        CheckCase{"BadAddress", "[Servers]\nRouterIP0=1.2.3.256\n", "\"RouterIP0\" is not a host name or address"},
        CheckCase{"ShortAddress", "[Servers]\nRouterIP0=1.2.3\n", "\"RouterIP0\" is not a host name or address"},
        CheckCase{"BadChatHost", "[Servers]\nRouterIP0=a\nIRCIP7=b;c\n", "\"IRCIP7\" is not a host name or address"},
        CheckCase{"PortZero", "[Servers]\nRouterIP0=a\nRouterPort0=0\n", "\"RouterPort0\" is not a port"},
        CheckCase{"PortTooLarge", "[Servers]\nRouterIP0=a\nRouterPort0=65536\n", "\"RouterPort0\" is not a port"},
        CheckCase{"PortText", "[Servers]\nRouterIP0=a\nIRCPort2=66x\n", "\"IRCPort2\" is not a port"},
        CheckCase{"PortSigned", "[Servers]\nRouterIP0=a\nRouterPort1=+80\n", "\"RouterPort1\" is not a port"},
        CheckCase{"HighestPort", "[Servers]\nRouterIP0=a\nRouterPort0=65535\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
