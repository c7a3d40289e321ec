/*
 * Saves the running game so that a failure part-way does not cost the player the earlier save.
 * SaveGame turns the name into a folder, has WriteParts fill a staging folder beside it and lets
 * SwapIn rename that into place; a refused name, a null logic, an exception or a failed part ends
 * in false before the swap. Reading goes the other way: ReadSaveGameInfo replaces the shared
 * current information, while PeekSaveGameInfo fills the caller's variables and leaves it alone.
 * Both depend on GetFolder, which answers an empty string until SetFolders has given a base
 * folder.
 */
#include "Main/SaveGames/SaveGameManager.h"

#include "Main/Framework/NameChecks.h"
#include "Main/Replay/ReplaySystem.h"
#include "Main/SaveGames/SaveParts.h"
#include "Main/Services/ComputerPlayers.h"
#include "gui/game/GameGui.h"
#include "logic/interfaces/GameLogicInterface.h"
#include "media/SoESound.h"
#include "render/ext/tools/CameraTools.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "core/PlatformUtils.h"
#include "core/TextFunctions.h"
#include "platform/os/files/File.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace GK3VTools {

namespace {

constexpr size_t MaxPathLength = 259;

// A save is written into "<name>.~new" and its predecessor kept as "<name>.~old"
// while it is swapped in; both are removed by saves of <name>.
constexpr const char* StagingSuffixes[] = {".~new", ".~old"};

// The file layer finds names without letter case, so the suffixes count without it too.
bool IsStagingName(const std::string& name) {
    // For "Alpha.~NEW" the name has 10 characters and the suffix 5, so the comparison starts at
    // offset 5 and matches. The length test comes first because a shorter name would put that
    // offset before the start of the string.
    for (const char* suffix : StagingSuffixes) {
        const size_t length = std::strlen(suffix);
        if (name.size() > length && QN::StrEqualNoCase(name.c_str() + name.size() - length, suffix))
            return true;
    }
    return false;
}

// Resolves the path through the file layer first, so that std::filesystem works on the same folder
// that the Files calls see.
std::filesystem::path DiskPath(const std::string& path) {
    return std::filesystem::path(Files::ResolvePath(path.c_str()));
}

// Uses the overload that reports through an error code; a folder that does not exist is no error,
// so callers can clear a path without testing it first.
void RemoveFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::remove_all(DiskPath(folder), error);
}

bool FolderExists(const std::string& folder) {
    Files::EntryInfo info;
    return Files::GetInfo(folder.c_str(), info) && info.isFolder;
}

// Serves folders as well as files, and answers a failure as false so that SwapIn can roll back
// instead of unwinding.
bool Rename(const std::string& from, const std::string& to) {
    std::error_code error;
    std::filesystem::rename(DiskPath(from), DiskPath(to), error);
    return !error;
}

void LogException(const char* what, const std::string& name, const QN::CException& exception) {
    // The buffer starts as an empty string, so the log line stays well-formed even if no message
    // is filled in.
    char message[512] = "";
    exception.GetMessage(message, sizeof message);
    QN::Log("%s \"%s\": %s\n", what, name.c_str(), message);
}

// The parts in their order; throws QN::CFileException, false when the game logic failed.
bool WriteParts(const std::string& folder, const CMapData& map, const char* additionalInfo,
                GGL::IGLGameLogic& logic) {
    CSaveGameInfo info;
    info.mapData = map;
    // A std::string must not be assigned a null pointer, so null is stored as empty text.
    info.additionalInfo = additionalInfo ? additionalInfo : "";
    WritePart(folder, "MapData.bin", &info, CSaveGameInfo::GetFieldTable());
    if (!logic.Save(folder.c_str()))
        return false;
    GAI::CManager::GetInstance().Save(folder.c_str());
    // The replay is optional: without a replay system or a manager at index 0, the save goes on
    // without its file.
    if (ECore::IReplaySystem* system = ECore::GetReplaySystem()) {
        if (ECore::IReplayMgr* replays = system->GetReplayManager(0))
            replays->SaveReplay((folder + "\\Replay.rpl").c_str());
    }
    if (!GGUI::Save(folder.c_str())) {
        QN::Log("The game GUI's state could not be saved in \"%s\".\n", folder.c_str());
        return false;
    }
    // Having no camera is accepted and leaves its part out, but a camera that exists and cannot be
    // saved fails the whole save.
    if (ERwTools::GetCameraHandle() && !ERwTools::SaveCamera(folder.c_str())) {
        QN::Log("The camera could not be saved in \"%s\".\n", folder.c_str());
        return false;
    }
    // Without a sound manager the defaults, no music and volume 0, are still written, so the part
    // exists in every completed save.
    CSoundData sound;
    if (ESnd::CSoESound* manager = ESnd::GetSoundManager()) {
        sound.music = manager->GetMusic()->GetLoopedMusic();
        sound.volume = manager->GetMusic()->GetLoopedVolume();
    }
    WritePart(folder, "SoundData.bin", &sound, CSoundData::GetFieldTable());
    return true;
}

