// The script table "Display" through the program. In the main menu, before
// any game, the menu's user script calls every row of the table with a few
// argument lists: none raises an error and none reaches the display. In
// Greenvale the game's user script switches the landscape off after a few
// turns: the terrain that filled the view is gone from the dumped frames.
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "Main/GameProcess.h"
#include "Main/PictureRun.h"
#include "support/Image.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;

constexpr const char* UserFolderName = "docs/THE DORVAINS - Ashgrove";

// Calls every function of "Display" with each argument list (the game's
// scripts have no pcall: an error ends the script before the counts are
// kept in the options database).
constexpr const char* MenuScript = R"(
local argumentLists = {{}, {-1}, {3, 2, 1, 0.5, 1, 1, 1, 1, 1, 1, 1, 1}, {'Default', 1, 1}, {'../x', 0}}
local rows, results = 0, 0
for name, row in pairs(Display) do
    if type(row) == 'function' then
        rows = rows + 1
        for _, arguments in ipairs(argumentLists) do
            if row(unpack(arguments)) ~= nil then results = results + 1 end
        end
    end
end
GDB.SetValue('Test\\DisplayRows', rows)
GDB.SetValue('Test\\DisplayResults', results)
GDB.SetValue('Test\\DisplayDistance', Display.GetDistanceToCamera(65541))
GDB.Save()
Framework.ExitGame()
)";

TEST(DisplayTableRun, EveryRowCalledInTheMenuBeforeAnyGameChangesNothingAndRaisesNoError) {
    QNTest::TempDir home;
    home.WriteFile(std::string(UserFolderName) + "/Script/MainMenuUserScript.lua", MenuScript);
    CGameProcess game(home.Path());
    game.SetArgs({"-AUTOSHUTDOWN:20"});
    ASSERT_TRUE(game.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path()));
    ASSERT_EQ(game.Wait(120.0), 0) << game.Stderr();
    const fs::path user = home.Path() / UserFolderName;
    std::string log;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(user / "Temp" / "Logs" / "Game", error))
        log = QNTest::ReadFile(entry.path());
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;

    GDB::CList options;
    ASSERT_TRUE(GDB::LoadFile(options, (user / "Data" / "GDB.bin").string().c_str())) << log;
    EXPECT_GE(options.GetValueByPath("Test\\DisplayRows"), 77.0f) << "a row raised an error\n" << log;
    // Only "GetDistanceToCamera" answers, with 0.
    EXPECT_EQ(options.GetValueByPath("Test\\DisplayResults"), 5.0f);
    EXPECT_EQ(options.GetValueByPath("Test\\DisplayDistance"), 0.0f);
    // Nothing reached an effect system or a shadow map.
    EXPECT_EQ(log.find("ReloadEffect"), std::string::npos) << log;
    EXPECT_EQ(log.find("Shadow map light box"), std::string::npos) << log;
}

// From turn 3 on the landscape is not drawn; the camera looks from the lake
// shore across the river to the hill, the ground filling the lower part of the view.
constexpr int LandscapeOffTurn = 3;
constexpr int LandscapeTurns = 5;

std::string LandscapeScript() {
    std::string script = QNTest::GreenvaleViewScript(
        {.lookX = 6000,
         .lookY = 6400,
         .angle = 135,
         .onStart = "Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_TURN, nil, 'Test_LandscapeOff', 1)"});
    script += "function Test_LandscapeOff()\n"
              "    if Logic.GetCurrentTurn() < " +
              std::to_string(LandscapeOffTurn) +
              " then return false end\n"
              "    Display.SetRenderLandscape(0)\n"
              "    return true\n"
              "end\n";
    return script;
}

// The share of the ground box's pixels (the lower part of the frame) left
// at the camera's clear colour, transparent black: nothing was drawn there.
double ClearGroundShare(const QNTest::Image& frame) {
    size_t clear = 0;
    size_t count = 0;
    for (uint32_t y = frame.height * 5 / 8; y < frame.height; y += 2)
        for (uint32_t x = 0; x < frame.width; x += 2, ++count) {
            const uint8_t* p = frame.At(x, y);
            clear += (p[0] | p[1] | p[2] | p[3]) == 0 ? 1 : 0;
        }
    return count == 0 ? 0.0 : double(clear) / double(count);
}

TEST(DisplayTableRunOpenGl, SetRenderLandscapeZeroLeavesTheTerrainOutOfTheFrames) {
    QNTest::CPictureRun run(LandscapeScript());
    ASSERT_NO_FATAL_FAILURE(run.Run({"-MAP:Greenvale", "-TICKRATE:50"}, LandscapeTurns));
    const std::vector<fs::path> frames = run.Frames();
    std::vector<double> clear;
    for (const fs::path& path : frames) {
        QNTest::Image frame;
        ASSERT_TRUE(QNTest::ReadPng(path, frame)) << path;
        clear.push_back(ClearGroundShare(frame));
    }
    // The ground covers the box until the switch, after which the clear colour shows through.
    const auto off = std::find_if(clear.begin(), clear.end(), [](double share) { return share > 0.9; });
    ASSERT_NE(off, clear.end()) << "the terrain never went out of the frames";
    ASSERT_NE(off, clear.begin()) << "the terrain was never drawn";
    EXPECT_LT(*(off - 1), 0.05) << "the frame before the switch";
    for (auto later = off; later != clear.end(); ++later)
        EXPECT_GT(*later, 0.9) << "frame " << (later - clear.begin()) << " of " << clear.size();
}

}  // namespace
