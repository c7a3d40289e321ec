/*
 * Keeps the committed fuzz corpus equal to the texts built here. Each seed is optionally written
 * to its file and then read back and compared, after which three of them go through the
 * configuration check to confirm that the corpus holds both accepted and refused input.
 */
#include "net/vexlink/RefreshConfigurationCheck.h"
#include "support/Paths.h"
#include "support/TempDir.h"
#include "tools/onlinesim/SimHttpsConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using OnlineSim::ConfigText;

// The seeds of tests/fuzz/RemoteConfigurationFuzz.cpp: texts of the test web
// server, accepted and refused. With QN_WRITE_FUZZ_SEEDS set they are written
// first; the committed files must be these texts.
TEST(RemoteConfigurationFuzzSeeds, TheCommittedCorpusIsTheseTexts) {
    const std::vector<std::pair<std::string, std::string>> seeds = {
        {"routers", ConfigText({{"router.example", 40000}, {"10.0.0.2", 0}}, {{"chat.example", 6668}})},
        {"index-three", ConfigText({{"router.example", 0}}, {}, 3)},
        {"chat-only", ConfigText({}, {{"chat.example", 6668}})},
        {"bad-port", ConfigText({{"router.example", 0}}) + "RouterPort0=65536\r\n"},
        {"bad-host", ConfigText({{"router example", 40000}})},
        {"error-page", "<html><body>Service unavailable</body></html>\r\n"},
    };
    // Only the presence of the variable counts; even an empty value turns writing on.
    const bool write = std::getenv("QN_WRITE_FUZZ_SEEDS") != nullptr;
    const std::filesystem::path folder = QNTest::TestDataDir().parent_path() / "fuzz" / "corpus" / "RemoteConfiguration";
    if (write)
        std::filesystem::create_directories(folder);
    // The temporary stream is closed at the end of its statement, so the comparison below reads a
    // finished file. Binary mode keeps the "\r\n" line ends as they are.
    for (const auto& [name, text] : seeds) {
        if (write)
            std::ofstream(folder / name, std::ios::binary) << text;
        EXPECT_EQ(QNTest::ReadFile(folder / name), text) << name;
    }
    std::string why;
    // The seeds are picked by position: 0 is "routers", 1 is "index-three" and 3 is "bad-port".
    // Inserting or reordering seeds means adjusting these indexes.
    EXPECT_TRUE(ENetworkVexlink::CheckRemoteConfiguration(seeds[0].second.data(), seeds[0].second.size(), why));
    EXPECT_TRUE(ENetworkVexlink::CheckRemoteConfiguration(seeds[1].second.data(), seeds[1].second.size(), why));
    EXPECT_FALSE(ENetworkVexlink::CheckRemoteConfiguration(seeds[3].second.data(), seeds[3].second.size(), why));
}

}  // namespace
