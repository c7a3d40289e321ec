// The screenshot on request through the program: a headless Greenvale has no
// display camera, so "Game.SaveScreenShot" makes the folder and writes nothing.
#include "Main/GameRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ScreenshotRun, AHeadlessGameWritesTheDisplayCamerasScreenshotAndEndsWell) {
    QNTest::CGameRun run;
    run.WriteScript("UserScript.lua", "Game.SaveScreenShot()\n");
    run.Run({"-MAP:Greenvale", "-TICKRATE:50", "-AUTOSHUTDOWN:3"}, 120.0);
    const fs::path user = run.UserFolder();
    const std::string log = run.Log();
    std::error_code error;
    EXPECT_EQ(log.find("Script error"), std::string::npos) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_directory(user / "Screenshots")) << log;
    EXPECT_FALSE(fs::is_empty(user / "Screenshots", error)) << "the display camera's picture";
}

}  // namespace
