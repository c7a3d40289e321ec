// The screenshot on request through the program: a headless Greenvale has no
// display camera, so "Game.SaveScreenShot" makes the folder and writes nothing.
#include "Main/GameProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ScreenshotRun, AHeadlessGameWritesTheDisplayCamerasScreenshotAndEndsWell) {
    QNTest::TempDir home;
    const fs::path user = home.Path() / "docs" / "THE DORVAINS - Ashgrove";
    fs::create_directories(user / "Script");
    home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/UserScript.lua", "Game.SaveScreenShot()\n");
    QNTest::CGameProcess game(home.Path());
    game.SetArgs({"-MAP:Greenvale", "-TICKRATE:50", "-AUTOSHUTDOWN:3"});
    ASSERT_TRUE(game.Start(QNTest::CGameProcess::Executable(),
                           QNTest::CGameProcess::Executable().parent_path().parent_path()));
    EXPECT_EQ(game.Wait(120.0), 0) << game.Stderr();

    std::string log;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(user / "Temp" / "Logs" / "Game", error))
        log = QNTest::ReadFile(entry.path());
    EXPECT_EQ(log.find("Script error"), std::string::npos) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_directory(user / "Screenshots")) << log;
    EXPECT_FALSE(fs::is_empty(user / "Screenshots", error)) << "the display camera's picture";
}

}  // namespace
