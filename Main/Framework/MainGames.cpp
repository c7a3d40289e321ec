// CMain: starting, loading and leaving games, the main menu and replays.
#include "Main/Framework/Main.h"

#include <filesystem>

#include "Main/Framework/NameChecks.h"
#include "core/Exception.h"
#include "core/Log.h"

namespace Framework {
namespace {

constexpr const char* MainMenuProject = "Data\\Menu\\Projects\\MainMenu.xml";
// Counts a terminator as well, so text is cut to at most 259 characters.
constexpr size_t PathSize = 260;

std::string CurrentFolder() {
    // With an error_code the call reports failure by returning an empty path, and the result here
    // is then empty too.
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).string();
    return folder.substr(0, PathSize - 1);
}

}  // namespace

// Drops the running mode and makes sure the game environment exists. While the environment is
// down, the menu's GUI and display are replaced by the game's; once it is up, both stay and only
// the cutscene manager is renewed. On false the fallback to the main menu has already run, so a
// caller just gives up.
bool CMain::PrepareGame() {
    m_gameMode.reset();
    m_services.network->EndReplayedSession();
    m_services.sound->StopVideo();
    if (!m_services.gameModes->IsEnvironmentUp()) {
        m_services.gui->Destroy();
        m_mainMenuDisplay.reset();
        if (!m_services.gameModes->InitEnvironment(m_engineRecord, m_sound.get(), m_engine.get())) {
            QN::Log("The game environment could not be set up.\n");
            FallBackToMainMenu();
            return false;
        }
        m_services.gameModes->ApplyDisplayOptions();
        // From now on the GUI draws on the game display's camera.
        m_services.gui->Create(m_services.display->GetGameCamera(), m_scriptState, CurrentFolder().c_str(),
                               m_options.language.c_str());
    } else {
        m_services.script->RecreateCutsceneManager();
    }
    m_services.script->SetCutsceneCallbacks(&m_cutsceneReceiver);
    m_services.renderTools->PrepareDefaultCameraBehaviour();
    m_services.parts->ResetMapTools();
    return true;
}

// Both failure paths have run FallBackToMainMenu by the time this returns false. A caller that did
// so again would load the menu twice.
bool CMain::MakeGameMode(bool multiPlayer) {
    if (!PrepareGame()) {
        return false;
    }
    m_gameMode = multiPlayer ? m_services.gameModes->CreateMultiPlayerMode(*this)
                             : m_services.gameModes->CreateSinglePlayerMode(*this);
    if (!m_gameMode) {
        FallBackToMainMenu();
        return false;
    }
    return true;
}

// Sets m_state only on success: OpenMainMenu records StateMainMenuFailed itself, and overwriting
// that would hide the failure.
void CMain::FallBackToMainMenu() {
    m_gameMode.reset();
    m_services.network->EndReplayedSession();
    if (OpenMainMenu()) {
        m_state = StateMainMenu;
    }
}

// The folder is the resolved map folder for a new game, but the saved game's name for a load. The
// record points at m_options, so the options must stay in place while the record is in use.
CGameStartRecord CMain::MakeStartRecord(const char* replayName, std::string folder) {
    CGameStartRecord record;
    record.replayName = replayName;
    record.debugger = m_debugger.get();
    record.options = &m_options;
    record.mapLists = m_services.parts->GetMapLists();
    record.mapFolder = std::move(folder);
    return record;
}

bool CMain::StartNewGame(bool multiPlayer, const char* replayName) {
    m_services.parts->ResetLoadingProgress();
    if (!MakeGameMode(multiPlayer)) {
        return false;
    }
    // A multiplayer game's replay: its scripts read the session it was played in.
    if (!multiPlayer && replayName != nullptr && IsAllowedReplayPath(replayName)) {
        // The session has to begin after MakeGameMode, because PrepareGame ends any replayed
        // session, and before Start, so that it is there when the map starts. If Start fails, the
        // fallback ends it again.
        if (const std::unique_ptr<QN::CEvent> start = m_services.parts->ReadReplayStartRecord(replayName)) {
            m_services.network->BeginReplayedSession(*start);
        }
    }
    const std::string folder = m_services.parts->ResolveMapFolder(m_options.startMap);
    if (m_gameMode->Start(MakeStartRecord(replayName, folder))) {
        return true;
    }
    QN::Log("The map \"%s\" could not be started.\n", m_options.startMap.mapName.c_str());
    FallBackToMainMenu();
    return false;
}

void CMain::StartSinglePlayerMap() {
    const char* replay = m_options.replayName.empty() ? nullptr : m_options.replayName.c_str();
    if (StartNewGame(false, replay)) {
        GameStarted(std::string());
    }
}

// Does not go through GameStarted, so the screenshot mode, the fixed step and GUI playback or
// recording are not set up here; only the pending save is shared with single player.
void CMain::StartMultiPlayerMap() {
    if (StartNewGame(true, nullptr)) {
        SetUpPendingSave();
        m_state = StateMultiPlayer;
    }
}

