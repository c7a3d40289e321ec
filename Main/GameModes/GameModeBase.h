#pragma once

#include "Main/GameModes/CommandChain.h"
#include "Main/GameModes/FrameStatistics.h"
#include "Main/GameModes/StateDigestLog.h"
#include "Main/Maps/PackedMapMount.h"
#include "logic/interfaces/GameLogicInterface.h"
#include "Main/Services/GameModeService.h"
#include "Main/Services/GameModeServices.h"
#include "core/Event.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Framework {

class CGameEnvironment;
class IGameCallBacks;

// What single player and multiplayer share while a map is played: the game's
// script state, the game logic, the clock, the chain of event sinks through
// which commands reach the logic, and the per-pass driving of logic, display,
// GUI and sound. The framework updates the mode once per pass of the main
// loop. Input events reach the mode through PostEvent; player commands go to
// GetCommandSink.
class AGameModeBase : public QN::IPostEvent, public IGameMode {
public:
    // `callbacks` may be null (tests, benchmarks): the framework's part of the
    // chain, the replay start and the user script are then skipped.
    AGameModeBase(IGameCallBacks* callbacks, const CGameModeServices& services,
                  GGL::GameLogicFactory logicFactory, SecondsSource clockSource = nullptr);
    ~AGameModeBase() override;
    AGameModeBase(const AGameModeBase&) = delete;
    AGameModeBase& operator=(const AGameModeBase&) = delete;

    // An input event: the game GUI sees it.
    void PostEvent(const QN::CEvent& event) override;
    // Where the game GUI and the script table "Game" post commands and speed changes.
    virtual QN::IPostEvent& GetCommandSink() = 0;
    // The player this machine plays; the sound hears the world through its exploration.
    virtual int32_t GetLocalPlayer() const { return 1; }

    CEventTimeManager& GetClock() { return m_clock; }
    CFrameStatistics& GetStatistics() { return m_statistics; }
    CCheckSumCalculator& GetCheckSumCalculator() { return m_checkSums; }
    GGL::IGLGameLogic* GetGameLogic() override { return m_logic.get(); }
    EScr::CLuaState* GetScriptState() const { return m_scriptState; }
    // The clock's real time in seconds.
    double GetRealTimeSeconds() const { return m_clock.GetRealTimeSeconds(); }

