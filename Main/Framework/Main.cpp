/*
 * Runs the application from start-up to shutdown. StartUp builds the network data, script state,
 * sound and engine in a fixed order and opens the first screen. From then on Update does one frame
 * at a time: m_state picks the menu or the game, and afterwards the request and the error left by
 * scripts are dealt with. Input arrives separately through PostEvent, which offers it to the GUI
 * before the game mode or the script bindings. The work itself is done through the services given
 * to the constructor.
 */
#include "Main/Framework/Main.h"

#include "core/Exception.h"
#include "core/InputEvent.h"
#include "core/Log.h"
#include "logic/interfaces/GameLogicInterface.h"
#include "logic/game/WeatherHandler.h"

#include <cstdlib>

namespace Framework {
namespace {

// Set by the constructor and cleared by the destructor of the object it points to.
CMain* s_instance = nullptr;

constexpr const char* MainMenuScript = "Data\\Script\\XMainMenu.lua";
constexpr const char* SoundDescription = "Data\\Config\\Sounds.xml";
constexpr const char* TextureResolutionKey = "Config\\Display\\TextureResolution";
constexpr uint32_t EscapeKey = 27;

}  // namespace

// The cutscene receiver keeps a reference to the member m_services, not to the parameter, so
// m_services must stay declared before it.
CMain::CMain(std::function<bool()> messagePump, const CMainServices& services)
    : m_services(services), m_messagePump(std::move(messagePump)), m_cutsceneReceiver(m_services) {
    m_creationTime = static_cast<float>(m_services.parts->GetTimeSeconds());
    // Test runs end after a number of game turns, however loaded the machine.
    if (const char* turns = std::getenv("QN_QUIT_AFTER_TURNS"))
        m_quitAfterTurns = static_cast<int32_t>(std::strtol(turns, nullptr, 10));
    // The turn limit above stays off when the variable is unset or no number, since strtol then
    // gives 0 and UpdateGame tests for more than 0.
    m_services.parts->ResetLoadingProgress();
    s_instance = this;
}

// The order matters: the input handler, made for the script state, and the game mode go first,
// while the display, GUI and script state still exist. The debugger port was given to the script
// state on creation and so outlives it.
CMain::~CMain() {
    m_inputHandler.reset();
    m_gameMode.reset();

    m_services.display->ShutDown();
    m_services.gui->Destroy();
    m_mainMenuDisplay.reset();
    m_services.gameModes->DestroyEnvironment();
    m_services.renderTools->ShutdownTools();
    m_services.parts->DestroyCursorManager();

    // The network service was handed this state in CreateScriptState, so its pointer is cleared
    // before the state is destroyed.
    m_services.network->SetMenuLuaState(nullptr);

    if (m_scriptState != nullptr) {
        m_services.script->DestroyState(m_scriptState);
        m_scriptState = nullptr;
    }
    m_debugger.reset();
    m_sound.reset();
    m_engine.reset();

    m_services.network->DestroyStartUpData();
    m_services.network->DestroyApplicationInfo();
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

CMain* CMain::GetInstance() {
    return s_instance;
}

std::string CMain::OptionsPath() {
    return m_services.parts->GetUserFolders().data + "\\GDB.bin";
}

void CMain::LoadOptions() {
    // The temporary string lives until the end of the full expression, so the pointer is valid
    // during the call but not after it.
    m_services.parts->LoadOptions(OptionsPath().c_str());
}

void CMain::SaveOptions() {
    m_services.parts->SaveOptions(OptionsPath().c_str());
}

// Each step relies on earlier ones. The menu script needs the script state, sound and engine read
// options that LoadOptions brings in, the replay screen size comes from the record CreateEngine
// fills, and the first screen may look a map up in the lists built before it.
void CMain::StartUp(const CEngineStartRecord& record, bool specialVideos) {
    m_specialVideos = specialVideos;
    StartNetwork();
    CreateScriptState();
    // The "GUI" table is there only while the start-up runs.
    const std::unique_ptr<IServiceObject> guiScripting = m_services.gameGui->RegisterStaticScripting(m_scriptState);

    m_services.script->RunFile(m_scriptState, MainMenuScript);
    LoadOptions();
    StartSound();
    CreateEngine(record);
    m_services.parts->BuildMapLists();
    m_services.parts->SetGuiReplayScreenSize(m_engineRecord.width, m_engineRecord.height);
    OpenFirstScreen();
}

// The start-up data is created before its folders are set.
void CMain::StartNetwork() {
    const CUserFolderPaths& folders = m_services.parts->GetUserFolders();
    m_services.parts->SetSaveFolders(folders.saveGames.c_str(), folders.debugSave.c_str());
    m_services.network->CreateApplicationInfo(m_options.language.c_str(), m_options.onlineGameVersion.c_str(),
                                              m_options.onlineGameName.c_str());
    m_services.network->CreateStartUpData();
    m_services.network->SetStartUpFolders(folders.networkLogs.c_str(), folders.data.c_str());
    m_services.network->SetOnlineConfigFolder(folders.online.c_str());
}

// The debugger port comes first because the state is created with it. The false flag leaves out
// the "Game" table, which RegisterTables adds for the states of a game by passing true.
void CMain::CreateScriptState() {
    m_debugger = m_services.script->CreateDebuggerPort();
    m_scriptState = m_services.script->CreateState(m_debugger.get(), m_options.debugScripts);
    m_services.script->RegisterFrameworkTables(m_scriptState, false);
    m_services.network->SetMenuLuaState(m_scriptState);
    m_inputHandler = m_services.script->CreateInputHandler(m_scriptState);
    m_services.display->RegisterTables(m_scriptState);
}

void CMain::StartSound() {
    m_sound = m_services.sound->CreateSoundManager(m_services.parts->ReadSoundOptions());
    // The sound manager may be null. The program then runs on without sound, which is why the
    // other uses of m_sound test it too.
    if (m_sound) {
        m_sound->LoadDescription(SoundDescription);
        m_sound->Start();
        m_sound->RegisterTables(m_scriptState);
    }
}

// Works on a copy of the start-up record and adds what the display start-up does not settle: the
// frame callback, the game start-up flag and the texture resolution.
void CMain::CreateEngine(const CEngineStartRecord& record) {
    m_engineRecord = record;
    m_engineRecord.frameCallback = m_services.display->GetFrameCallback();
    m_engineRecord.gameStartUp = 1;
    int32_t textureResolution = 1;
    if (!m_services.parts->ReadOptionInt(TextureResolutionKey, textureResolution)) {
        // Set again in case the failed read changed it. The default is also written back, so that
        // the option exists from now on.
        textureResolution = 1;
        m_services.parts->WriteOptionInt(TextureResolutionKey, 1);
    }
    m_engineRecord.textureResolution = textureResolution;

    m_state = StateMainMenu;
    m_engine = m_services.renderTools->CreateEngine(m_engineRecord);
}

// The first start option that is set wins, in the order saved game, map, replay, GUI replay. A
// start with both a saved game and a map therefore ignores the map, even when loading fails.
void CMain::OpenFirstScreen() {
    if (!m_options.savedGameName.empty()) {
        // A missing saved game still needs a screen.
        if (!TryLoadSavedGame()) {
            OpenMainMenu();
        }
    } else if (!m_options.startMap.mapName.empty()) {
        // The lookup works on a copy, so the start map is replaced only when the map is found.
        GK3VTools::CMapData map = m_options.startMap;
        if (m_services.parts->FindMap(m_options.startMap.mapName, map)) {
            m_options.startMap = map;
            StartSinglePlayerMap();
        } else {
            QN::Log("Map \"%s\" is not in the map lists.\n", m_options.startMap.mapName.c_str());
            OpenMainMenu();
        }
    } else if (!m_options.replayName.empty()) {
        PlayReplay();
    } else if (!m_options.guiReplayName.empty()) {
        PlayGuiReplay();
    } else {
        OpenMainMenu();
    }
}

// In the created and failed-menu states nothing is drawn, but the clock, requests and pending
// errors are still handled. The error comes last because its throw leaves the function.
void CMain::Update() {
    switch (m_state) {
    case StateMainMenu:
        UpdateMainMenu();
        break;
    case StateSinglePlayer:
    case StateMultiPlayer:
        UpdateGame();
        break;
    default:
        break;
    }
    // Every run ends by the clock, in a window or headless, in the menu or a game.
    CheckAutoShutDown();
    CarryOutRequest();
    if (!m_pendingError.empty()) {
        // Moved out and cleared before the throw; otherwise a caller that catches the exception
        // and goes on would get it again next frame.
        const std::string message = std::move(m_pendingError);
        m_pendingError.clear();
        throw QN::CMessageException(message.c_str());
    }
}

void CMain::UpdateMainMenu() {
    const float time = static_cast<float>(m_services.parts->GetTimeSeconds());
    if (m_sound) {
        m_sound->Update(time);
    }
    m_services.network->UpdateOnlineManager();
    // With the game environment up the menu is drawn through the game's camera, else through the
    // menu display's own. Without either, sound and network have still been updated.
    IDisplayCamera* camera = m_services.gameModes->IsEnvironmentUp()
                                 ? m_services.display->GetGameCamera()
                                 : (m_mainMenuDisplay ? m_mainMenuDisplay->GetCamera() : nullptr);
    if (camera == nullptr) {
        return;
    }
    camera->Clear();
    // When BeginUpdate refuses, the GUI is neither updated nor drawn, and EndUpdate must not be
    // called; Show still follows.
    if (camera->BeginUpdate()) {
        m_services.gui->Update(time);
        m_services.gui->Render();
        camera->EndUpdate();
    }
    camera->Show();
}

void CMain::UpdateGame() {
    if (m_gameMode) {
        m_gameMode->Update();
    }
    const int32_t turn = m_gameMode ? m_gameMode->GetCurrentTurn() : 0;
    if (m_quitAfterTurns > 0 && turn >= m_quitAfterTurns)
        m_services.parts->PostQuitMessage(0);
    // A turn counts as 0.1 seconds of game time, and the comparison is strict: with a delay of 30,
    // turn 300 gives 30.0 and waits, while turn 301 saves. Clearing the flag makes it happen once.
    if (m_savePending && static_cast<float>(turn) * 0.1f > static_cast<float>(m_options.saveAfterSeconds)) {
        SaveGameAs(m_options.saveAfterName);
        m_savePending = false;
    }
}

// A limit of 0 or less turns this off. The elapsed time is cut to whole seconds and must exceed
// the limit, so a limit of 60 ends the run at about 61 seconds.
void CMain::CheckAutoShutDown() {
    if (m_options.autoShutdownSeconds <= 0) {
        return;
    }
    const double elapsed = m_services.parts->GetTimeSeconds() - static_cast<double>(m_creationTime);
    if (static_cast<int64_t>(elapsed) > m_options.autoShutdownSeconds) {
        m_services.parts->PostQuitMessage(0);
    }
}

// There is a single slot, so the last request set before this point replaces earlier ones.
void CMain::CarryOutRequest() {
    const int32_t request = m_request;
    if (request < RequestStartSinglePlayerMap || request > RequestQuit) {
        return;  // other values wait
    }
    // Cleared first: a script run while the request is carried out (a game's
    // user script) may ask for the next one.
    m_request = RequestNone;
    switch (request) {
    case RequestStartSinglePlayerMap:
        StartSinglePlayerMap();
        break;
    case RequestLeaveGame:
        LeaveGame();
        break;
    case RequestLoadSavedGame:
        LoadSavedGame();
        break;
    case RequestStartMultiPlayerMap:
        StartMultiPlayerMap();
        break;
    case RequestRestart:
        // The running game is left first, then the map in the start options is started again.
        LeaveGame();
        StartSinglePlayerMap();
        break;
    case RequestQuit:
        m_services.parts->PostQuitMessage(0);
        break;
    default:
        break;
    }
}

// A playing video swallows every event, including those that do not end it. Otherwise a key the
// GUI handles stops there, but a mouse event goes on to the game mode or key bindings even when
// the GUI has used it.
void CMain::PostEvent(const QN::CEvent& event) {
    if (m_videoPlaying) {
        if (EndsVideo(event)) {
            m_services.parts->PostVideoEndMessage();
        }
        return;
    }
    const bool isMouse = event.GetClassIdentifier() == QN::CMouseEvent::ClassId;
    if (m_services.gui->Exists() && m_services.gui->HandleInputEvent(event) && !isMouse) {
        return;
    }
    if (m_gameMode) {
        m_gameMode->PostEvent(event);
    } else if (m_inputHandler) {
        m_inputHandler->PostEvent(event);
    }
}

// During a game only escape ends a video, so clicks and other keys have no effect on it. Without a
// game mode, any key press or mouse button press does.
bool CMain::EndsVideo(const QN::CEvent& event) const {
    const uint32_t id = event.GetEventType();
    const uint32_t classId = event.GetClassIdentifier();
    if (id == QN::EventButtonDown && classId == QN::CMouseEvent::ClassId) {
        return !m_gameMode;
    }
    if (id == QN::EventKeyDown && classId == QN::CKeyEvent::ClassId) {
        // The class identifier has been checked, which makes the cast valid. Only the low 16 bits
        // are compared with the key code; the upper ones are masked off.
        const uint32_t key = static_cast<const QN::CKeyEvent&>(event).GetKeyData() & 0xFFFF;
        return !m_gameMode || key == EscapeKey;
    }
    return false;
}

// Either state may be null and is then skipped. The debugger attached is the same port the
// application's own state uses.
void CMain::RegisterTables(EScr::CLuaState* first, EScr::CLuaState* second) {
    for (EScr::CLuaState* state : {first, second}) {
        if (state == nullptr) {
            continue;
        }
        if (m_sound) {
            m_sound->RegisterTables(state);
        }
        m_services.script->RegisterFrameworkTables(state, true);
        m_services.script->AttachDebugger(state, m_debugger.get());
    }
}

// Gives the sound system the game logic together with this object as its source for the ambient
// sound count. OnGameEnded replaces both with null, so the two calls belong in pairs.
void CMain::OnGameStarted(bool value) {
    if (m_sound) {
        m_sound->SetGameLogic(m_services.gameLogic->GetGameLogic(), this);
    }
    m_services.display->SetGameDisplayFlag(value);
}

void CMain::OnGameEnded() {
    if (m_sound) {
        m_sound->SetGameLogic(nullptr, nullptr);
    }
    m_services.display->SetGameDisplayFlag(false);
}

std::string CMain::MakeReplayFileName() {
    return m_services.parts->MakeReplayFileName();
}

std::string CMain::GetScriptFolder() {
    return m_services.parts->GetUserFolders().script;
}

void CMain::OnGameTime(double seconds) {
    if (m_services.parts->IsGuiReplayPlaying()) {
        m_services.parts->SetGuiPlaybackTime(seconds);
    }
}

// Without a playing GUI replay the answer is -1.0, which callers take as no limit.
double CMain::GetGameTimeLimit() {
    return m_services.parts->IsGuiReplayPlaying() ? m_services.parts->GetGuiPlaybackLimit() : -1.0;
}

int CMain::GetAmbientSoundCount() {
    // The game logic service hands out the game logic core as an untyped word.
    auto* logic = static_cast<GGL::IGLGameLogic*>(m_services.gameLogic->GetGameLogic());
    GGL::CWeatherHandler* weather = logic != nullptr ? logic->GetWeatherHandler() : nullptr;
    // The count is one less than the weather state: state 3 gives 2. Without game logic or a
    // weather handler it is 0.
    return weather != nullptr ? weather->GetCurrentWeatherState() - 1 : 0;
}

void CMain::CCutsceneCallBackReceiver::OnCutsceneStarted() {
    m_services.renderTools->SetCameraHandlerMode(2);
}

// Sets mode 0 whatever mode was in force before the cutscene, since the earlier one is not saved.
void CMain::CCutsceneCallBackReceiver::OnCutsceneEnded() {
    m_services.renderTools->SetCameraHandlerMode(0);
}

void CMain::CCutsceneCallBackReceiver::OnCameraChanged(const void* cutsceneCamera) {
    m_services.display->PositionCamera(cutsceneCamera);
}

}  // namespace Framework
