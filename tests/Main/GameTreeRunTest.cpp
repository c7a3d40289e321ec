/*
 * Runs the game executable as a process of its own and judges it by its exit code and by the log
 * it leaves in a temporary home. Each test has its own home, so the log found there belongs to
 * that run. The log is read after Wait, and the order of events is checked by comparing the
 * offsets of messages in its text.
 */
#include "Main/GameProcess.h"
#include "Main/ProgramState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;

// Returns the first entry the iterator gives, whose order is unspecified, so it relies on the
// folder holding one log. With the error code a missing folder gives an empty string instead of an
// exception, and the callers' searches then fail.
std::string ReadOnlyLog(const QNTest::TempDir& home) {
    const fs::path folder = home.Path() / "docs" / "THE DORVAINS - Ashgrove" / "Temp" / "Logs" / "Game";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        return QNTest::ReadFile(entry.path());
    return std::string();
}

// Started from the game tree, the program mounts its archives and folders,
// runs its main-menu frame and ends by "-AUTOSHUTDOWN:".
TEST(GameTreeRun, MountsDataAndShutsDownByItself) {
    QNTest::TempDir home;
    CGameProcess game(home.Path());
    game.SetArgs({"-AUTOSHUTDOWN:1", "-MAP:Green hills"});
    // Drops the file name and then its folder: tree/bin/program gives tree.
    const fs::path gameFolder = CGameProcess::Executable().parent_path().parent_path();
    ASSERT_TRUE(game.Start(CGameProcess::Executable(), gameFolder));
    EXPECT_EQ(game.Wait(30.0), 0) << game.Stderr();
    const std::string log = ReadOnlyLog(home);
    const size_t text = log.find("Adding directory \"base\\shr;text\\\" to search path...");
    const size_t lang = log.find("Adding archive file \"base\\lang.qna\" (length ");
    const size_t data = log.find("Adding archive file \"base\\data.qna\" (length ");
    ASSERT_NE(text, std::string::npos) << log;
    ASSERT_NE(lang, std::string::npos) << log;
    ASSERT_NE(data, std::string::npos) << log;
    EXPECT_LT(text, lang);
    EXPECT_LT(lang, data);
    EXPECT_NE(log.find("Map \"GREEN HILLS\" is not in the map lists."), std::string::npos) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
}

// "-EXTRA1" asks for the add-on's data; without them the required archive
// is missing, which is a fatal error naming it.
TEST(GameTreeRun, MissingAddOnIsAFatalError) {
    QNTest::TempDir home;
    CGameProcess game(home.Path());
    game.SetArgs({"-EXTRA1", "-AUTOSHUTDOWN:1"});
    const fs::path gameFolder = CGameProcess::Executable().parent_path().parent_path();
    // An add-on in the tree would satisfy "-EXTRA1", and the failure expected below would not
    // come.
    ASSERT_FALSE(fs::exists(gameFolder / "extra1"));
    ASSERT_TRUE(game.Start(CGameProcess::Executable(), gameFolder));
    EXPECT_EQ(game.Wait(30.0), Framework::ExitFailed) << game.Stderr();
    const std::string log = ReadOnlyLog(home);
    const size_t adding = log.find("Adding archive file \"extra1\\qna\\data.qna\" (length 0, ");
    const size_t fatal = log.find("ERROR: FATAL ERROR!");
    ASSERT_NE(adding, std::string::npos) << log;
    ASSERT_NE(fatal, std::string::npos) << log;
    EXPECT_LT(adding, fatal);
    // The search starts at the error, because the earlier "Adding archive file" line names the
    // same archive.
    EXPECT_NE(log.find("extra1\\qna\\data.qna\" not found", fatal), std::string::npos) << log;
    EXPECT_EQ(log.find("base\\lang.qna"), std::string::npos) << log;
}

}  // namespace
