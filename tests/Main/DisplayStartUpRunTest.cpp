/*
 * Starts the whole game program in a temporary home folder whose registry file holds one
 * DefaultResolution value, then searches the log the run leaves for the display mode that was
 * settled. The parameterized test does this once per entry of RunCases. The replay test records a
 * GUI replay at 1280 x 1024 and loads it into a player inside the test process. Both write the
 * registry file before Start, so that the program can find it, and look into the output folders
 * only after Wait has returned.
 */
#include "Main/GameProcess.h"
#include "Main/Replay/GUIReplaySystem.h"
#include "Main/Replay/ReplayFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;

struct RunCase {
    const char* name;
    const char* defaultResolution;
    const char* displayLine;
};

const RunCase RunCases[] = {
    {"WidthAndHeight", "1280 x 1024", "Display: 1280 x 1024 x 32 full screen on adapter 0."},
    // Headless, the device dialog is confirmed with the current adapter and
    // mode: the engine's mode 0, the desktop in the window.
    {"Select", "select", "Display: in the window, 1024 x 768, on adapter 0."},
    {"Window", "WINDOW", "Display: in the window, 1024 x 768, on adapter 0."},
};

class DisplayStartUpRun : public ::testing::TestWithParam<RunCase> {};

// Returns the first file the iterator yields, so it relies on a fresh home folder with a single
// log. With the error code a missing folder gives no entries instead of an exception, and the
// result is empty.
std::string ReadLog(const fs::path& home) {
    const fs::path folder = home / "docs" / "THE DORVAINS - Ashgrove" / "Temp" / "Logs" / "Game";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    return std::string();
}

TEST_P(DisplayStartUpRun, HeadlessRunLogsTheSettledMode) {
    const RunCase& c = GetParam();
    QNTest::TempDir home;
    fs::create_directories(home.Path() / "reg");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the game starts.
    std::ofstream(home.Path() / "reg" / "LocalMachine.reg")
        << "[Software\\Quarnel\\The Dorvains - Ashgrove\\Development]\n\"DefaultResolution\"=\"" << c.defaultResolution
        << "\"\n";
    CGameProcess game(home.Path());
    game.SetEnv("QN_QUIT_AFTER_FRAMES", "2");
    ASSERT_TRUE(game.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path()));
    EXPECT_EQ(game.Wait(), 0) << game.Stderr();
    const std::string log = ReadLog(home.Path());
    // The line end belongs to the searched text, so a longer line that only begins with the
    // expected words does not match.
    EXPECT_NE(log.find(std::string(c.displayLine) + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("is missing or damaged"), std::string::npos) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Values, DisplayStartUpRun, ::testing::ValuesIn(RunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A GUI replay recorded headless keeps the settled mode: played at twice that
// size, mouse positions double.
TEST(DisplayStartUpRunReplay, GuiReplayHeaderHoldsTheSettledMode) {
    QNTest::TempDir home;
    fs::create_directories(home.Path() / "reg");
    std::ofstream(home.Path() / "reg" / "LocalMachine.reg")
        << "[Software\\Quarnel\\The Dorvains - Ashgrove\\Development]\n\"DefaultResolution\"=\"1280 x 1024\"\n";
    CGameProcess game(home.Path());
    game.SetArgs({"-RECORDGUI", "-MAP:Greenvale", "-AUTOSHUTDOWN:2"});
    ASSERT_TRUE(game.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path()));
    ASSERT_EQ(game.Wait(120.0), 0) << game.Stderr();
    const fs::path replays = home.Path() / "docs" / "THE DORVAINS - Ashgrove" / "Temp" / "Replays";
    fs::path recorded;
    std::error_code error;
    // A missing folder leaves the path empty, and the assertion below then prints the log.
    for (const auto& entry : fs::directory_iterator(replays, error)) {
        if (entry.path().extension() == ".grp")
            recorded = entry.path();
    }
    ASSERT_FALSE(recorded.empty()) << ReadLog(home.Path());

    GK3VTools::CreateReplaySystem();
    GK3VTools::CGUIReplaySystem player([] { return 0.0; });
    // Twice the recorded size on both axes: 2560 / 1280 and 2048 / 1024 both give the scale 2
    // expected below.
    player.SetScreenSize(2560, 2048);
    EXPECT_TRUE(player.ReadGUIReplay(recorded.filename().string(), replays.string()));
    EXPECT_FLOAT_EQ(player.GetPlayingReplay().xScale, 2.0f);
    EXPECT_FLOAT_EQ(player.GetPlayingReplay().yScale, 2.0f);
    GK3VTools::DestroyReplaySystem();
}

}  // namespace