// Puts the written folder in the place of the save; the earlier save stays when this fails.
bool SwapIn(const std::string& written, const std::string& folder) {
    const std::string old = folder + StagingSuffixes[1];
    // A folder left here by an interrupted save would block the rename below, as a directory
    // cannot be renamed onto one that has contents.
    RemoveFolder(old);
    const bool hadSave = FolderExists(folder);
    if (hadSave && !Rename(folder, old))
        return false;
    if (!Rename(written, folder)) {
        // The earlier save was already moved aside, so it is moved back under its own name before
        // the failure is reported.
        if (hadSave)
            Rename(old, folder);
        return false;
    }
    RemoveFolder(old);
    return true;
}

}  // namespace

std::string CSaveGameManager::GetFolder(const std::string& name, bool debug) const {
    const std::string& base = debug ? m_debugSave : m_saveGames;
    // The length and component tests keep the result directly below the base folder, and staging
    // names are refused because a save of the name without the suffix would delete that folder.
    if (base.empty() || name.size() > MaxNameLength || !Framework::IsSingleComponent(name) || IsStagingName(name))
        return std::string();
    const std::string folder = base + "\\" + name;
    // The limit applies to base, backslash and name together: a base of 200 characters leaves room
    // for a name of 58, as 200 + 1 + 58 = 259.
    return folder.size() <= MaxPathLength ? folder : std::string();
}

bool CSaveGameManager::Exists(const std::string& name, bool debug) const {
    const std::string folder = GetFolder(name, debug);
    Files::EntryInfo info;
    // "MapData.bin" is what marks a save, so a folder without it does not count as one.
    return !folder.empty() && Files::GetInfo((folder + "\\MapData.bin").c_str(), info) && !info.isFolder;
}

bool CSaveGameManager::SaveGame(const std::string& name, const CMapData& map, const char* additionalInfo,
                                bool debug, GGL::IGLGameLogic* logic) {
    const std::string folder = GetFolder(name, debug);
    if (folder.empty()) {
        // The name is cut to 200 characters in the log because it may have been refused for its
        // length.
        QN::Log("\"%.200s\" is no saved game's name (one folder name of at most %zu characters); the game is "
                "not saved.\n",
                name.c_str(), MaxNameLength);
        return false;
    }
    if (!logic) {
        QN::Log("No game runs; \"%s\" is not saved.\n", name.c_str());
        return false;
    }
    const double start = QN::GetTimeSeconds();
    const std::string written = folder + StagingSuffixes[0];
    // Clears leftovers of an interrupted save, which would otherwise be swapped in along with the
    // new parts.
    RemoveFolder(written);
    std::error_code error;
    std::filesystem::create_directories(DiskPath(written), error);
    bool saved = false;
    if (error) {
        QN::Log("The folder \"%s\" cannot be made: %s\n", written.c_str(), error.message().c_str());
    } else {
        // Exceptions from the part writers stop here and leave `saved` false, so they take the
        // same clean-up path as a part that answers false.
        try {
            saved = WriteParts(written, map, additionalInfo, *logic);
        } catch (const QN::CException& exception) {
            LogException("A part of the saved game could not be written", name, exception);
        }
    }
    if (saved && !SwapIn(written, folder)) {
        QN::Log("The saved game \"%s\" could not be put in place.\n", folder.c_str());
        saved = false;
    }
    if (!saved) {
        RemoveFolder(written);
        QN::Log("The game was not saved as \"%s\"; an earlier save of that name is kept.\n", name.c_str());
        return false;
    }
    QN::Log("The game was saved as \"%s\" (%.0f ms).\n", folder.c_str(), (QN::GetTimeSeconds() - start) * 1000.0);
    return true;
}

bool CSaveGameManager::ReadSaveGameInfo(const std::string& name) {
    // Dropped before anything can fail, so that after a refused name, a damaged file or an
    // exception GetCurrentInfo answers null and not the previous save.
    m_current.reset();
    const std::string folder = GetFolder(name);
    if (folder.empty()) {
        QN::Log("\"%.200s\" is no saved game's name.\n", name.c_str());
        return false;
    }
    auto info = std::make_unique<CSaveGameInfo>();
    info->folder = folder;
    if (!ReadPartOrThrow(folder, "MapData.bin", info.get(), CSaveGameInfo::GetFieldTable()))
        return false;
    m_current = std::move(info);
    return true;
}

bool CSaveGameManager::PeekSaveGameInfo(const std::string& name, CMapData& map, std::string& additionalInfo) const {
    const std::string folder = GetFolder(name);
    // Checking first lets a missing save answer false without going through an exception.
    if (folder.empty() || !Exists(name))
        return false;
    CSaveGameInfo info;
    try {
        if (!ReadPartOrThrow(folder, "MapData.bin", &info, CSaveGameInfo::GetFieldTable()))
            return false;
    } catch (const QN::CException&) {
        return false;
    }
    // The outputs are assigned only after a complete read; on failure the caller's values stay as
    // they were.
    map = info.mapData;
    additionalInfo = info.additionalInfo;
    return true;
}

CSaveGameManager& GetSaveGameManager() {
    static CSaveGameManager manager;
    return manager;
}

}  // namespace GK3VTools
