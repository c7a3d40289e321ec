#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Main/Services/SoundService.h"
#include "core/Event.h"
#include "Main/StartOptions.h"

namespace GK3VTools {
class CMapList;
}

namespace GGL {
class IGLGameLogic;
}

namespace Framework {

// The user's folders below the documents folder.
struct CUserFolderPaths {
    std::string data;          // holds "GDB.bin"
    std::string script;
    std::string saveGames;
    std::string debugSave;
    std::string screenshots;
    std::string replays;
    std::string networkLogs;
    std::string online;
};

// The framework's own pieces that the main object uses and that live beside
// it: clock, window messages, registry, options, map lists, saved games,
// replays, GUI replays, cursors, loading progress and the debug view.
// Answers false, 0 or empty when a piece is not there. Never throws.
class IFrameworkPartsService {
public:
    virtual ~IFrameworkPartsService() = default;

    // Seconds since the clock started.
    virtual double GetTimeSeconds() = 0;
    // Posts the quit message with an exit code.
    virtual void PostQuitMessage(int exitCode) = 0;
    // Posts the message that ends a video's message pump.
    virtual void PostVideoEndMessage() = 0;
    // A string under the product key's "Development"; false when missing.
    virtual bool ReadDevelopmentString(const char* name, std::string& value) = 0;
    // A DWORD under the product key's "Development"; false when missing.
    virtual bool ReadDevelopmentDword(const char* /*name*/, uint32_t& /*value*/) { return false; }
    virtual const CUserFolderPaths& GetUserFolders() = 0;

    // Options database.
    virtual void LoadOptions(const char* path) = 0;
    virtual void SaveOptions(const char* path) = 0;
    virtual bool ReadOptionInt(const char* key, int32_t& value) = 0;
    virtual void WriteOptionInt(const char* key, int32_t value) = 0;
    virtual CSoundOptions ReadSoundOptions() = 0;
    // A text of the options database; false when missing (or no database).
    virtual bool ReadOptionString(const char* /*key*/, std::string& /*value*/) { return false; }
    virtual void WriteOptionString(const char* /*key*/, const std::string& /*value*/) {}
    // Whether the key exists; a value (a 32-bit float), 0 when missing.
    virtual bool HasOption(const char* /*key*/) { return false; }
    virtual float ReadOptionValue(const char* /*key*/) { return 0.0f; }
    virtual void WriteOptionValue(const char* /*key*/, float /*value*/) {}

    // Map lists.
    virtual void BuildMapLists() = 0;
    // The lists built, or null.
    virtual const GK3VTools::CMapList* GetMapLists() = 0;
    // True when the map is listed; fills its identity.
    virtual bool FindMap(const std::string& name, GK3VTools::CMapData& map) = 0;
    // The folder of the map's type; empty when it has none.
    virtual std::string ResolveMapFolder(const GK3VTools::CMapData& map) = 0;
    // The names of the maps in a folder below "Maps\".
    virtual std::vector<std::string> ListMaps(const std::string& folder) = 0;
    virtual void ResetMapTools() = 0;

    // Saved games.
    virtual void SetSaveFolders(const char* saveGames, const char* debugSave) = 0;
    virtual bool SavedGameExists(const std::string& name) = 0;
    virtual GK3VTools::CMapData GetSavedGameMapData() = 0;
    // Saves the running game (its map identity and game logic) below the
    // save-games folder, or the debug-save folder with `debug`; false (logged)
    // when it was not saved.
    virtual bool SaveGame(const std::string& name, const std::string& description, const GK3VTools::CMapData& map,
                          GGL::IGLGameLogic* logic, bool debug) = 0;
    // The map identity and description recorded in a saved game; false when
    // it is missing or unreadable. Leaves the current saved game as it is.
    virtual bool PeekSavedGame(const std::string& /*name*/, GK3VTools::CMapData& /*map*/,
                               std::string& /*description*/) {
        return false;
    }
    // The entries of the save-games folder, sorted.
    virtual std::vector<std::string> ListSavedGames() { return {}; }

    // Replays: reads the header of a named replay.
    virtual bool ReadReplayHeader(const std::string& name, GK3VTools::CMapData& map) = 0;
    virtual std::string MakeReplayFileName() = 0;
    virtual void StartReplayPlayback() = 0;
    // The start record of a named replay (a multiplayer game's session), or null.
    virtual std::unique_ptr<QN::CEvent> ReadReplayStartRecord(const std::string& /*name*/) { return nullptr; }

    // GUI replays.
    virtual void SetGuiReplayScreenSize(int width, int height) = 0;
    // Opens a GUI replay; fills its map and the saved game it started from.
    virtual bool OpenGuiReplay(const std::string& name, GK3VTools::CMapData& map, std::string& savedGame) = 0;
    virtual bool IsGuiReplayPlaying() = 0;
    virtual void StartGuiPlayback(double seconds) = 0;
    // Records the input, stamped with the time `inputTime` answers.
    virtual void StartGuiRecording(const CStartOptions& options, const std::string& savedGame,
                                   std::function<double()> inputTime) = 0;
    virtual void SetGuiPlaybackTime(double seconds) = 0;
    // The time at which the playback's next input is due; negative when none is.
    virtual double GetGuiPlaybackLimit() = 0;
    virtual void StopGuiReplay() = 0;

    // Cursors, loading progress and the debug view.
    virtual void SetCursorDisplayMode(int mode) = 0;
    virtual void DestroyCursorManager() = 0;
    virtual void ResetLoadingProgress() = 0;
    virtual void HideDebugView() = 0;
    virtual void ShowDebugView() {}
};

}  // namespace Framework
