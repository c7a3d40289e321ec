// A headless game driven by the user's scripts: the main menu's user script
// lists the maps and starts Greenvale, the game's user script saves and quits;
// the save then loads with "-SAVEGAME:".
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "Main/GameProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;

// One run of the game in a temporary home of its own. Scripts and saves must be put there before
// Run, since the log and the files are read back from the same folder afterwards.
class CScriptedRun {
public:
    fs::path UserFolder() const { return m_home.Path() / "docs" / "THE DORVAINS - Ashgrove"; }
    void WriteUserScript(const std::string& name, const std::string& text) const {
        fs::create_directories(UserFolder() / "Script");
        m_home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/" + name, text);
    }
    // Runs to the end; answers the seconds it took.
    double Run(std::vector<std::string> args) {
        const auto start = std::chrono::steady_clock::now();
        m_game.SetArgs(std::move(args));
        // These are EXPECT checks because gtest's ASSERT macros return without a value and so do
        // not compile in a function that returns double.
        EXPECT_TRUE(m_game.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path()));
        EXPECT_EQ(m_game.Wait(180.0), 0) << m_game.Stderr();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::string Stderr() const { return m_game.Stderr(); }
    std::string Log() const {
        std::error_code error;
        // With the error code a missing log folder gives an empty loop and an empty string instead
        // of an exception. The first entry found is taken, which suits a home used for one run.
        for (const auto& entry : fs::directory_iterator(UserFolder() / "Temp" / "Logs" / "Game", error))
            return QNTest::ReadFile(entry.path());
        return std::string();
    }

private:
    QNTest::TempDir m_home;
    // Built from m_home's path, so it must stay declared after m_home; that order also destroys
    // the process object before the folder.
    CGameProcess m_game{m_home.Path()};
};

TEST(UserScriptRun, MenuScriptStartsGreenvaleAndTheGameScriptSavesAndQuits) {
    // In the menu script list[1] holds the number of names and the names follow it: with 3 maps
    // they sit at 2 to 4, hence the loop's end at list[1] + 1.
    CScriptedRun scripted;
    // The map names go into the options database, where the test reads them.
    scripted.WriteUserScript("MainMenuUserScript.lua", R"(
        local found = nil
        local count = Framework.GetNumberOfMaps(0, '')
        local names = ''
        local list = {Framework.GetMapNames(0, count, 0, '')}
        for i = 2, list[1] + 1 do
            names = names .. list[i] .. ';'
            -- Names are listed in lower case.
            if string.lower(list[i]) == 'greenvale' then found = list[i] end
        end
        GDB.SetString('Test\\MapNames', names)
        GDB.SetValueNoSave('Test\\MenuUpdate', Framework.StartAutoupdate())
        GDB.Save()
        if found then Framework.StartMap(found, 0, '') end
    )");
    scripted.WriteUserScript("UserScript.lua", R"(
        -- A game's state may not start the update tool.
        GDB.SetValue('Test\\GameUpdate', Framework.StartAutoupdate())
        Framework.SaveGame('Scripted', 'saved by the user script', 0)
        Framework.ExitGame()
    )");
    const double seconds = scripted.Run({"-AUTOSHUTDOWN:20"});
    const std::string log = scripted.Log();
    // The shutdown time is only the fallback. A run shorter than it shows that the game script's
    // ExitGame ended the program.
    EXPECT_LT(seconds, 20.0) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;

    GDB::CList options;
    ASSERT_TRUE(GDB::LoadFile(options, (scripted.UserFolder() / "Data" / "GDB.bin").string().c_str())) << log;
    // The script puts a semicolon after each name, so a longer name that merely begins with
    // greenvale does not match.
    EXPECT_NE(options.GetStringByPath("Test\\MapNames").find("greenvale;"), std::string::npos)
        << options.GetStringByPath("Test\\MapNames");
    // The menu started our update tool, which tells on standard error that there is no update.
    EXPECT_EQ(options.GetValueByPath("Test\\MenuUpdate"), 0.0f);
    EXPECT_EQ(options.GetValueByPath("Test\\GameUpdate"), -1.0f);
    // Wait covers the game process only, and the tool's message may come later, so it is polled
    // for up to 100 x 100 ms = 10 seconds.
    for (int wait = 0; wait < 100 && scripted.Stderr().find("No update is available") == std::string::npos; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(scripted.Stderr().find("No update is available"), std::string::npos) << scripted.Stderr();
    const fs::path save = scripted.UserFolder() / "SaveGames" / "Scripted";
    ASSERT_TRUE(fs::exists(save / "MapData.bin")) << log;

    // A second home without user scripts: only the copied save comes over, and the shutdown
    // argument has to end this run.
    CScriptedRun loaded;
    fs::create_directories(loaded.UserFolder() / "SaveGames");
    fs::copy(save, loaded.UserFolder() / "SaveGames" / "Scripted", fs::copy_options::recursive);
    loaded.Run({"-SAVEGAME:Scripted", "-AUTOSHUTDOWN:3"});
    const std::string loadLog = loaded.Log();
    // The log gives the save's name in upper case, though the argument was "Scripted".
    EXPECT_NE(loadLog.find("The saved game \"SCRIPTED\" goes on at turn"), std::string::npos) << loadLog;
    EXPECT_NE(loadLog.find("The program is exiting correctly"), std::string::npos) << loadLog;
}

}  // namespace