    // 0 none; 1 a screenshot after every turn; 2 or more every pass; negative once.
    void SetScreenshotMode(int mode) override { m_screenshotMode = mode; }
    int32_t GetScreenshotMode() const { return m_screenshotMode; }
    void SetFixedStep(double milliseconds) override { m_clock.SetFixedUpdateStep(milliseconds); }
    double GetTime() override { return GetRealTimeSeconds(); }
    double GetInputTime() override;
    double GetSpeed() override { return m_clock.GetSpeed(); }
    void SetHideGui(bool hide) override { m_hideGui = hide; }
    int32_t GetCurrentTurn() override { return m_engine ? m_engine->GetTurn() : 0; }
    void SetShowGui(bool show) override { m_showGui = show; }
    void SetShowDebugStatistics(bool show) override { m_showDebugStatistics = show; }
    bool GetShowGui() override { return m_showGui; }
    bool GetShowDebugStatistics() override { return m_showDebugStatistics; }
    void PostCommand(const QN::CEvent& event) override { GetCommandSink().PostEvent(event); }
    bool WriteScreenshot(const char* path) override {
        return m_services.camera && m_services.camera->WriteScreenshot(path);
    }
    void DumpLoopCounters() override { m_statistics.DumpHistory(); }
    const char* GetLogicStatisticsLine() const { return m_logicStatistics; }
    // The framework's environment, which outlives the mode; without one the
    // mode makes its own when its game logic needs the databases.
    void SetEnvironment(CGameEnvironment* environment) { m_sharedEnvironment = environment; }

protected:
    // The start both modes share, up to the connected game with this mode's
    // command sink: GUI project, script state, map lookup (a packed map stays
    // mounted), the first scripts, game logic, folders and the map load; false
    // when the map cannot start.
    bool StartMap(const CGameStartRecord& record, const GK3VTools::CMapData& map);
    // Looks the map up in the lists and mounts it when packed; false when it cannot start.
    bool PrepareMap(const CGameStartRecord& record, const GK3VTools::CMapData& map);
    // Creates the game's script state and registers the tables into it.
    void CreateScriptState();
    // Runs a script file of the game's state; false when there is none or it fails.
    bool RunScript(const char* path);
    void CallScript(const char* function);
    // Sets the fixed folder names of the script table "Folders".
    void RegisterFolderVariables();
    // Sets "Folders".Map to "<mapFolder>\<mapName>\".
    void RegisterMapFolder(const std::string& mapName, const std::string& mapFolder);
    // Creates the game logic and the computer players' implementation, after
    // the game's environment when the factory asks for it; false when none is made.
    bool CreateGameLogic();
    // Tells the framework, connects the game GUI and builds the chain of sinks.
    // False when the game GUI cannot run the game.
    bool ConnectGame(const GK3VTools::CMapData& map);
    // Lists the script globals on a development machine, runs the user's
    // script (in multiplayer only on a development machine) and restarts the
    // clock and the statistics.
    void StartScripts(bool multiPlayer = false);
    // Ends the game: GUI, game logic, environment, computer players, script state. A mode
    // calls it from its own destructor while its command sink still exists;
    // later calls do nothing.
    void EndGame();
    // Whether the next turn is due; `allowed` is whether one may run now.
    bool FrameCheck(bool allowed);
    // Runs the due turn and draws the frame.
    void Frame(bool due);

    IGameCallBacks* m_callbacks;
    CGameModeServices m_services;
    GGL::GameLogicFactory m_logicFactory;
    EScr::CLuaState* m_scriptState = nullptr;
    // The key bindings of the game's script state.
    std::unique_ptr<IScriptInputHandler> m_inputHandler;
    // The type-property databases and the display; they outlive m_logic.
    std::unique_ptr<CGameEnvironment> m_environment;
    CGameEnvironment* m_sharedEnvironment = nullptr;
    GGL::GameLogicPtr m_logic;
    // The engine logic of m_logic; null without one.
    EGL::IEngineLogic* m_engine = nullptr;
    CEventTimeManager m_clock;
    CFrameStatistics m_statistics;
    char m_logicStatistics[256] = {};
    bool m_showDebugStatistics = false;
    bool m_showGui = true;
    int32_t m_screenshotMode = 0;
    int32_t m_screenshotNumber = 0;
    bool m_hideGui = false;
    CCheckSumCalculator m_checkSums;
    CStateDigestLog m_stateDigests;
    CEscapeEventHandler m_escape;
    // The head of the chain behind the clock: the replay handler, else the checksum calculator.
    QN::IPostEvent* m_replayHandler = nullptr;
    bool m_ended = false;
    GK3VTools::CPackedMapMount m_packedMap;

private:
    // Makes the environment unless it exists; false (logged) when it cannot be made.
    bool EnterEnvironment();
    // The shared environment, else the mode's own; null before either exists.
    CGameEnvironment* Environment() const;
    void RunTurn(int32_t turn);
    void DrawFrame(int32_t turn);
    // The time a drawn frame hands a playing GUI replay (seconds).
    double GetPlaybackTime() const;
    // The time (milliseconds) held within the turn that runs next, `margin`
    // short of its end.
    double WithinNextTurn(double milliseconds, double margin) const;
    // Places the listener at the camera (unless a cutscene runs) and updates the sound.
    void UpdateSound(float realTime);
    // The GUI and the debug statistics, drawn through the main camera.
    void DrawOverlay(float realTime);
    void DrawGui(float realTime);
    void DrawDebugStatistics();
    void TakeScreenshot();
};

}  // namespace Framework
