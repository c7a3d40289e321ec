/*
 * Checks how CNetworkConfigurationData is filled from an XML file and how the shared configuration
 * is obtained. Each row of the table writes a file into a temporary folder, reads it, and compares
 * all values as one line of text together with the lines the reader logged. Values outside their
 * range are replaced by the nearest limit and logged, while a malformed file changes nothing. The
 * last test covers GetNetworkConfiguration, which needs the start-up data to name the folder
 * before its first call.
 */
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "net/NetworkConfigurationData.h"
#include "net/StartUpData.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ENetworkX::CNetworkConfigurationData;

// The eleven values in order, as text, for comparing whole configurations.
std::string Values(const CNetworkConfigurationData& data) {
    char text[400];
    // Whole numbers are printed with %d and floats with %g, which drops trailing zeros and keeps
    // six digits: 3.0f reads as 3 and 0.1f as 0.1. The expected texts of the rows must be written
    // the same way and in this order.
    std::snprintf(text, sizeof text, "%d %d %d %g %g %g %g %d %g %d %g", data.pellixGamePort, data.pellixBroadcastPort,
                  data.pellixBroadcastTimeOutMS, data.pingUpdateFrequencyInMenu, data.pingUpdateFrequencyInGame,
                  data.reconnectorTimeHostWaitsForClients, data.reconnectorTimeClientWaitsDefault,
                  data.reconnectorTimesClientTriesToReconnect, data.reconnectorTimeClientWaitsReconnectFailed,
                  data.defaultGameTicksPerNetTick, data.netSpeedMultiplier);
    return text;
}

const std::string Defaults = "7073 7075 2000 1 3 30 3 5 4 4 1";

// One file and what reading it must give. The flag read is the expected result of ReadFile, and
// logged tells whether the line about a malformed file must appear. A missing file gives false
// without that line, an empty one gives false with it.
struct ConfigRow {
    const char* name;
    const char* file;  // null: no file
    bool read;
    std::string values;
    bool logged;
    // A value held within its range: the lines logged about it, once each.
    std::vector<std::string> rangeLines = {};
};

class NetConfigFile : public ::testing::TestWithParam<ConfigRow> {};

TEST_P(NetConfigFile, KeysPresentReplaceTheirDefaultsAndABadFileKeepsThemAll) {
    const ConfigRow& row = GetParam();
    QNTest::TempDir dir;
    const std::string path = (dir.Path() / "NetConfig.xml").string();
    if (row.file)
        dir.WriteFile("NetConfig.xml", row.file);
    // The log has to be open before ReadFile runs and closed again before its text is read back
    // below, so that the lines are in the file by then.
    QN::InitLog((dir.Path() / "net.log").c_str(), 0);
    CNetworkConfigurationData data;
    // Checks the starting values first; otherwise a row expecting defaults could not tell
    // untouched values from ones that were set.
    EXPECT_EQ(Values(data), Defaults);
    EXPECT_EQ(data.ReadFile(path.c_str()), row.read);
    QN::CloseLogFile();
    EXPECT_EQ(Values(data), row.values);
    const std::string log = QNTest::ReadFile(dir.Path() / "net.log");
    const std::string prefix = "The network configuration \"" + path + "\" ";
    // Compares presence with the flag, so a row also fails when the line appears without being
    // expected.
    EXPECT_EQ(log.find(prefix + "is malformed; its defaults stay.") != std::string::npos, row.logged) << log;
    size_t lines = 0;
    // Counts the range lines by their common beginning. An equal count together with each expected
    // line being found means that none is missing, repeated or unexpected. Their order is not
    // checked, so the rows need not list them as they are logged.
    for (size_t at = log.find(prefix + "sets "); at != std::string::npos; at = log.find(prefix + "sets ", at + 1))
        ++lines;
    EXPECT_EQ(lines, row.rangeLines.size()) << log;
    for (const std::string& line : row.rangeLines)
        EXPECT_NE(log.find(prefix + line), std::string::npos) << log;
    QN::CFileSystemMgr::DestroyInstance();
}

