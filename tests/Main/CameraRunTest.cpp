// The game camera through the program: a headless Greenvale, whose user
// script moves the camera by the table "Camera" before there is a display.
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "Main/GameRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CameraRun, GreenvalesUserScriptMovesTheDisplayCamera) {
    QNTest::CGameRun run;
    run.WriteScript("UserScript.lua", R"(
        Camera.ScrollSetLookAt(1000, 2000)
        local x, y = Camera.ScrollGetLookAt()
        GDB.SetValue('Test\\LookAtX', x)
        GDB.SetValue('Test\\LookAtY', y)
        GDB.Save()
    )");
    run.Run({"-MAP:Greenvale", "-TICKRATE:50", "-AUTOSHUTDOWN:3"}, 120.0);
    const std::string log = run.Log();
    GDB::CList options;
    ASSERT_TRUE(GDB::LoadFile(options, (run.UserFolder() / "Data" / "GDB.bin").string().c_str())) << log;
    EXPECT_EQ(options.GetValueByPath("Test\\LookAtX"), 1000.0f);
    EXPECT_EQ(options.GetValueByPath("Test\\LookAtY"), 2000.0f);
    // The frames ran the camera handler with the display's camera.
    EXPECT_EQ(QNTest::CountOf(log, "The camera handler has no engine camera to move yet"), 0u) << log;
    EXPECT_EQ(QNTest::CountOf(log, "Script error"), 0u) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
}

}  // namespace
