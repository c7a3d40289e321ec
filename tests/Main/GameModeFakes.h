/*
 * Stands in for the services, callbacks and game logic around a game mode, so that a test can
 * check what the mode calls and in which order. CFakeWorld holds the service fakes and lends them
 * out through Services; the game logic is instead made on demand through Factory and found again
 * through s_current. The call log and the static members of CFakeGameLogic are shared by the whole
 * process, so what one test leaves in them is seen by the next. Public fields steer the answers,
 * such as a failing load, and must be set before the call they are to affect.
 */
#pragma once

#include "Main/Framework/GameCallBacks.h"
#include "logic/interfaces/GameLogicInterface.h"
#include "Main/Services/GameModeServices.h"
#include "Main/Services/NetworkManager.h"
#include "Main/Services/NetworkService.h"
#include "core/Event.h"

#include <memory>
#include <string>
#include <vector>

// Fakes of everything a game mode drives, each writing its calls into one log.
namespace GameModeTest {

using CallLog = std::vector<std::string>;

// The log the fakes write to; cleared by each test's fixture.
CallLog& Calls();
void Record(const std::string& call);

// A game logic whose turns, checksums and received events are logged.
class CFakeGameLogic : public GGL::IGLGameLogic, public EGL::IEngineLogic, public QN::IPostEvent {
public:
    // Ignores the init data and makes a new logic with each call, which becomes s_current. The
    // caller has to end it with Release.
    static GGL::IGLGameLogic* Create(const GGL::SGameLogicInitData& init);
    // Null before the first Create and again once the current logic is destroyed.
    static EGL::IEngineLogic* GetEngine() { return s_current; }
    // Create and GetEngine.
    static GGL::CGameLogicFactory Factory();
    // Does not own the logic; it lets a test reach the object that the game mode created.
    static CFakeGameLogic* s_current;
    // Called by LoadMap with the path, when set.
    static void (*s_onLoadMap)(const char* path);

    ~CFakeGameLogic() override;
    // Deletes the object, so it must come from new, as in Create, and must not be used afterwards.
    void Release() override { delete this; }
    // No GUI interface is built: this is the object's own address under another type, non-null and
    // fit to be passed on, but not to be called through.
    GGL::CGLGUIInterface* GetGUIInterface() override { return reinterpret_cast<GGL::CGLGUIInterface*>(this); }
    GGL::COPEInterface* GetOPEInterface() override { return nullptr; }
    void Tick() override;
    // Reports success without writing or logging anything, while Load below refuses every file.
    bool Save(const char*) override { return true; }
    bool Load(const char*) override { return false; }
    void GetSyncChecksum(uint32_t* checksum) override;
    GGL::CWeatherHandler* GetWeatherHandler() override { return nullptr; }
    GGL::IWeatherSystem* GetWeatherSystem() override { return nullptr; }
    void PrintProfile(char* buffer, size_t size) override;
    void ResetProfile() override {}
    void AddEventHandler(uint32_t, EGL::IGLEHandler<QN::CEvent, void>*) override {}

    int32_t GetTurn() const override { return m_turn; }
    // The logic is its own sink, so a posted event is in m_received as soon as the call returns.
    QN::IPostEvent& GetEventSink() override { return *this; }
    bool LoadMap(const char* path) override;
    void ActivateUpdateOfExplorationForAllPlayers() override { Record("logic.exploration"); }
    void SetValidPlayerRange(int32_t first, int32_t last) override {
        Record("logic.players " + std::to_string(first) + " " + std::to_string(last));
    }
    void PostEvent(const QN::CEvent& event) override;

