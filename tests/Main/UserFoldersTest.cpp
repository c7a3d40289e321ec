/*
 * Exercises the file housekeeping around the program on real temporary folders: pruning old files
 * by pattern, creating the user's folder tree, finding the data folder from the executable's path,
 * and publishing folder names to Lua. Several of these depend on process-wide state, namely the
 * current folder and environment variables, so the tests set that state up first and
 * CurrentFolderGuard puts the current folder back. Folder names are returned with backslashes,
 * while the checks on disk use std::filesystem paths.
 */
#include "Main/DataFolder.h"
#include "Main/UserFolders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

// Restores the current folder when a test changed it.
class CurrentFolderGuard {
public:
    // Create the guard after the TempDir and before changing folder. Locals are destroyed in
    // reverse order, so the process has left the temporary folder by the time the TempDir object
    // goes.
    CurrentFolderGuard() : m_previous(fs::current_path()) {}
    ~CurrentFolderGuard() { fs::current_path(m_previous); }

private:
    fs::path m_previous;
};

// Lists one level only, subfolders included; the set makes the result independent of directory
// order.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Sets the write time back explicitly, because files written in quick succession could otherwise
// have times too close to rank.
void WriteAged(const QNTest::TempDir& folder, const std::string& name, int minutesOld) {
    fs::path path = folder.WriteFile(name, "x");
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(minutesOld));
}

// The twelve logs are 100 down to 89 minutes old, so number 100 is the oldest. Keeping ten removes
// 100 and 101. The lower-case pattern still matches the capitalised names. The other two files are
// older than all the logs, so only the pattern spares them, and 10 + 2 gives the 12 names left.
TEST(DeleteOldFiles, KeepsTheNewestMatchingFiles) {
    QNTest::TempDir folder;
    for (int i = 0; i < 12; ++i)
        WriteAged(folder, "DorvainsAshgrove_" + std::to_string(100 + i) + ".log", 100 - i);
    WriteAged(folder, "other.log", 500);
    WriteAged(folder, "dorvainsashgrove.txt", 500);
    GK3VTools::DeleteOldFiles("dorvainsashgrove*.log", 10, folder.Path().string().c_str());
    std::set<std::string> names = Names(folder.Path());
    EXPECT_EQ(names.size(), 12u);
    EXPECT_FALSE(names.count("DorvainsAshgrove_100.log"));
    EXPECT_FALSE(names.count("DorvainsAshgrove_101.log"));
    EXPECT_TRUE(names.count("DorvainsAshgrove_102.log"));
    EXPECT_TRUE(names.count("other.log"));
    EXPECT_TRUE(names.count("dorvainsashgrove.txt"));
}

TEST(DeleteOldFiles, SameTimeCountsOnce) {
    QNTest::TempDir folder;
    auto time = fs::file_time_type::clock::now() - std::chrono::minutes(10);
    for (const char* name : {"a.rpl", "b.rpl"})
        fs::last_write_time(folder.WriteFile(name, "x"), time);
    WriteAged(folder, "c.rpl", 1);
    WriteAged(folder, "keep.grp", 100);
    // With one file to keep, c.rpl is the newest and stays. Of a.rpl and b.rpl, which share a
    // time, just one is deleted; the test leaves open which, and so checks the total.
    GK3VTools::DeleteOldFiles("*.rpl", 1, folder.Path().string().c_str());
    std::set<std::string> names = Names(folder.Path());
    EXPECT_TRUE(names.count("c.rpl"));
    EXPECT_TRUE(names.count("keep.grp"));
    EXPECT_EQ(names.size(), 3u);  // one of the two with the same time is left
}

TEST(DeleteOldFiles, PatternWithoutWildcardIsAPrefix) {
    QNTest::TempDir folder;
    WriteAged(folder, "log1", 3);
    WriteAged(folder, "log2", 2);
    WriteAged(folder, "xlog", 9);
    // "log" takes in log1 and log2 but not xlog, which has it later in the name. The folder may
    // end in a backslash.
    GK3VTools::DeleteOldFiles("log", 1, (folder.Path().string() + "\\").c_str());
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"log2", "xlog"}));
    // A folder that does not exist must simply be passed over; there is no result to check.
    GK3VTools::DeleteOldFiles("log", 1, (folder.Path() / "missing").string().c_str());
}

