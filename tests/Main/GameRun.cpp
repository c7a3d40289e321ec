/*
 * Prepares a temporary home for the game, runs the game in it to its end and finds the files it
 * left. Scripts, registry values and copied saves have to be in place before Run, because the
 * child reads them from disk. Run blocks until the process ends and reports trouble as fatal test
 * failures; the log and replay lookups then search the user folder.
 */
#include "Main/GameRun.h"

#include "Main/GDB.h"
#include "Main/GDBFile.h"

#include <gtest/gtest.h>

#include <system_error>

namespace QNTest {

namespace fs = std::filesystem;

namespace {

constexpr const char* UserFolderName = "docs/THE DORVAINS - Ashgrove";

// Newest means last in path order, not by file time: of "a1.rpl" and "a2.rpl" the second wins. An
// empty extension accepts every entry, and a missing or empty folder gives an empty path.
fs::path NewestPath(const fs::path& folder, const std::string& extension) {
    fs::path newest;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if ((extension.empty() || entry.path().extension() == extension) && entry.path() > newest)
            newest = entry.path();
    return newest;
}

}  // namespace

fs::path CGameRun::UserFolder() const {
    return m_home.Path() / UserFolderName;
}

void CGameRun::WriteScript(const std::string& name, const std::string& text) {
    m_home.WriteFile(std::string(UserFolderName) + "/Script/" + name, text);
}

void CGameRun::SetDefaultResolution(const std::string& value) {
    m_resolution = value;
    WriteRegistry();
}

// Replaces the whole hive, with an empty file when no resolution is set. The "ForceFFP" section
// survives because the process appends it later, at its start.
void CGameRun::WriteRegistry() {
    std::string hive;
    if (!m_resolution.empty())
        hive += "[Software\\Quarnel\\The Dorvains - Ashgrove\\Development]\n"
                "\"DefaultResolution\"=\"" + m_resolution + "\"\n";
    m_home.WriteFile("reg/LocalMachine.reg", hive);
}

void CGameRun::Run(std::vector<std::string> args, double seconds, const fs::path& tree) {
    m_game.SetArgs(std::move(args));
    // The executable lies in the tree's "bin" folder, so two steps up lead to the tree itself.
    const fs::path gameTree = CGameProcess::Executable().parent_path().parent_path();
    ASSERT_TRUE(m_game.Start(CGameProcess::Executable(), tree.empty() ? gameTree : tree));
    // A timeout or an end by signal gives -1 and fails here too.
    ASSERT_EQ(m_game.Wait(seconds), 0) << m_game.Stderr() << Log();
}

void CGameRun::RunToTurn(std::vector<std::string> args, int turns, double seconds) {
    m_game.SetEnv("QN_QUIT_AFTER_TURNS", std::to_string(turns));
    Run(std::move(args), seconds);
    // A fatal failure inside Run only leaves Run, so it has to be asked for here before the log is
    // judged.
    if (testing::Test::HasFatalFailure())
        return;
    EXPECT_NE(Log().find("The program is exiting correctly"), std::string::npos) << Log();
}

std::string CGameRun::Log() const {
    const fs::path log = NewestPath(UserFolder() / "Temp" / "Logs" / "Game", "");
    return log.empty() ? std::string() : ReadFile(log);
}

fs::path CGameRun::Replay() const {
    return NewestPath(UserFolder() / "Temp" / "Replays", ".rpl");
}

fs::path CGameRun::Save(const char* name) const {
    return UserFolder() / "SaveGames" / name;
}

void CGameRun::CopySave(const fs::path& from, const char* name) const {
    fs::create_directories(UserFolder() / "SaveGames");
    // Without an overwrite option the copy throws when a file is already there, so `name` should
    // be a save that does not exist yet.
    fs::copy(from, Save(name), fs::copy_options::recursive);
}

void RunGreenvaleRestartedOnce(CGameRun& run) {
    // The starts are counted in the options database, which outlives the restart.
    run.WriteScript("UserScript.lua", R"(
        local starts = GDB.GetValue('Test\\Starts') + 1
        GDB.SetValue('Test\\Starts', starts)
        GDB.Save()
        if starts == 1 then
            Framework.RestartMap()
        end
    )");
    run.Run({"-MAP:Greenvale", "-TICKRATE:50", "-AUTOSHUTDOWN:4"});
    GDB::CList options;
    // The first start stores 1 and restarts the map; the second stores 2 and plays on until the
    // automatic shutdown. A missing restart would leave 1, a repeated one more than 2.
    ASSERT_TRUE(GDB::LoadFile(options, (run.UserFolder() / "Data" / "GDB.bin").string().c_str())) << run.Log();
    EXPECT_EQ(options.GetValueByPath("Test\\Starts"), 2.0f) << run.Log();
}

}  // namespace QNTest
