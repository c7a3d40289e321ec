// The default camera behaviour through the program: a headless Greenvale
// whose user script starts the map once more; both starts prepare it.
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "Main/GameProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(CameraBehaviourRun, EveryStartOfTheMapPreparesTheDefaultCameraBehaviour) {
    QNTest::TempDir home;
    const fs::path user = home.Path() / "docs" / "THE DORVAINS - Ashgrove";
    fs::create_directories(user / "Script");
    home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/UserScript.lua", R"(
        local starts = GDB.GetValue('Test\\Starts') + 1
        GDB.SetValue('Test\\Starts', starts)
        GDB.Save()
        if starts == 1 then
            Framework.RestartMap()
        end
    )");
    QNTest::CGameProcess game(home.Path());
    game.SetArgs({"-MAP:Greenvale", "-TICKRATE:50", "-AUTOSHUTDOWN:4"});
    ASSERT_TRUE(game.Start(QNTest::CGameProcess::Executable(),
                           QNTest::CGameProcess::Executable().parent_path().parent_path()));
    EXPECT_EQ(game.Wait(180.0), 0) << game.Stderr();

    std::string log;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(user / "Temp" / "Logs" / "Game", error))
        log = QNTest::ReadFile(entry.path());
    GDB::CList options;
    ASSERT_TRUE(GDB::LoadFile(options, (user / "Data" / "GDB.bin").string().c_str())) << log;
    EXPECT_EQ(options.GetValueByPath("Test\\Starts"), 2.0f) << log;
    EXPECT_EQ(log.find("default camera behaviour"), std::string::npos) << log;
    EXPECT_EQ(log.find("Script error"), std::string::npos) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
}

}  // namespace
