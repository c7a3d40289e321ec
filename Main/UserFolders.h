#pragma once

#include "script/ScriptTypes.h"

#include <string>

// The folders the program writes the user's files to, below the personal
// documents folder and a sub-folder named by the language configuration;
// relative folders below the current folder when there is no documents
// folder (logs and dumps then have none). Paths use "\" between the parts
// the program adds. Filled once at start-up, read-only afterwards.
namespace GK3VTools {

class CUserFolders {
public:
    // Computes the folders and creates the missing ones; the current folder
    // is left as it was.
    void SetupUserFolders(const char* documentsSubFolder);

    const std::string& GetSaveGameFolder() const { return m_saveGames; }
    const std::string& GetDebugSaveFolder() const { return m_debugSaves; }
    const std::string& GetReplayFolder() const { return m_replays; }
    const std::string& GetDataFolder() const { return m_data; }
    const std::string& GetNetworkLogFolder() const { return m_networkLogs; }
    const std::string& GetDataFolder2() const { return m_data2; }
    const std::string& GetOnlineLogFolder() const { return m_onlineLogs; }
    const std::string& GetScriptFolder() const { return m_scripts; }
    const std::string& GetScreenshotFolder() const { return m_screenshots; }
    const std::string& GetGrabFolder() const { return m_grabs; }
    const std::string& GetGameLogFolder() const { return m_gameLogs; }
    const std::string& GetDumpFolder() const { return m_dumps; }

private:
    void AssignBelow(const std::string& root);
    void AssignFallback();
    void CreateFolders() const;

    std::string m_saveGames;
    std::string m_debugSaves;
    std::string m_replays;
    std::string m_data;
    std::string m_networkLogs;
    std::string m_data2;
    std::string m_onlineLogs;
    std::string m_scripts;
    std::string m_screenshots;
    std::string m_grabs;
    std::string m_gameLogs;
    std::string m_dumps;
    std::string m_temp;
};

// Keeps the `keep` newest files of `folder` whose lower-case names match
// `pattern` (one "*" at most; prefix and suffix compared case-sensitively) and
// deletes the older ones. Files with the same last-write time count as one.
void DeleteOldFiles(const char* pattern, unsigned keep, const char* folder);

// Sets the folder names of the script table "Folders" (made when missing):
// "Music" = "music\" and "MapTools" = "Data\Script\MapTools\".
void RegisterFolderVariables(EScr::CLuaState* L);
// Sets "Folders".Map to the map's folder: "<mapFolder>\<mapName>\".
void RegisterCurrentMapFolderVariable(EScr::CLuaState* L, const char* mapName, const char* mapFolder);

}  // namespace GK3VTools
