#pragma once

#include "Main/SaveGames/SaveGameInfo.h"

#include <cstddef>
#include <memory>
#include <string>

namespace GGL {
class IGLGameLogic;
}

namespace GK3VTools {

// Saved games: one folder per save below the save-games folder (or the
// debug-save folder), one file per part of the game, written in this order:
// "MapData.bin", the game logic's parts (with the engine logic's), "ai.bin",
// "Replay.rpl", the game GUI's, the camera's and "SoundData.bin". A save is
// written into a new folder beside the old one and put in its place only when
// every part is written, so a failed save keeps the earlier save of the name.
// Names are one path component of at most MaxNameLength characters that does
// not end in ".~new" or ".~old" (the folders a save goes through); others are
// refused with a log line. Nothing throws except ReadSaveGameInfo.
class CSaveGameManager {
public:
    static constexpr size_t MaxNameLength = 100;

    void SetFolders(const std::string& saveGames, const std::string& debugSave) {
        m_saveGames = saveGames;
        m_debugSave = debugSave;
    }

    // Saves the running game; false (logged) when it was not saved.
    bool SaveGame(const std::string& name, const CMapData& map, const char* additionalInfo, bool debug,
                  GGL::IGLGameLogic* logic);
    // Reads the save's "MapData.bin" into a new current information. Throws
    // QN::CFileException when it cannot be opened; false (logged) when damaged
    // or the name is no save's name.
    bool ReadSaveGameInfo(const std::string& name);
    // Reads the save's map identity and additional information without
    // touching the current information; false when missing or unreadable.
    bool PeekSaveGameInfo(const std::string& name, CMapData& map, std::string& additionalInfo) const;
    // Null until a save's information was read.
    const CSaveGameInfo* GetCurrentInfo() const { return m_current.get(); }
    // Whether a save of the name exists.
    bool Exists(const std::string& name, bool debug = false) const;
    // The save's folder; empty when the name is refused.
    std::string GetFolder(const std::string& name, bool debug = false) const;

private:
    std::unique_ptr<CSaveGameInfo> m_current;
    std::string m_saveGames;
    std::string m_debugSave;
};

// The one manager, made on first use.
CSaveGameManager& GetSaveGameManager();

}  // namespace GK3VTools
