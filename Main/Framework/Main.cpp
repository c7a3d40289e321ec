#include "Main/Framework/Main.h"

#include <cctype>
#include <filesystem>

#include "core/Exception.h"
#include "core/InputEvent.h"
#include "core/Log.h"

namespace Framework {
namespace {

CMain* s_instance = nullptr;

constexpr const char* MainMenuProject = "Data\\Menu\\Projects\\MainMenu.xml";
constexpr const char* MainMenuScript = "Data\\Script\\XMainMenu.lua";
constexpr const char* SoundDescription = "Data\\Config\\Sounds.xml";
constexpr const char* TextureResolutionKey = "Config\\Display\\TextureResolution";
constexpr size_t PathSize = 260;
constexpr uint32_t EscapeKey = 27;

// A saved game's name becomes one folder below the save-games folder: it must
// not name anything else.
bool IsSingleComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/:") == std::string::npos;
}

// A replay named on the command line is opened as a path: an absolute one
// as given, a relative one only when it stays below the data folder.
bool IsAllowedReplayPath(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    if (path[0] == '\\' || path[0] == '/' || (path.size() > 1 && path[1] == ':')) {
        return true;
    }
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (path.compare(start, end - start, "..") == 0) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// True when `text` starts with `prefix`, compared without case.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

std::string CurrentFolder() {
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).string();
    return folder.substr(0, PathSize - 1);
}

}  // namespace

CMain::CMain(std::function<bool()> messagePump, const CMainServices& services)
    : m_services(services), m_messagePump(std::move(messagePump)), m_cutsceneReceiver(m_services) {
    m_creationTime = static_cast<float>(m_services.parts->GetTimeSeconds());
    m_services.parts->ResetLoadingProgress();
    s_instance = this;
}

CMain::~CMain() {
    m_inputHandler.reset();
    m_gameMode.reset();

    m_services.display->ShutDown();
    m_services.gui->Destroy();
    m_mainMenuDisplay.reset();
    m_services.gameModes->DestroyEnvironment();
    m_services.parts->DestroyCursorManager();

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
    m_services.parts->LoadOptions(OptionsPath().c_str());
}

void CMain::SaveOptions() {
    m_services.parts->SaveOptions(OptionsPath().c_str());
}