TEST(UserFolders, BelowTheDocumentsFolder) {
    QNTest::TempDir home;
    // Docs is not created here, so the set-up has to make the whole chain of parents as well.
    setenv("XDG_DOCUMENTS_DIR", (home.Path() / "Docs").c_str(), 1);
    CurrentFolderGuard guard;
    fs::current_path(home.Path());
    GK3VTools::CUserFolders folders;
    folders.SetupUserFolders("THE DORVAINS - Ashgrove");
    folders.SetupUserFolders("THE DORVAINS - Ashgrove");  // existing folders are no error
    std::string root = (home.Path() / "Docs").string() + "\\THE DORVAINS - Ashgrove";
    EXPECT_EQ(folders.GetGameLogFolder(), root + "\\Temp\\Logs\\Game");
    EXPECT_EQ(folders.GetDumpFolder(), root + "\\Temp\\MiniDump");
    EXPECT_EQ(folders.GetDataFolder2(), folders.GetDataFolder());
    // Setting up the folders must not move the process out of its current folder.
    EXPECT_EQ(fs::current_path(), home.Path());
    fs::path base = home.Path() / "Docs" / "THE DORVAINS - Ashgrove";
    for (const char* folder : {"SaveGames", "Data", "Screenshots", "Temp/Replays", "Temp/Logs/Pellix", "Temp/Vexlink",
                               "Temp/Logs/Game", "Temp/MiniDump", "Temp/DebugSave"})
        EXPECT_TRUE(fs::is_directory(base / folder)) << folder;
    // The script and grab folders are made by whoever writes there.
    EXPECT_FALSE(fs::exists(base / "Script"));
    EXPECT_FALSE(fs::exists(base / "Temp" / "Grab"));
}

TEST(UserFolders, RelativeFallbackWithoutDocumentsFolder) {
    QNTest::TempDir work;
    // With neither variable set there is no documents folder to find. The names then become
    // relative to the current folder, and the "Sub" passed in does not appear in them.
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("HOME");
    CurrentFolderGuard guard;
    fs::current_path(work.Path());
    GK3VTools::CUserFolders folders;
    folders.SetupUserFolders("Sub");
    EXPECT_EQ(folders.GetSaveGameFolder(), "User\\SaveGames");
    EXPECT_EQ(folders.GetReplayFolder(), "Temp\\Replays");
    // The game log and dump folders have no fallback name and stay empty, although other folders
    // below Temp are still created.
    EXPECT_EQ(folders.GetGameLogFolder(), "");
    EXPECT_EQ(folders.GetDumpFolder(), "");
    EXPECT_TRUE(fs::is_directory(work.Path() / "User" / "SaveGames"));
    EXPECT_TRUE(fs::is_directory(work.Path() / "Temp" / "Logs" / "Pellix"));
}

// Endings of the executable's folder that lead to the data, each list closed by a null pointer.
// They are written with backslashes and in lower case, yet also match slashes and "BIN".
const char* const BinSuffixes[] = {"\\bin\\", nullptr};
const char* const DevSuffixes[] = {"\\build\\bin\\", nullptr};

struct DataCase {
    const char* name;
    const char* marker;      // folder holding the marker, below the temp folder
    const char* executable;  // below the temp folder
    // -1 when nothing is found, 0 for the plain layouts, and 1 or 2 when the program sits below
    // extra1 or extra2.
    int result;
    const char* current;     // below the temp folder, when found
};