void CMain::LoadSavedGame() {
    TryLoadSavedGame();
}

// False means the name was refused or unknown and the current mode was left alone. True means the
// load was attempted, which includes the failures that ended in the main menu.
bool CMain::TryLoadSavedGame() {
    m_services.parts->ResetLoadingProgress();
    const std::string name = m_options.savedGameName;
    if (!IsSingleComponent(name)) {
        QN::Log("\"%s\" is no saved game's name.\n", name.c_str());
        return false;
    }
    if (!m_services.parts->SavedGameExists(name)) {
        QN::Log("There is no saved game \"%s\".\n", name.c_str());
        return false;
    }
    QN::Log("Loading Game from \"%s\".\n", name.c_str());
    // A mode that cannot be made has opened the main menu already.
    if (!MakeGameMode(false)) {
        QN::Log("Loading Game from \"%s\" failed.\n", name.c_str());
        return true;
    }
    if (!m_gameMode->Load(MakeStartRecord(nullptr, name))) {
        QN::Log("Loading Game from \"%s\" failed.\n", name.c_str());
        FallBackToMainMenu();
        return true;
    }
    // Must precede GameStarted: a save due at once is made in there, and SaveGameAs passes on
    // m_options.startMap, which would otherwise still name the previous map.
    m_options.startMap = m_services.parts->GetSavedGameMapData();
    GameStarted(name);
    QN::Log("Finished loading Game from \"%s\". The map name is \"%s\"\n", name.c_str(),
            m_options.startMap.mapName.c_str());
    return true;
}

// Expects a mode that has started or loaded. The name is empty for a new map and is used only to
// tell a GUI recording which saved game it began from.
void CMain::GameStarted(const std::string& savedGameName) {
    SetUpPendingSave();
    m_gameMode->SetScreenshotMode(m_options.grabScreenshots ? 2 : 0);
    // Scales a positive step by 1000, so 0.02 is passed as 20; zero and negative steps are passed
    // as 0.
    m_gameMode->SetFixedStep(m_options.fixedUpdateStep > 0.0 ? m_options.fixedUpdateStep * 1000.0 : 0.0);
    // Playback wins over recording when both are asked for.
    if (!m_options.guiReplayName.empty()) {
        m_services.parts->StartGuiPlayback(m_gameMode->GetInputTime());
    } else if (m_options.recordGui) {
        // The callback looks m_gameMode up on each call instead of keeping the mode, so it yields
        // 0.0 once the game has been left.
        m_services.parts->StartGuiRecording(m_options, savedGameName,
                                            [this] { return m_gameMode ? m_gameMode->GetInputTime() : 0.0; });
    }
    m_state = StateSinglePlayer;
}

// With a delay of 0 the save is made right here, during the start. A different delay only raises
// m_savePending, and nothing is written yet.
void CMain::SetUpPendingSave() {
    if (m_options.saveAfterName.empty()) {
        return;
    }
    if (m_options.saveAfterSeconds == 0) {
        SaveGameAs(m_options.saveAfterName);
    } else {
        m_savePending = true;
    }
}

void CMain::SaveGameAs(const std::string& name) {
    if (!IsSingleComponent(name)) {
        QN::Log("\"%s\" is no saved game's name; the game is not saved.\n", name.c_str());
        return;
    }
    m_services.parts->SaveGame(name, std::string(), m_options.startMap,
                               m_gameMode ? m_gameMode->GetGameLogic() : nullptr, false);
}

// The environment is not taken down here, so after a game OpenMainMenu normally loads the menu
// into the game's GUI instead of making a menu display.
void CMain::LeaveGame() {
    m_gameMode.reset();
    m_services.network->EndReplayedSession();
    m_services.parts->StopGuiReplay();
    m_services.parts->SetCursorDisplayMode(0);
    m_services.parts->HideDebugView();
    m_services.sound->StopVideo();
    if (OpenMainMenu()) {
        m_state = StateMainMenu;
    }
}

// The project is loaded before the Lua menu is told to start. Init and the user script run on the
// first successful opening; later ones find m_mainMenuStarted set and run only Reinit.
bool CMain::OpenMainMenu() {
    if (!LoadMainMenuProject()) {
        QN::Log("The main menu \"%s\" could not be loaded.\n", MainMenuProject);
        m_state = StateMainMenuFailed;
        return false;
    }
    if (m_mainMenuStarted) {
        m_services.script->RunText(m_scriptState, "LuaMainMenu.Reinit()");
        return true;
    }
    m_services.script->RunText(m_scriptState, "LuaMainMenu.Init()");
    const std::string userScript = GetScriptFolder() + "\\MainMenuUserScript.lua";
    // Only a file error is swallowed; other exceptions leave the method before m_mainMenuStarted
    // is set.
    try {
        m_services.script->RunFile(m_scriptState, userScript.c_str());
    } catch (const QN::CFileException&) {
        // The user script is optional.
    }
    m_mainMenuStarted = true;
    return true;
}