void CMain::StartUp(const CEngineStartRecord& record, bool specialVideos) {
    m_specialVideos = specialVideos;
    const CUserFolderPaths& folders = m_services.parts->GetUserFolders();
    m_services.parts->SetSaveFolders(folders.saveGames.c_str(), folders.debugSave.c_str());
    m_services.network->CreateApplicationInfo(m_options.language.c_str(), m_options.onlineGameVersion.c_str(),
                                              m_options.onlineGameName.c_str());
    m_services.network->CreateStartUpData();
    m_services.network->SetStartUpFolders(folders.networkLogs.c_str(), folders.data.c_str());
    m_services.network->SetOnlineConfigFolder(folders.online.c_str());

    m_debugger = m_services.script->CreateDebuggerPort();
    m_scriptState = m_services.script->CreateState(m_debugger.get(), m_options.debugScripts);
    m_services.script->RegisterFrameworkTables(m_scriptState, false);

    m_services.network->SetMenuLuaState(m_scriptState);
    m_inputHandler = m_services.script->CreateInputHandler(m_scriptState);
    m_services.display->RegisterTables(m_scriptState);
    // The "GUI" table is there only while the start-up runs.
    const std::unique_ptr<IServiceObject> guiScripting = m_services.gameGui->RegisterStaticScripting(m_scriptState);

    m_services.script->RunFile(m_scriptState, MainMenuScript);
    LoadOptions();

    m_sound = m_services.sound->CreateSoundManager(m_services.parts->ReadSoundOptions());
    if (m_sound) {
        m_sound->LoadDescription(SoundDescription);
        m_sound->Start();
        m_sound->RegisterTables(m_scriptState);
    }

    m_engineRecord = record;
    m_engineRecord.frameCallback = m_services.display->GetFrameCallback();
    m_engineRecord.gameStartUp = 1;
    int32_t textureResolution = 1;
    if (!m_services.parts->ReadOptionInt(TextureResolutionKey, textureResolution)) {
        textureResolution = 1;
        m_services.parts->WriteOptionInt(TextureResolutionKey, 1);
    }
    m_engineRecord.textureResolution = textureResolution;

    m_state = StateMainMenu;
    m_engine = m_services.renderTools->CreateEngine(m_engineRecord);
    m_services.parts->BuildMapLists();
    m_services.parts->SetGuiReplayScreenSize(m_engineRecord.width, m_engineRecord.height);

    if (!m_options.savedGameName.empty()) {
        // A missing saved game still needs a screen.
        if (!TryLoadSavedGame()) {
            OpenMainMenu();
        }
    } else if (!m_options.startMap.mapName.empty()) {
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

void CMain::Update() {
    switch (m_state) {
    case StateMainMenu:
        UpdateMainMenu();
        CheckHeadlessShutDown();
        break;
    case StateMainMenuFailed:
        CheckHeadlessShutDown();
        break;
    case StateSinglePlayer:
    case StateMultiPlayer:
        UpdateGame();
        break;
    default:
        break;
    }
    CarryOutRequest();
}

void CMain::UpdateMainMenu() {
    const float time = static_cast<float>(m_services.parts->GetTimeSeconds());
    if (m_sound) {
        m_sound->Update(time);
    }
    m_services.network->UpdateOnlineManager();
    IDisplayCamera* camera = m_services.gameModes->IsEnvironmentUp()
                                 ? m_services.display->GetGameCamera()
                                 : (m_mainMenuDisplay ? m_mainMenuDisplay->GetCamera() : nullptr);
    if (camera != nullptr) {
        camera->Clear();
        if (camera->BeginUpdate()) {
            m_services.gui->Update(time);
            m_services.gui->Render();
            camera->EndUpdate();
        }
        camera->Show();
    }
}

void CMain::CheckHeadlessShutDown() {
    if (m_shutDownInMainMenu) {
        CheckAutoShutDown();
    }
}

void CMain::UpdateGame() {
    if (m_gameMode) {
        m_gameMode->Update();
    }
    CheckAutoShutDown();
    const int32_t turn = m_gameMode ? m_gameMode->GetCurrentTurn() : 0;
    if (m_savePending && static_cast<float>(turn) * 0.1f > static_cast<float>(m_options.saveAfterSeconds)) {
        SaveGameAs(m_options.saveAfterName);
        m_savePending = false;
    }
}

void CMain::CheckAutoShutDown() {
    if (m_options.autoShutdownSeconds <= 0) {
        return;
    }
    const double elapsed = m_services.parts->GetTimeSeconds() - static_cast<double>(m_creationTime);
    if (static_cast<int64_t>(elapsed) > m_options.autoShutdownSeconds) {
        m_services.parts->PostQuitMessage(0);
    }
}

void CMain::CarryOutRequest() {
    switch (m_request) {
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
        LeaveGame();
        StartSinglePlayerMap();
        break;
    case RequestQuit:
        m_services.parts->PostQuitMessage(0);
        break;
    default:
        return;  // other values wait
    }
    m_request = RequestNone;
}

bool CMain::PrepareGame() {
    m_gameMode.reset();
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
    } else {
        m_services.script->RecreateCutsceneManager();
    }
    m_services.script->SetCutsceneCallbacks(&m_cutsceneReceiver);
    m_services.renderTools->PrepareDefaultCameraBehaviour();
    m_services.parts->ResetMapTools();
    return true;
}

void CMain::FallBackToMainMenu() {
    m_gameMode.reset();
    if (OpenMainMenu()) {
        m_state = StateMainMenu;
    }
}

CGameStartRecord CMain::MakeStartRecord(const char* replayName, std::string folder) {
    CGameStartRecord record;
    record.replayName = replayName;
    record.debugger = m_debugger.get();
    record.options = &m_options;
    record.mapFolder = std::move(folder);
    return record;
}

void CMain::StartSinglePlayerMap() {
    m_services.parts->ResetLoadingProgress();
    if (!PrepareGame()) {
        return;
    }
    m_gameMode = m_services.gameModes->CreateSinglePlayerMode(*this);
    if (!m_gameMode) {
        FallBackToMainMenu();
        return;
    }
    const std::string folder = m_services.parts->ResolveMapFolder(m_options.startMap);
    const char* replay = m_options.replayName.empty() ? nullptr : m_options.replayName.c_str();
    if (m_gameMode->Start(MakeStartRecord(replay, folder))) {
        GameStarted(std::string());
    } else {
        QN::Log("The map \"%s\" could not be started.\n", m_options.startMap.mapName.c_str());
        FallBackToMainMenu();
    }
}

void CMain::LoadSavedGame() {
    TryLoadSavedGame();
}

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
    if (PrepareGame()) {
        m_gameMode = m_services.gameModes->CreateSinglePlayerMode(*this);
        if (m_gameMode && m_gameMode->Load(MakeStartRecord(nullptr, name))) {
            m_options.startMap = m_services.parts->GetSavedGameMapData();
            GameStarted(name);
        } else {
            FallBackToMainMenu();
        }
    }
    QN::Log("Finished loading Game from \"%s\". The map name is \"%s\"\n", name.c_str(),
            m_options.startMap.mapName.c_str());
    return true;
}

