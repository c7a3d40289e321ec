// The display's frame statistics through the program: Greenvale's user script
// calls Display.DbgDumpLoopCounters() after the first game second, which logs
// the last 64 frames' phase times, oldest first.
#include "Main/GameProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;

// The lines of six right-aligned numbers that the dump writes, in log order.
std::vector<std::string> HistoryLines(const std::string& log) {
    static const std::regex Entry("^(?:[ 0-9]{10} ){6}\r?$");
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (std::regex_match(line, Entry))
            lines.push_back(line);
    return lines;
}

bool AllZero(const std::string& line) {
    return line.find_first_not_of(" 0\r") == std::string::npos;
}

TEST(DisplayStatisticsRun, DbgDumpLoopCountersLogsTheLast64FramesOldestFirst) {
    QNTest::TempDir home;
    home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/UserScript.lua", R"(
        Test_Seconds = 0
        function Test_EverySecond()
            Test_Seconds = Test_Seconds + 1
            if Test_Seconds == 2 then
                Display.DbgDumpLoopCounters()
            end
        end
        Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, 'Test_EverySecond', 1)
    )");
    CGameProcess game(home.Path());
    // Frames are drawn only where someone sees them: these are dumped.
    game.SetEnv("QN_D3D9_FRAME_DUMP", (home.Path() / "frames").string());
    game.SetEnv("QN_QUIT_AFTER_TURNS", "25");
    game.SetArgs({"-MAP:Greenvale", "-AUTOSHUTDOWN:60"});
    ASSERT_TRUE(game.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path()));
    ASSERT_EQ(game.Wait(180.0), 0) << game.Stderr();
    std::string log;
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator(home.Path() / "docs" / "THE DORVAINS - Ashgrove" / "Temp" / "Logs" / "Game", error))
        log = QNTest::ReadFile(entry.path());
    EXPECT_EQ(log.find("Script error"), std::string::npos) << log;

    const std::vector<std::string> lines = HistoryLines(log);
    ASSERT_EQ(lines.size(), 64u) << log;
    // Frames drawn so far are the newest entries; entries never written (all 0) come first.
    EXPECT_FALSE(AllZero(lines.back())) << log;
    bool drawn = false;
    for (const std::string& line : lines) {
        if (!AllZero(line))
            drawn = true;
        else
            EXPECT_FALSE(drawn) << "an unwritten entry after a drawn frame:\n" << log;
    }
}

}  // namespace
