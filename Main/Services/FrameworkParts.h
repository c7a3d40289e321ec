#pragma once

#include <memory>

#include "Main/GDB.h"
#include "Main/Maps/MapList.h"
#include "Main/Replay/GUIReplaySystem.h"
#include "Main/Replay/GameReplays.h"
#include "Main/Services/NullFrameworkParts.h"

namespace GK3VTools {
class CUserFolders;
}

namespace Framework {

class CTriggerDebugView;

// The framework's pieces that are built: the clock, the window's messages,
// the registry, the user folders, the options, the map lists, saved games,
// replays and GUI replays; the rest stands in as null. It makes the replay
// system (keeping the nine newest replays of each kind) and ends it.
class CFrameworkParts : public CNullFrameworkParts {
public:
    // Creates the loading progress; the destructor destroys it.
    explicit CFrameworkParts(const GK3VTools::CUserFolders& folders);
    ~CFrameworkParts() override;
    CFrameworkParts(const CFrameworkParts&) = delete;
    CFrameworkParts& operator=(const CFrameworkParts&) = delete;

    double GetTimeSeconds() override;
    void PostQuitMessage(int exitCode) override;
    void PostVideoEndMessage() override;
    bool ReadDevelopmentString(const char* name, std::string& value) override;
    bool ReadDevelopmentDword(const char* name, uint32_t& value) override;

    // The options database, read from and written to "GDB.bin".
    void LoadOptions(const char* path) override;
    void SaveOptions(const char* path) override;
    bool ReadOptionInt(const char* key, int32_t& value) override;
    CSoundOptions ReadSoundOptions() override;
    void WriteOptionInt(const char* key, int32_t value) override;
    bool ReadOptionString(const char* key, std::string& value) override;
    void WriteOptionString(const char* key, const std::string& value) override;
    bool HasOption(const char* key) override;
    float ReadOptionValue(const char* key) override;
    void WriteOptionValue(const char* key, float value) override;
    GDB::CList& GetOptions() { return m_options; }

    // The cursor manager and the loading progress.
    void SetCursorDisplayMode(int mode) override;
    void DestroyCursorManager() override;
    void ResetLoadingProgress() override;
    // The trigger debug view, made hidden on its first use.
    void ShowDebugView() override;
    void HideDebugView() override;

    // The map lists for the add-on mounted at start-up.
    void BuildMapLists() override;
    const GK3VTools::CMapList* GetMapLists() override { return &m_maps; }
    bool FindMap(const std::string& name, GK3VTools::CMapData& map) override;
    std::string ResolveMapFolder(const GK3VTools::CMapData& map) override;
    // The maps of a map type's folder or of a campaign's folder.
    std::vector<std::string> ListMaps(const std::string& folder) override;

    // Saved games (GK3VTools::CSaveGameManager).
    void SetSaveFolders(const char* saveGames, const char* debugSave) override;
    bool SavedGameExists(const std::string& name) override;
    GK3VTools::CMapData GetSavedGameMapData() override;
    bool SaveGame(const std::string& name, const std::string& description, const GK3VTools::CMapData& map,
                  GGL::IGLGameLogic* logic, bool debug) override;
    bool PeekSavedGame(const std::string& name, GK3VTools::CMapData& map, std::string& description) override;
    std::vector<std::string> ListSavedGames() override;

    // Game replays (manager 0).
    bool ReadReplayHeader(const std::string& name, GK3VTools::CMapData& map) override;
    std::string MakeReplayFileName() override;
    void StartReplayPlayback() override;
    std::unique_ptr<QN::CEvent> ReadReplayStartRecord(const std::string& name) override;
    // What the game modes record and play back through.
    IReplayManager* GetGameReplays() { return &m_gameReplays; }

    // GUI replays (manager 1).
    void SetGuiReplayScreenSize(int width, int height) override;
    bool OpenGuiReplay(const std::string& name, GK3VTools::CMapData& map, std::string& savedGame) override;
    bool IsGuiReplayPlaying() override;
    void StartGuiPlayback(double seconds) override;
    void StartGuiRecording(const CStartOptions& options, const std::string& savedGame,
                           std::function<double()> inputTime) override;
    void SetGuiPlaybackTime(double seconds) override;
    double GetGuiPlaybackLimit() override;
    void StopGuiReplay() override;
    // The window's input goes here first; it passes it to `sink` (the framework) unless a GUI replay plays.
    QN::IPostEvent& GetInputSink(QN::IPostEvent& sink);

private:
    GDB::CList m_options;
    GK3VTools::CMapList m_maps;
    std::unique_ptr<CTriggerDebugView> m_debugView;
    CGameReplays m_gameReplays;
    GK3VTools::CGUIReplaySystem m_guiReplays;
};

}  // namespace Framework