void CMain::StartMultiPlayerMap() {
    m_services.parts->ResetLoadingProgress();
    if (!PrepareGame()) {
        return;
    }
    m_gameMode = m_services.gameModes->CreateMultiPlayerMode(*this);
    if (!m_gameMode) {
        FallBackToMainMenu();
        return;
    }
    const std::string folder = m_services.parts->ResolveMapFolder(m_options.startMap);
    if (m_gameMode->Start(MakeStartRecord(nullptr, folder))) {
        SetUpPendingSave();
        m_state = StateMultiPlayer;
    } else {
        FallBackToMainMenu();
    }
}

void CMain::GameStarted(const std::string& savedGameName) {
    SetUpPendingSave();
    m_gameMode->SetScreenshotMode(m_options.grabScreenshots ? 2 : 0);
    m_gameMode->SetFixedStep(m_options.fixedUpdateStep > 0.0 ? m_options.fixedUpdateStep * 1000.0 : 0.0);
    if (!m_options.guiReplayName.empty()) {
        m_services.parts->StartGuiPlayback(m_gameMode->GetTime());
    } else if (m_options.recordGui) {
        m_services.parts->StartGuiRecording(m_options, savedGameName);
    }
    m_state = StateSinglePlayer;
}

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
    m_services.parts->SaveGame(name, std::string());
}

void CMain::LeaveGame() {
    m_gameMode.reset();
    m_services.parts->StopGuiReplay();
    m_services.parts->SetCursorDisplayMode(0);
    m_services.parts->HideDebugView();
    m_services.sound->StopVideo();
    if (OpenMainMenu()) {
        m_state = StateMainMenu;
    }
}

bool CMain::OpenMainMenu() {
    bool loaded = false;
    if (m_services.gameModes->IsEnvironmentUp()) {
        m_services.gui->SetLuaState(m_scriptState);
        loaded = m_services.gui->LoadProject(MainMenuProject);
    } else {
        // The GUI engine holds the display's camera: it goes first.
        m_services.gui->Destroy();
        m_mainMenuDisplay = m_services.display->CreateMainMenuDisplay(m_engineRecord.width, m_engineRecord.height,
                                                                      m_engineRecord.depth);
        IDisplayCamera* camera = m_mainMenuDisplay ? m_mainMenuDisplay->GetCamera() : nullptr;
        m_services.gui->Create(camera, m_scriptState, CurrentFolder().c_str(), m_options.language.c_str());
        loaded = m_services.gui->LoadProject(MainMenuProject);
        m_options.startMap.mapName = GetDefaultMap();
    }
    if (!loaded) {
        QN::Log("The main menu \"%s\" could not be loaded.\n", MainMenuProject);
        m_state = StateMainMenuFailed;
        return false;
    }
    if (!m_mainMenuStarted) {
        m_services.script->RunText(m_scriptState, "LuaMainMenu.Init()");
        const std::string userScript = GetScriptFolder() + "\\MainMenuUserScript.lua";
        try {
            m_services.script->RunFile(m_scriptState, userScript.c_str());
        } catch (const QN::CFileException&) {
            // The user script is optional.
        }
        m_mainMenuStarted = true;
    } else {
        m_services.script->RunText(m_scriptState, "LuaMainMenu.Reinit()");
    }
    return true;
}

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

