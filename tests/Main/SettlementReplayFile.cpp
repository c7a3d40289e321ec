/*
 * Turns a text script of commands into a replay file by way of a headless game, and holds
 * checksums recorded elsewhere against a stored list. Failed steps are reported as non-fatal gtest
 * expectations, so the functions carry on and still return.
 */
#include "Main/SettlementReplayFile.h"

#include "Main/CommandReplay.h"
#include "Main/ReplayFileReader.h"
#include "core/Log.h"
#include "support/Paths.h"
#include "support/TempDir.h"
#include "tools/replayscript/CommandScript.h"
#include "tools/replayscript/HeadlessGame.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace QNTest {

namespace fs = std::filesystem;

fs::path WriteSettlementReplay(const fs::path& folder, int32_t lastTurn) {
    QNTools::CCommandScript script;
    std::string error;
    EXPECT_TRUE(script.Parse(ReadFile(TestDataDir() / "replays" / "GreenvaleSettlement.txt"), error)) << error;
    QN::InitLog((folder / "replay.log").c_str(), 0);
    QNTools::CHeadlessGame game(QN_TEST_GAME_DIR);
    EXPECT_TRUE(game.Start());
    EXPECT_TRUE(game.LoadMap("Maps\\SinglePlayer\\Greenvale"));
    EXPECT_TRUE(game.SetCommands(script, error)) << error;
    const fs::path replay = folder / "GreenvaleSettlement.rpl";
    // The commands are taken before End, and no turns are run in between.
    WriteReplayFile(replay, GreenvaleReplayOf(game.TakeCommands(), lastTurn));
    game.End();
    QN::CloseLogFile();
    return replay;
}

std::vector<std::pair<int32_t, uint32_t>> SettlementReleaseChecksums() {
    std::vector<std::pair<int32_t, uint32_t>> sums;
    std::istringstream lines(ReadFile(TestDataDir() / "replays" / "GreenvaleSettlement.sums"));
    int32_t turn = 0;
    uint32_t sum = 0;
    // Stops at the first pair that does not parse; empty text gives an empty list.
    while (lines >> turn >> sum)
        sums.emplace_back(turn, sum);
    return sums;
}

int CompareWithReleaseChecksums(const std::map<int32_t, int32_t>& recorded) {
    int compared = 0;
    for (const auto& [turn, sum] : SettlementReleaseChecksums()) {
        const auto found = recorded.find(turn);
        // Turns that were not recorded are skipped, so callers must check the count: 0 means
        // nothing was compared.
        if (found == recorded.end())
            continue;
        // The cast compares bit patterns: a recorded -1 matches 4294967295.
        EXPECT_EQ(static_cast<uint32_t>(found->second), sum) << "turn " << turn;
        ++compared;
    }
    return compared;
}

}  // namespace QNTest
