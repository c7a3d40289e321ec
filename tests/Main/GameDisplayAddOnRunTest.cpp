// A broken display configuration through the program: an add-on whose
// "BuildingEffects.xml" is malformed. The game display cannot be made, the
// log names the file and the line, the framework goes back to the main menu
// and the program ends cleanly at "-AUTOSHUTDOWN:".
#include "Main/ArchiveFiles.h"
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "Main/GameProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;
using QNTest::WriteArchive;

std::string ReadOnlyLog(const QNTest::TempDir& home) {
    const fs::path folder = home.Path() / "docs" / "THE DORVAINS - Ashgrove" / "Temp" / "Logs" / "Game";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        return QNTest::ReadFile(entry.path());
    return std::string();
}

TEST(GameDisplayAddOnRun, AMalformedBuildingEffectsFileLeadsBackToTheMainMenu) {
    QNTest::TempDir home;
    QNTest::TempDir tree;
    const fs::path gameFolder = CGameProcess::Executable().parent_path().parent_path();
    fs::copy_file(gameFolder / "dorvainsashgrove.bin", tree.Path() / "dorvainsashgrove.bin");
    fs::create_directory_symlink(gameFolder / "base", tree.Path() / "base");
    WriteArchive(tree, "extra1/qna/data.qna", {{"config/BuildingEffects.xml", "<root>\n<DamageEffect>\n</root>\n"}});
    WriteArchive(tree, "extra1/qna/lang.qna", {{"text/addon.txt", "add-on"}});

    // The main menu's user script counts the menu's openings.
    home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/MainMenuUserScript.lua", R"(
        GDB.SetValue('Test\\Menus', GDB.GetValue('Test\\Menus') + 1)
        GDB.Save()
    )");
    CGameProcess game(home.Path());
    game.SetArgs({"-EXTRA1", "-MAP:Greenvale", "-TICKRATE:50", "-AUTOSHUTDOWN:4"});
    ASSERT_TRUE(game.Start(CGameProcess::Executable(), tree.Path()));
    EXPECT_EQ(game.Wait(180.0), 0) << game.Stderr();
    const std::string log = ReadOnlyLog(home);
    EXPECT_NE(log.find("XML error in \"Config\\BuildingEffects.xml\", line 3"), std::string::npos) << log;
    EXPECT_NE(log.find("The game environment could not be made: Data\\Config\\BuildingEffects.xml is malformed"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("The game environment could not be set up."), std::string::npos) << log;
    EXPECT_EQ(log.find("The game display is made."), std::string::npos) << log;
    EXPECT_EQ(log.find("could not be loaded"), std::string::npos) << log;
    const fs::path gdb = home.Path() / "docs" / "THE DORVAINS - Ashgrove" / "Data" / "GDB.bin";
    GDB::CList options;
    ASSERT_TRUE(GDB::LoadFile(options, gdb.string().c_str())) << log;
    EXPECT_EQ(options.GetValueByPath("Test\\Menus"), 1.0f) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
}

}  // namespace
