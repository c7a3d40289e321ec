#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Main/Framework/EngineStartRecord.h"
#include "Main/Framework/GameCallBacks.h"
#include "Main/Services/MainServices.h"
#include "Main/StartOptions.h"
#include "core/Event.h"

namespace Framework {

// The application object: one instance, reached through GetInstance. It owns
// the start options, the application's script state, the sound system, the
// rendering engine, the main-menu display and the current game mode. Each
// frame does what its state asks; requests that scripts make during a frame
// are carried out at the frame's end.
class CMain : public QN::IPostEvent, public IGameCallBacks, public IAmbientSoundInfo {
public:
    enum State : int32_t {
        StateCreated = 0,
        StateMainMenu = 1,
        StateSinglePlayer = 2,
        StateMultiPlayer = 3,
        StateMainMenuFailed = 4,
    };
    enum Request : int32_t {
        RequestNone = 0,
        RequestStartSinglePlayerMap = 1,
        RequestLeaveGame = 2,
        RequestLoadSavedGame = 3,
        RequestStartMultiPlayerMap = 4,
        RequestRestart = 5,
        RequestQuit = 6,
    };

    // `messagePump` dispatches waiting window messages and answers false when
    // a video's end was asked for; `services` must outlive this object.
    CMain(std::function<bool()> messagePump, const CMainServices& services);
    ~CMain() override;
    CMain(const CMain&) = delete;
    CMain& operator=(const CMain&) = delete;

    // The one instance, null when none exists.
    static CMain* GetInstance();

    void LoadOptions();
    void SaveOptions();
    // Validate and write the display options (a usable resolution, else the
    // default mode; throws "ErrNoValidVideoMode" without one) and the sound
    // options (volumes as percent), then save the database.
    void SaveDisplayOptions();
    void SaveSoundOptions();
    // Game start-up: script state, sound, rendering engine, map lists, first screen.
    void StartUp(const CEngineStartRecord& record, bool specialVideos);
    // One frame.
    void Update();

    // The input road: the GUI engine first, then the game mode or the script
    // key bindings. While a video plays, only what ends it counts.
    void PostEvent(const QN::CEvent& event) override;
    // Set while a video plays inside a script call.
    void SetVideoPlaying(bool playing) { m_videoPlaying = playing; }

    // A QN::CMessageException thrown at the end of the current frame, outside
    // any script call (a C++ exception must not cross a script frame).
    void ThrowAfterFrame(const char* message) { m_pendingError = message; }
    // A request carried out at the end of the current frame.
    void SetRequest(int32_t request) { m_request = request; }
    int32_t GetRequest() const { return m_request; }
    State GetState() const { return m_state; }
    CStartOptions& GetStartOptions() { return m_options; }
    const CEngineStartRecord& GetEngineStartRecord() const { return m_engineRecord; }
    EScr::CLuaState* GetScriptState() const { return m_scriptState; }
    IGameMode* GetGameMode() const { return m_gameMode.get(); }
    IFrameworkPartsService* GetFrameworkParts() const { return m_services.parts; }
    const CMainServices& GetServices() const { return m_services; }
    // The debugger port (null before the start-up) and the sound system (null without one).
    IServiceObject* GetDebuggerPort() const { return m_debugger.get(); }
    ISoundSystem* GetSoundSystem() const { return m_sound.get(); }
    // Dispatches waiting window messages; false when a video's end was asked for.
    bool PumpMessages() { return m_messagePump ? m_messagePump() : false; }
    bool IsSavePending() const { return m_savePending; }
    bool GetSpecialVideos() const { return m_specialVideos; }

    void StartSinglePlayerMap();
    void LeaveGame();
    void LoadSavedGame();
    void StartMultiPlayerMap();
    void PlayReplay();
    void PlayGuiReplay();
    bool OpenMainMenu();

    // IGameCallBacks
    void RegisterTables(EScr::CLuaState* first, EScr::CLuaState* second) override;
    void OnGameStarted(bool value) override;
    void OnGameEnded() override;
    std::string MakeReplayFileName() override;
    void StartReplay(const GK3VTools::CMapData& map, const char* replayName) override;
    std::string GetScriptFolder() override;
    void OnGameTime(double seconds) override;
    double GetGameTimeLimit() override;

    // IAmbientSoundInfo
    int GetAmbientSoundCount() override;

    // Turns the cutscene manager's call-backs into camera changes: the camera
    // handler's control mode 2 while a cutscene plays, 0 after it.
    class CCutsceneCallBackReceiver : public ICutsceneCallbacks {
    public:
        explicit CCutsceneCallBackReceiver(const CMainServices& services) : m_services(services) {}
        void OnCutsceneStarted() override;
        void OnCutsceneEnded() override;
        void OnCameraChanged(const void* cutsceneCamera) override;

    private:
        const CMainServices& m_services;
    };

private:
    // StartUp's steps, in their order.
    void StartNetwork();
    void CreateScriptState();
    void StartSound();
    void CreateEngine(const CEngineStartRecord& record);
    // The saved game, map, replay or GUI replay of the command line, else the main menu.
    void OpenFirstScreen();

    void UpdateMainMenu();
    void UpdateGame();
    void CheckAutoShutDown();
    void CarryOutRequest();
    // While a video plays: a click without a game, a key without a game, or escape.
    bool EndsVideo(const QN::CEvent& event) const;

    // Leaves the current mode and sets the game environment up.
    bool PrepareGame();
    // PrepareGame, then a new mode; false when either fails (back to the menu when the mode does).
    bool MakeGameMode(bool multiPlayer);
    // A new mode started on the start map; false (and back to the menu) on failure.
    bool StartNewGame(bool multiPlayer, const char* replayName);
    // False when the saved game is missing or its name is no name.
    bool TryLoadSavedGame();
    void GameStarted(const std::string& savedGameName);
    void SetUpPendingSave();
    void SaveGameAs(const std::string& name);
    // After a failed game start: drop the half-started mode, back to the menu.
    void FallBackToMainMenu();
    // Creates or reuses the display for the menu and loads its project; false on failure.
    bool LoadMainMenuProject();
    // The main menu's screen project, the base data's own when the mounted one fails.
    bool LoadMainMenuFile();
    std::string GetDefaultMap();
    // True when a replay name of the command line may be opened; else forgets it
    // and opens the main menu. `kind` names it in the log.
    bool CheckReplayPath(std::string& name, const char* kind);
    CGameStartRecord MakeStartRecord(const char* replayName, std::string folder);
    std::string OptionsPath();

    CMainServices m_services;
    State m_state = StateCreated;
    CStartOptions m_options;
    bool m_savePending = false;
    std::unique_ptr<IServiceObject> m_debugger;
    EScr::CLuaState* m_scriptState = nullptr;
    bool m_mainMenuStarted = false;
    std::unique_ptr<IServiceObject> m_engine;
    std::unique_ptr<IMainMenuDisplay> m_mainMenuDisplay;
    std::unique_ptr<ISoundSystem> m_sound;
    CEngineStartRecord m_engineRecord;
    std::unique_ptr<IGameMode> m_gameMode;
    float m_creationTime = 0.0f;
    int32_t m_quitAfterTurns = 0;  // QN_QUIT_AFTER_TURNS
    int32_t m_request = RequestNone;
    std::function<bool()> m_messagePump;
    bool m_videoPlaying = false;
    bool m_specialVideos = true;
    std::unique_ptr<IScriptInputHandler> m_inputHandler;
    CCutsceneCallBackReceiver m_cutsceneReceiver;
    std::string m_pendingError;
};

}  // namespace Framework
