/*
 * Runs the main menu script once from the data directory on disk and once through a file system
 * manager that has the packed archive added.
 */
#include "ScriptTestSupport.h"
#include "core/FileSystemMgr.h"
#include "support/Paths.h"

#include <filesystem>

namespace {

using QNScriptTest::LogCapture;
using QNScriptTest::StateTest;

TEST_F(StateTest, MainMenuScriptRunsCleanly) {
    std::filesystem::path root = QNTest::TestDataDir().parent_path().parent_path();
    std::string path = (root / "data" / "script" / "XMainMenu.lua").string();
    // Created before the load, so that errors raised while the script loads also reach the text
    // searched below.
    LogCapture log;
    EScr::LoadScriptFile(L, path.c_str());
    Run("LuaMainMenu.Init() LuaMainMenu.Reinit() LuaMainMenu.Show('Options')");
    EXPECT_EQ(log.Text().find("Script error"), std::string::npos) << log.Text();
    Run("Visits = LuaMainMenu.Visits Screen = LuaMainMenu.Screen");
    EXPECT_EQ(Global("Visits"), "2");
    EXPECT_EQ(Global("Screen"), "Options");
}

TEST_F(StateTest, MainMenuScriptIsFoundInTheGameTree) {
    std::filesystem::path archive = QNTest::GameDir() / "base" / "data.qna";
    ASSERT_TRUE(std::filesystem::exists(archive)) << archive;
    // The loader is not handed this object, so it has to be set up and still alive when the script
    // is loaded.
    QN::CFileSystemMgr files;
    files.AddArchive(archive.c_str(), false);
    files.EnableDataPrefixStripping();
    EScr::LoadScriptFile(L, "Data\\Script\\XMainMenu.lua");
    Run("Kind = type(LuaMainMenu.Init)");
    EXPECT_EQ(Global("Kind"), "function");
}

}  // namespace