    int32_t m_turn = 0;
    // Turns do not change it; a test writes another value to make the checksum differ.
    uint32_t m_checksum = 0x1000;
    bool m_loadSucceeds = true;
    // Runs in step with m_senders: entry i of both belongs to the same event.
    std::vector<uint32_t> m_received;  // event ids in arrival order
    std::vector<int32_t> m_senders;    // their senders
};

class CFakeDisplay : public Framework::IGameDisplay {
public:
    void Reset() override { Record("display.reset"); }
    // Logs the turn but not the two floats, so the expected line does not depend on timing values.
    void Update(int32_t turn, float, float) override { Record("display.update " + std::to_string(turn)); }
    void Render() override { Record("display.render"); }
    void Present() override { Record("display.present"); }
    // Leaves no line in the log; a test reads m_seen instead, which holds only the last value set.
    void SetFramesSeen(bool seen) override { m_seen = seen; }
    void RefreshDebugStatistics() override {}
    const char* GetDebugLine() const override { return "display line"; }
    void GetListener(float position[3], float first[3], float second[3]) const override;
    bool m_seen = true;  // as last set
};

class CFakeCamera : public Framework::ICameraHandler {
public:
    void Update(int32_t, float, float) override { Record("camera.update"); }
    void Reset() override { Record("camera.reset"); }
    // Agrees to every update; a refused one cannot be played through with this fake.
    bool BeginUpdate() override {
        Record("camera.begin");
        return true;
    }
    void EndUpdate() override { Record("camera.end"); }
    bool WriteScreenshot(const char* path) override;
};

class CFakeGuiEngine : public Framework::IGuiEngine {
public:
    bool LoadProject(const char* path) override;
    void Update(float) override { Record("gui.update"); }
    void Render() override { Record("gui.render"); }
    void DrawText(int32_t x, int32_t y, const char* text) override;
    // When false, LoadProject still logs the path and then reports failure.
    bool m_loadSucceeds = true;
};

class CFakeGameGui : public Framework::IGameGui {
public:
    void Init(QN::IPostEvent* sink, void*, EScr::CLuaState*, GGUI::IFeedbackSound*) override {
        Record("gamegui.init");
        // Borrowed, and used only by Shutdown, so the sink must still be alive at that point.
        m_sink = sink;
        m_initialised = true;
    }
    bool IsInitialised() const override { return m_initialised; }
    void Shutdown() override {
        Record("gamegui.shutdown");
        // Cleared before the command is posted, so a sink that asks IsInitialised while handling
        // it already gets false. The log has "gamegui.shutdown" ahead of whatever the posted event
        // causes.
        m_initialised = false;
        if (m_postOnShutdown && m_sink)
            m_sink->PostEvent(QN::CEvent(0x70007));
    }
    void Update(float) override { Record("gamegui.update"); }
    void Render(float) override { Record("gamegui.render"); }
    void PostEvent(const QN::CEvent&) override { Record("gamegui.input"); }
    QN::IPostEvent* m_sink = nullptr;
    bool m_initialised = false;
    bool m_postOnShutdown = false;  // posts a command while shutting down
};

class CFakeSound : public Framework::IGameSound {
public:
    void SetListener(const float position[3], const float front[3], const float up[3]) override;
    void Update(float) override { Record("sound.update"); }
};

class CFakeCutscenes : public Framework::ICutsceneManager {
public:
    void Update(float, float) override { Record("cutscene.update"); }
    bool IsRunning() const override { return m_running; }
    void LoadCutscenes(const char* path) override { Record(std::string("cutscene.load ") + path); }
    // Changed by the test alone; Update neither starts nor ends a cutscene.
    bool m_running = false;
};

// Records the events that pass its handler and the turns it is told of.
class CFakeReplays : public Framework::IReplayManager, public QN::IPostEvent {
public:
    bool IsPlayingBack() const override { return m_playingBack; }
    void BeginTurn() override { Record("replay.turn"); }
    // Returns this same object as the handler, so the caller must not delete it. A later call
    // replaces the next sink, and m_recorded goes on growing across both.
    QN::IPostEvent* CreateHandler(QN::IPostEvent& next, const GK3VTools::CMapData&, const char* fileName,
                                  int32_t turn) override;
    void PostEvent(const QN::CEvent& event) override;
    // Null until CreateHandler is called; events are then recorded but go no further.
    QN::IPostEvent* m_next = nullptr;
    bool m_playingBack = false;
    std::vector<uint32_t> m_recorded;  // event ids
};

class CFakeScripts : public Framework::IGameScriptHost {
public:
    EScr::CLuaState* CreateState() override;
    void CloseState(EScr::CLuaState* state) override;
    bool RunFile(EScr::CLuaState*, const char* path) override;
    void Call(EScr::CLuaState*, const char* function) override { Record(std::string("script.call ") + function); }
    void CallNumber(EScr::CLuaState*, const char* function, double value) override;
    // Two different fixed numbers, so a caller that swaps count and threshold gives itself away.
    void GetGCCounts(EScr::CLuaState*, int32_t& count, int32_t& threshold) override {
        count = 12;
        threshold = 34;
    }
    void RegisterFolderVariables(EScr::CLuaState*) override { Record("script.folders"); }
    void RegisterMapFolder(EScr::CLuaState*, const char* mapName, const char* mapFolder) override {
        // The folder comes first in the line, the reverse of the parameter order.
        Record(std::string("script.mapfolder ") + mapFolder + " " + mapName);
    }
    void ListGlobals(EScr::CLuaState*) override { Record("script.globals"); }
    std::unique_ptr<Framework::IScriptInputHandler> CreateInputHandler(EScr::CLuaState*) override;
};

// Logs only what the game modes tell it: the game's script state (index 1).
class CFakeNetwork : public Framework::INetworkService {
public:
    void CreateApplicationInfo(const char*, const char*, const char*) override {}
    void SetOnlineConfigFolder(const char*) override {}
    void DestroyApplicationInfo() override {}
    void CreateStartUpData() override {}
    void SetStartUpFolders(const char*, const char*) override {}
    void DestroyStartUpData() override {}
    void UpdateOnlineManager() override {}
    void SetMenuLuaState(EScr::CLuaState*) override {}
    void SetGameLuaState(EScr::CLuaState* state) override {
        // Logs only whether a state was given, since its address would differ from run to run.
        Record(state ? "network.gamestate" : "network.gamestate null");
    }
    Framework::INetworkManager* GetNetworkManager() override { return m_manager; }
    // Null unless a test sets one; not owned.
    Framework::INetworkManager* m_manager = nullptr;
};

class CFakeCallBacks : public Framework::IGameCallBacks {
public:
    void RegisterTables(EScr::CLuaState*, EScr::CLuaState*) override { Record("callbacks.tables"); }
    void OnGameStarted(bool) override { Record("callbacks.started"); }
    void OnGameEnded() override { Record("callbacks.ended"); }
    // A fixed name, so that a test can spell out the log lines that contain it.
    std::string MakeReplayFileName() override { return "Replays\\Replay_test.rpl"; }
    void StartReplay(const GK3VTools::CMapData&, const char* name) override {
        Record(std::string("callbacks.replay ") + name);
    }
    std::string GetScriptFolder() override { return "User\\Script"; }
    // Logged under "callbacks.guireplay", not under the method's name, and without the time.
    void OnGameTime(double) override { Record("callbacks.guireplay"); }
    double GetGameTimeLimit() override { return -1.0; }
};

// One of each, wired into a services record.
struct CFakeWorld {
    CFakeDisplay display;
    CFakeCamera camera;
    CFakeGuiEngine guiEngine;
    CFakeGameGui gameGui;
    CFakeSound sound;
    CFakeCutscenes cutscenes;
    CFakeReplays replays;
    CFakeScripts scripts;
    CFakeNetwork network;
    // Not part of the record that Services fills, so a test has to hand it over separately.
    CFakeCallBacks callbacks;

    // The record points at this object's members, so the world must outlive it and stay where it
    // is. Passing false leaves the replay manager null, the case of a game without replays.
    Framework::CGameModeServices Services(bool withReplays = true);
};

}  // namespace GameModeTest