// Expected values can be traced by position. In HugeValues the port 70000 becomes 65535 in first
// place and the ping frequency 0 becomes 0.1 in fifth, while keys absent from the file keep their
// defaults. In the log 2147483647 appears as 2.14748e+09, since numbers there have six digits. In
// BelowTheRanges 1e999 is too large for a floating-point number and reads as infinity, which is
// then held at 600 like any other value above the range.
INSTANTIATE_TEST_SUITE_P(
    Files, NetConfigFile,
    ::testing::Values(
        ConfigRow{"Missing", nullptr, false, Defaults, false},
        ConfigRow{"NoKeys", "<root/>", true, Defaults, false},
        ConfigRow{"Empty", "", false, Defaults, true},
        ConfigRow{"OneKey", "<root><DefaultGameTicksPerNetTick>2</DefaultGameTicksPerNetTick></root>", true,
                  "7073 7075 2000 1 3 30 3 5 4 2 1", false},
        ConfigRow{"EveryKey",
                  "<root><PellixGamePort>9000</PellixGamePort><PellixBroadcastPort>9001</PellixBroadcastPort>"
                  "<PellixBroadcastTimeOutMS>500</PellixBroadcastTimeOutMS>"
                  "<PingUpdateFrequencyInMenu>0.5</PingUpdateFrequencyInMenu>"
                  "<PingUpdateFrequencyInGame>2.5</PingUpdateFrequencyInGame>"
                  "<ReconnectorTimeHostWaitsForClients>60</ReconnectorTimeHostWaitsForClients>"
                  "<ReconnectorTimeClientWaitsDefault>1.5</ReconnectorTimeClientWaitsDefault>"
                  "<ReconnectorTimesClientTriesToReconnect>7</ReconnectorTimesClientTriesToReconnect>"
                  "<ReconnectorTimeClientWaitsReconnectFailed>8</ReconnectorTimeClientWaitsReconnectFailed>"
                  "<DefaultGameTicksPerNetTick>3</DefaultGameTicksPerNetTick>"
                  "<NetSpeedMultiplier>1.25</NetSpeedMultiplier></root>",
                  true, "9000 9001 500 0.5 2.5 60 1.5 7 8 3 1.25", false},
        // Values that would hold a reconnect for ever or overflow the net speed's turns.
        ConfigRow{"HugeValues",
                  "<root><NetSpeedMultiplier>1e10</NetSpeedMultiplier>"
                  "<ReconnectorTimesClientTriesToReconnect>2147483647</ReconnectorTimesClientTriesToReconnect>"
                  "<PellixGamePort>70000</PellixGamePort>"
                  "<PingUpdateFrequencyInGame>0</PingUpdateFrequencyInGame></root>",
                  true, "65535 7075 2000 1 0.1 30 3 10 4 4 100", false,
                  {"sets PellixGamePort to 70000, outside 1 to 65535; 65535 is used.",
                   "sets PingUpdateFrequencyInGame to 0, outside 0.1 to 3600; 0.1 is used.",
                   "sets ReconnectorTimesClientTriesToReconnect to 2.14748e+09, outside 1 to 10; 10 is used.",
                   "sets NetSpeedMultiplier to 1e+10, outside 0 to 100; 100 is used."}},
        ConfigRow{"BelowTheRanges",
                  "<root><DefaultGameTicksPerNetTick>-3</DefaultGameTicksPerNetTick>"
                  "<ReconnectorTimeClientWaitsDefault>-1</ReconnectorTimeClientWaitsDefault>"
                  "<PellixBroadcastTimeOutMS>0</PellixBroadcastTimeOutMS>"
                  "<ReconnectorTimeHostWaitsForClients>1e999</ReconnectorTimeHostWaitsForClients></root>",
                  true, "7073 7075 100 1 3 600 0 5 4 1 1", false,
                  {"sets PellixBroadcastTimeOutMS to 0, outside 100 to 60000; 100 is used.",
                   "sets ReconnectorTimeClientWaitsDefault to -1, outside 0 to 30; 0 is used.",
                   "sets DefaultGameTicksPerNetTick to -3, outside 1 to 10; 1 is used.",
                   "sets ReconnectorTimeHostWaitsForClients to inf, outside 0 to 600; 600 is used."}},
        // A file broken after its first key keeps every default, that key too.
        ConfigRow{"Malformed", "<root><DefaultGameTicksPerNetTick>2</DefaultGameTicksPerNetTick><PellixGamePort>",
                  false, Defaults, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The one configuration is read once, from the user Data folder the start-up data names.
TEST(NetworkConfiguration, TheConfigurationIsReadOnceFromTheUserDataFolder) {
    QNTest::TempDir dir;
    dir.WriteFile("Data/NetConfig.xml", "<root><NetSpeedMultiplier>2</NetSpeedMultiplier></root>");
    ENetworkX::CreateStartUpData();
    // The folder must be set before the first call of GetNetworkConfiguration, because that call
    // reads the file and later ones do not look again.
    ENetworkX::GetStartUpData()->SetUserDataFolder((dir.Path() / "Data").string().c_str());
    const CNetworkConfigurationData& first = ENetworkX::GetNetworkConfiguration();
    EXPECT_EQ(first.netSpeedMultiplier, 2.0f);
    // A key the file does not have keeps its default here too.
    EXPECT_EQ(first.defaultGameTicksPerNetTick, 4);
    // Changing the file makes a second reading visible: the next call must return the same object,
    // still with 2 and not 3.
    dir.WriteFile("Data/NetConfig.xml", "<root><NetSpeedMultiplier>3</NetSpeedMultiplier></root>");
    EXPECT_EQ(&ENetworkX::GetNetworkConfiguration(), &first);
    EXPECT_EQ(first.netSpeedMultiplier, 2.0f);
    ENetworkX::DestroyStartUpData();
    QN::CFileSystemMgr::DestroyInstance();
}

}  // namespace
