/*
 * Works out where the user's files go and keeps those places tidy. SetupUserFolders picks a root
 * below the documents folder, or relative folders when there is none, fills the path members from
 * it and then creates folders on disk. The path members have to be assigned before CreateFolders
 * runs, because it reads nothing else. DeleteOldFiles thins out a folder by file age, and the two
 * Register functions publish folder names to the scripts; none of these three touches
 * CUserFolders.
 */
#include "Main/UserFolders.h"

#include "core/PlatformUtils.h"
#include "platform/os/win32/SystemInfo.h"
#include "script/LuaFunctionEntry.h"

#include <filesystem>
#include <map>
#include <system_error>

namespace GK3VTools {

namespace {

// Only A to Z change; other bytes pass through, so the result does not depend on the locale.
std::string LowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool EndsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '\\' || path.back() == '/' || path.back() == ':');
}

}  // namespace

// m_temp and m_data come before the members built from them. With the root "C:\Docs\Game" the
// replays go to "C:\Docs\Game\Temp\Replays".
void CUserFolders::AssignBelow(const std::string& root) {
    m_temp = root + "\\Temp";
    m_saveGames = root + "\\SaveGames";
    m_debugSaves = m_temp + "\\DebugSave";
    m_replays = m_temp + "\\Replays";
    m_data = root + "\\Data";
    m_networkLogs = m_temp + "\\Logs\\Pellix";
    m_data2 = m_data;
    m_onlineLogs = m_temp + "\\Vexlink";
    m_scripts = root + "\\Script";
    m_screenshots = root + "\\Screenshots";
    m_grabs = m_temp + "\\Grab";
    m_gameLogs = m_temp + "\\Logs\\Game";
    m_dumps = m_temp + "\\MiniDump";
}

void CUserFolders::AssignFallback() {
    m_temp = "Temp";
    m_saveGames = "User\\SaveGames";
    m_debugSaves = "Temp\\DebugSave";
    m_replays = "Temp\\Replays";
    m_data = "User\\Data";
    m_networkLogs = "Temp\\Logs\\Pellix";
    m_data2 = m_data;
    m_onlineLogs = "Temp\\Vexlink";
    m_scripts = "User\\Script";
    m_screenshots = "User\\Screenshots";
    m_grabs = "Temp\\Grab";
    m_gameLogs.clear();
    m_dumps.clear();
}

// Parents stand before their children: Temp, then Temp\Logs, then the log folders in it. The root,
// or "User" in the fallback, must already exist.
void CUserFolders::CreateFolders() const {
    const std::string logs = m_temp + "\\Logs";
    for (const std::string* folder : {&m_saveGames, &m_data, &m_temp, &m_replays, &logs, &m_screenshots,
                                      &m_networkLogs, &m_data2, &m_gameLogs, &m_dumps, &m_debugSaves,
                                      &m_onlineLogs})
        QN::CreateDirectory(folder->c_str());
}

void CUserFolders::SetupUserFolders(const char* documentsSubFolder) {
    char current[1024];
    QN::GetCurrentDir(current, sizeof current);
    std::string documents = Win32::GetDocumentsFolder();
    if (!documents.empty()) {
        std::string root = documents;
        if (!EndsWithSeparator(root))
            root += '\\';
        root += documentsSubFolder ? documentsSubFolder : "";
        QN::CreateDirectory(root.c_str());
        AssignBelow(root);
    } else {
        QN::CreateDirectory("User");
        AssignFallback();
    }
    CreateFolders();
    QN::SetCurrentDir(current);
}

// The pattern "log*.txt" gives the prefix "log" and the suffix ".txt". Without a star the whole
// pattern is a prefix and the suffix is empty, so every name that starts with it matches.
void DeleteOldFiles(const char* pattern, unsigned keep, const char* folder) {
    if (!pattern || !folder || !folder[0])
        return;
    std::string text = pattern;
    size_t first = text.find('*');
    std::string prefix = first == std::string::npos ? text : text.substr(0, first);
    std::string suffix = first == std::string::npos ? std::string() : text.substr(text.rfind('*') + 1);

    char systemFolder[1024];
    QN::ToSystemPath(folder, systemFolder, sizeof systemFolder);
    std::error_code error;
    // Sorted by time with the oldest first, so deletion can start at begin(). With five entries
    // and keep = 3 the first two go.
    std::map<std::filesystem::file_time_type, std::filesystem::path> byTime;
    // A folder that cannot be opened yields no entries, and the function ends without deleting.
    for (const auto& entry : std::filesystem::directory_iterator(systemFolder, error)) {
        if (!entry.is_regular_file(error))
            continue;
        // Names are matched in lower case, as the data file system lists them;
        // the file itself is deleted by its real name.
        std::string name = LowerCase(entry.path().filename().string());
        // The length test stops prefix and suffix from sharing characters and keeps the
        // subtraction below from wrapping.
        if (name.size() < prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // A file whose time cannot be read stays out of the map and is therefore kept.
        auto time = entry.last_write_time(error);
        if (!error)
            byTime[time] = entry.path();
    }
    // Also keeps the unsigned subtraction below from wrapping.
    if (byTime.size() <= keep)
        return;
    size_t remove = byTime.size() - keep;
    for (auto it = byTime.begin(); remove > 0; ++it, --remove)
        std::filesystem::remove(it->second, error);
}

void RegisterFolderVariables(EScr::CLuaState* L) {
    EScr::SetTableString(L, "Folders", "Music", "music\\", "Name of Music Folder\n");
    EScr::SetTableString(L, "Folders", "MapTools", "Data\\Script\\MapTools\\", "Name of Map Tools Folder\n");
}

// "maps" and "forest" give "maps\forest\"; a null part counts as empty.
void RegisterCurrentMapFolderVariable(EScr::CLuaState* L, const char* mapName, const char* mapFolder) {
    std::string folder = std::string(mapFolder ? mapFolder : "") + "\\" + (mapName ? mapName : "") + "\\";
    EScr::SetTableString(L, "Folders", "Map", folder.c_str(), "Name of current Map Folder\n");
}

}  // namespace GK3VTools