// With the environment up, the existing GUI is kept and just given the script state again.
// Otherwise GUI and menu display are built anew, so this also works after PrepareGame has
// destroyed both and failed.
bool CMain::LoadMainMenuProject() {
    if (m_services.gameModes->IsEnvironmentUp()) {
        m_services.gui->SetLuaState(m_scriptState);
        return LoadMainMenuFile();
    }
    // The GUI engine holds the display's camera: it goes first.
    m_services.gui->Destroy();
    m_mainMenuDisplay =
        m_services.display->CreateMainMenuDisplay(m_engineRecord.width, m_engineRecord.height, m_engineRecord.depth);
    IDisplayCamera* camera = m_mainMenuDisplay ? m_mainMenuDisplay->GetCamera() : nullptr;
    m_services.gui->Create(camera, m_scriptState, CurrentFolder().c_str(), m_options.language.c_str());
    const bool loaded = LoadMainMenuFile();
    // Happens even when the menu did not load, and replaces the name with an empty one if no
    // default map is found.
    m_options.startMap.mapName = GetDefaultMap();
    return loaded;
}

bool CMain::LoadMainMenuFile() {
    if (m_services.gui->LoadProject(MainMenuProject)) {
        return true;
    }
    // A broken copy in a patch must not leave the player without a menu.
    QN::Log("The main menu \"%s\" cannot be used; the base data's own is loaded.\n", MainMenuProject);
    return m_services.gui->LoadBaseProject(MainMenuProject);
}

// Splits the setting at its last backslash into a folder and the beginning of a map name.
// "Maps\Test\for" lists "Maps\Test" and returns the first map starting with "for" in either case,
// such as "Forest". A value without a backslash, or without a match, gives an empty name.
std::string CMain::GetDefaultMap() {
    std::string value;
    if (!m_services.parts->ReadDevelopmentString("DefaultMap", value)) {
        return std::string();
    }
    value = value.substr(0, PathSize - 1);
    const size_t slash = value.rfind('\\');
    if (slash == std::string::npos) {
        return std::string();
    }
    const std::string folder = value.substr(0, slash);
    const std::string prefix = value.substr(slash + 1);
    for (const std::string& map : m_services.parts->ListMaps(folder)) {
        if (StartsWithNoCase(map, prefix)) {
            return map;
        }
    }
    return std::string();
}

// Clears a refused name in the caller's options, so that no later start picks it up, and opens the
// main menu; the caller only has to return.
bool CMain::CheckReplayPath(std::string& name, const char* kind) {
    if (IsAllowedReplayPath(name)) {
        return true;
    }
    QN::Log("The %s \"%s\" lies outside the data folder.\n", kind, name.c_str());
    name.clear();
    OpenMainMenu();
    return false;
}

void CMain::PlayReplay() {
    if (!CheckReplayPath(m_options.replayName, "replay")) {
        return;
    }
    GK3VTools::CMapData map;
    if (m_services.parts->ReadReplayHeader(m_options.replayName, map)) {
        // The map comes from the replay's header; StartSinglePlayerMap then takes the replay
        // itself from m_options.replayName.
        m_options.startMap = map;
        StartSinglePlayerMap();
    } else {
        OpenMainMenu();
    }
}

void CMain::PlayGuiReplay() {
    if (!CheckReplayPath(m_options.guiReplayName, "GUI replay")) {
        return;
    }
    GK3VTools::CMapData map;
    std::string savedGame;
    if (m_services.parts->OpenGuiReplay(m_options.guiReplayName, map, savedGame)) {
        m_options.startMap = map;
        m_services.parts->SetCursorDisplayMode(1);
        if (!savedGame.empty()) {
            m_options.savedGameName = savedGame;
            LoadSavedGame();
        } else {
            StartSinglePlayerMap();
        }
        // The start may have failed and left no mode behind.
        if (m_gameMode) {
            m_gameMode->SetHideGui(m_options.hideGui);
        }
    } else {
        OpenMainMenu();
    }
    // Cleared only now because GameStarted reads the name to choose playback. Left set, it would
    // make the next single player game start playback too.
    m_options.guiReplayName.clear();
}

// Playback starts only if the replay was recorded on this very map: name, type and campaign must
// all agree. Otherwise the call returns without a message.
void CMain::StartReplay(const GK3VTools::CMapData& map, const char* replayName) {
    GK3VTools::CMapData recorded;
    if (replayName == nullptr || !IsAllowedReplayPath(replayName) ||
        !m_services.parts->ReadReplayHeader(replayName, recorded)) {
        return;
    }
    if (recorded.mapName == map.mapName && recorded.mapType == map.mapType &&
        recorded.campaignName == map.campaignName) {
        m_services.parts->StartReplayPlayback();
    }
}

}  // namespace Framework
