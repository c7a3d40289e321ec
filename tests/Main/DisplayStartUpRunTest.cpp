#include "Main/GameProcess.h"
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
    {"WidthOnly", "1280", "Display: 1280 x 960 x 32 full screen on adapter 0."},
    // Headless, the device dialog is confirmed with the current adapter and mode.
    {"Select", "select", "Display: 1024 x 768 x 32 full screen on adapter 0."},
    {"Window", "WINDOW", "Display: in the window, 1024 x 768, on adapter 0."},
};

class DisplayStartUpRun : public ::testing::TestWithParam<RunCase> {};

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
    std::ofstream(home.Path() / "reg" / "LocalMachine.reg")
        << "[Software\\Quarnel\\The Dorvains - Ashgrove\\Development]\n\"DefaultResolution\"=\"" << c.defaultResolution
        << "\"\n";
    CGameProcess game(home.Path());
    game.SetEnv("QN_QUIT_AFTER_FRAMES", "2");
    ASSERT_TRUE(game.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path()));
    EXPECT_EQ(game.Wait(), 0) << game.Stderr();
    const std::string log = ReadLog(home.Path());
    EXPECT_NE(log.find(std::string(c.displayLine) + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("is missing or damaged"), std::string::npos) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Values, DisplayStartUpRun, ::testing::ValuesIn(RunCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
