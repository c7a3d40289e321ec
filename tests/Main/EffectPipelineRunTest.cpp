// The game started from the game tree chooses its effect pipeline once and
// says why, and finds the shared effect "Default" in its archives.
#include "Main/GameProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;

// One start of the game: the registry values it finds and the log line it has to produce. An empty
// registry text leaves the key without values, so HeadlessCard tests the choice made without any
// setting.
struct PipelineRun {
    const char* name;
    const char* registry;  // lines of the local-machine hive below the product's key
    const char* line;
};

class EffectPipelineRun : public testing::TestWithParam<PipelineRun> {
protected:
    int Run() {
        fs::create_directories(home.Path() / "reg");
        // The stream is a temporary and closes at the end of the statement, so the hive is
        // complete on disk before the game starts.
        std::ofstream(home.Path() / "reg" / "LocalMachine.reg")
            << "[Software\\Quarnel\\The Dorvains - Ashgrove]\n" << GetParam().registry;
        game.SetArgs({"-AUTOSHUTDOWN:3"});
        if (!game.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path()))
            return -1;
        return game.Wait(120.0);
    }

    // Gives the first file of the log folder, which is enough because each test has a fresh home
    // and starts the game once. The error code keeps a missing folder from throwing: the loop then
    // finds no entry and the text is empty.
    std::string Log() const {
        const fs::path folder = home.Path() / "docs" / "THE DORVAINS - Ashgrove" / "Temp" / "Logs" / "Game";
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            return QNTest::ReadFile(entry.path());
        return std::string();
    }

    // Has to stay above game, whose initializer uses its path; it is also destroyed after game for
    // that reason.
    QNTest::TempDir home;
    CGameProcess game{home.Path()};
};

TEST_P(EffectPipelineRun, LogsTheChoiceAndLoadsDefaultFromTheArchive) {
    ASSERT_EQ(Run(), 0) << game.Stderr();
    const std::string log = Log();
    EXPECT_NE(log.find(std::string(GetParam().line) + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Using VS effect pipeline."), std::string::npos) << log;
    EXPECT_EQ(log.find("Effect \""), std::string::npos) << log;  // no effect failed to load
}

INSTANTIATE_TEST_SUITE_P(
    Registry, EffectPipelineRun,
    testing::Values(
        PipelineRun{"HeadlessCard", "",
                    "Using FFP effect pipeline, because graphics card is not able to handle VS effect pipeline."},
        PipelineRun{"ForceFFP", "\"ForceFFP\"=dword:00000001\n", "Using FFP effect pipeline, because ForceFFP is set."}),
    [](const testing::TestParamInfo<PipelineRun>& info) { return info.param.name; });

}  // namespace