// For "extra2" the program lies in game/extra2/bin: taking off bin and then extra2 leads to game,
// where the marker is, so the result is 2 and game becomes the current folder. For "developer",
// build/bin comes off and the neighbouring data folder is used. An extra3 folder is not
// recognised.
TEST(DataFolder, FoundFromTheExecutableFolder) {
    const DataCase cases[] = {
        {"bin", "game", "game/bin/prog", 0, "game"},
        {"extra1", "game", "game/extra1/bin/prog", 1, "game"},
        {"extra2", "game", "game/extra2/bin/prog", 2, "game"},
        {"release", "game", "game/bin/_release/prog", 0, "game"},
        {"capitals", "Game", "Game/BIN/prog", 0, "Game"},
        {"developer", "tree/data", "tree/build/bin/prog", 0, "tree/data"},
        {"notbin", "game", "game/other/prog", -1, nullptr},
        {"nomarker", "elsewhere", "game/bin/prog", -1, nullptr},
        {"extra3", "game", "game/extra3/bin/prog", -1, nullptr},
    };
    for (const DataCase& c : cases) {
        QNTest::TempDir root;
        CurrentFolderGuard guard;
        // Starts each case in a folder without the marker, since a marker in the current folder
        // would end the search at once.
        fs::create_directories(root.Path() / "cwd");
        fs::current_path(root.Path() / "cwd");
        root.WriteFile(std::string(c.marker) + "/dorvainsashgrove.bin", "");
        // The executable is never created: the search works from the text of its path.
        fs::path executable = root.Path() / c.executable;
        EXPECT_EQ(ECore::FindDataDirectoryFrom(executable.string(), BinSuffixes, DevSuffixes), c.result) << c.name;
        // A failed search must leave the current folder where it was.
        fs::path expected = c.current ? root.Path() / c.current : root.Path() / "cwd";
        EXPECT_EQ(fs::current_path(), expected) << c.name;
    }
}

TEST(DataFolder, CurrentFolderWinsAndMarkerMustBeAFile) {
    QNTest::TempDir root;
    CurrentFolderGuard guard;
    // A folder with the marker's name, which both the current folder and the executable's path
    // lead to. It does not count, so the result is -1.
    fs::create_directories(root.Path() / "game" / "dorvainsashgrove.bin");
    fs::current_path(root.Path() / "game");
    EXPECT_EQ(ECore::FindDataDirectoryFrom((root.Path() / "game/bin/prog").string(), BinSuffixes, nullptr), -1);
    root.WriteFile("here/dorvainsashgrove.bin", "");
    fs::current_path(root.Path() / "here");
    // With the marker in the current folder, neither an executable path nor suffix lists are
    // needed.
    EXPECT_EQ(ECore::FindDataDirectoryFrom("", nullptr, nullptr), 0);
    EXPECT_EQ(fs::current_path(), root.Path() / "here");
}

}  // namespace

#include "script/LuaCompat.h"
#include "script/LuaState.h"

namespace {

std::string FolderField(lua_State* L, const char* key) {
    lua_getglobal(L, "Folders");
    lua_getfield(L, -1, key);
    std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<none>";
    // Removes the field and the table, leaving the stack as it was found.
    lua_pop(L, 2);
    return value;
}

TEST(UserFolders, ScriptTableFoldersNamesTheFolders) {
    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, false);
    ASSERT_NE(L, nullptr);
    GK3VTools::RegisterFolderVariables(L);
    // The map's name is joined to the base folder and closed with a backslash, so the base is
    // passed without one.
    GK3VTools::RegisterCurrentMapFolderVariable(L, "Green Hills", "Data\\Maps\\SinglePlayer");
    EXPECT_EQ(FolderField(L, "Music"), "music\\");
    EXPECT_EQ(FolderField(L, "MapTools"), "Data\\Script\\MapTools\\");
    EXPECT_EQ(FolderField(L, "Map"), "Data\\Maps\\SinglePlayer\\Green Hills\\");
    // The descriptions are kept in the state's record and not in the Lua table, under the table
    // and field names joined by "::".
    EScr::CLuaStateRecord* record = EScr::GetLuaStateRecord(L);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->GetDescription("Folders::Music"), "Name of Music Folder\n");
    EXPECT_STREQ(record->GetDescription("Folders::MapTools"), "Name of Map Tools Folder\n");
    EXPECT_STREQ(record->GetDescription("Folders::Map"), "Name of current Map Folder\n");
    EScr::CloseLuaState(L);
}

}  // namespace
