// The game display through the program: a headless Greenvale whose user
// script starts the map once more makes the display once, at the first start.
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "Main/GameProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(GameDisplayRun, RestartingTheMapKeepsTheOneGameDisplay) {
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
    EXPECT_EQ(Count(log, "The game display is made."), 1u) << log;
    EXPECT_EQ(log.find("The display is not there yet"), std::string::npos) << log;
    EXPECT_EQ(log.find("The game display is not there yet"), std::string::npos) << log;
    EXPECT_EQ(log.find("could not be made"), std::string::npos) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
}

}  // namespace