void CMain::PlayReplay() {
    GK3VTools::CMapData map;
    if (!IsAllowedReplayPath(m_options.replayName)) {
        QN::Log("The replay \"%s\" lies outside the data folder.\n", m_options.replayName.c_str());
        m_options.replayName.clear();
        OpenMainMenu();
        return;
    }
    if (m_services.parts->ReadReplayHeader(m_options.replayName, map)) {
        m_options.startMap = map;
        StartSinglePlayerMap();
    } else {
        OpenMainMenu();
    }
}

void CMain::PlayGuiReplay() {
    GK3VTools::CMapData map;
    std::string savedGame;
    if (!IsAllowedReplayPath(m_options.guiReplayName)) {
        QN::Log("The GUI replay \"%s\" lies outside the data folder.\n", m_options.guiReplayName.c_str());
        m_options.guiReplayName.clear();
        OpenMainMenu();
        return;
    }
    if (m_services.parts->OpenGuiReplay(m_options.guiReplayName, map, savedGame)) {
        m_options.startMap = map;
        m_services.parts->SetCursorDisplayMode(1);
        if (!savedGame.empty()) {
            m_options.savedGameName = savedGame;
            LoadSavedGame();
        } else {
            StartSinglePlayerMap();
        }
        if (m_gameMode) {
            m_gameMode->SetHideGui(m_options.hideGui);
        }
    } else {
        OpenMainMenu();
    }
    m_options.guiReplayName.clear();
}

void CMain::PostEvent(const QN::CEvent& event) {
    const uint32_t id = event.GetEventType();
    const bool isMouse = event.GetClassIdentifier() == QN::CMouseEvent::ClassId;
    if (m_videoPlaying) {
        const bool isKey = event.GetClassIdentifier() == QN::CKeyEvent::ClassId;
        const uint32_t key = isKey ? static_cast<const QN::CKeyEvent&>(event).GetKeyData() & 0xFFFF : 0;
        const bool endsVideo = (id == QN::EventButtonDown && isMouse && !m_gameMode) ||
                               (id == QN::EventKeyDown && isKey && (!m_gameMode || key == EscapeKey));
        if (endsVideo) {
            m_services.parts->PostVideoEndMessage();
        }
        return;
    }
    if (m_services.gui->Exists() && m_services.gui->HandleInputEvent(event) && !isMouse) {
        return;
    }
    if (m_gameMode) {
        m_gameMode->PostEvent(event);
    } else if (m_inputHandler) {
        m_inputHandler->PostEvent(event);
    }
}

void CMain::RegisterTables(EScr::CLuaState* first, EScr::CLuaState* second) {
    for (EScr::CLuaState* state : {first, second}) {
        if (state == nullptr) {
            continue;
        }
        if (m_sound) {
            m_sound->RegisterTables(state);
        }
        m_services.script->RegisterFrameworkTables(state, true);
    }
}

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

std::string CMain::GetScriptFolder() {
    return m_services.parts->GetUserFolders().script;
}

void CMain::OnGameTime(double seconds) {
    if (m_services.parts->IsGuiReplayPlaying()) {
        m_services.parts->SetGuiPlaybackTime(seconds);
    }
}

int CMain::GetAmbientSoundCount() {
    return m_services.display->GetCameraCount() - 1;
}

void CMain::CCutsceneCallBackReceiver::OnCutsceneStarted() {
    m_services.renderTools->SetCameraHandlerMode(2);
}

void CMain::CCutsceneCallBackReceiver::OnCutsceneEnded() {
    m_services.renderTools->SetCameraHandlerMode(0);
}

void CMain::CCutsceneCallBackReceiver::OnCameraChanged(const void* cutsceneCamera) {
    m_services.display->PositionCamera(cutsceneCamera);
}

}  // namespace Framework
