/*
 * Runs a game from map load to teardown. StartMap builds the script state and the game logic,
 * loads the map and connects the GUI and the event chain; after that FrameCheck tells whether a
 * turn is due and Frame runs it, draws, or does both. Events pass from the clock through the
 * replay handler, the checksum calculator and the escape handler to the engine's sink. Most
 * services are optional and tested before use, but the frame code relies on the logic and engine
 * that a successful start leaves behind. EndGame takes everything down in an order that keeps
 * users ahead of what they use.
 */
#include "Main/GameModes/GameModeBase.h"

#include "Main/Framework/GameCallBacks.h"
#include "Main/GameModes/GameEnvironment.h"
#include "Main/GameModes/GameModeEvents.h"
#include "Main/Maps/MapList.h"
#include "Main/Services/ComputerPlayers.h"
#include "Main/Services/NetworkService.h"
#include "ai/LogicQueries.h"
#include "core/ErrorReport.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "core/PlatformUtils.h"
#include "gui/engine/Renderer.h"

#include <algorithm>
#include <cstdio>

namespace Framework {

namespace {

using S = CFrameStatistics;

}  // namespace

AGameModeBase::AGameModeBase(IGameCallBacks* callbacks, const CGameModeServices& services,
                             GGL::GameLogicFactory logicFactory, SecondsSource clockSource)
    : m_callbacks(callbacks),
      m_services(services),
      m_logicFactory(logicFactory),
      m_clock(clockSource),
      m_statistics(clockSource) {}

AGameModeBase::~AGameModeBase() {
    EndGame();
}

void AGameModeBase::EndGame() {
    if (m_ended)
        return;
    // Set before the teardown starts, so a call that comes back here through a callback, or later
    // from the destructor, returns at once.
    m_ended = true;
    QN::SetErrorAdditionalInfo("");
    if (m_services.gameGui && m_services.gameGui->IsInitialised())
        m_services.gameGui->Shutdown();
    // The chain ends in the engine's sink, which goes with the logic, so the clock is cut off from
    // it first.
    m_clock.SetNextSink(nullptr);
    if (m_services.replays)
        m_services.replays->StopPlayback();
    // The engine logic belongs to m_logic. With the pointer cleared, GetCurrentTurn and
    // WithinNextTurn fall back to turn 0 instead of reaching into a destroyed object.
    m_engine = nullptr;
    if (m_logic) {
        char profile[256] = {};
        m_logic->PrintProfile(profile, sizeof profile);
        profile[sizeof profile - 1] = '\0';
        // Prefers the text FrameCheck stored last; the profile just printed is logged only when
        // none was ever stored.
        QN::Log("Game logic profile: %s\n", m_logicStatistics[0] ? m_logicStatistics : profile);
    }
    // A shared environment outlives this mode, so it has to let go of the logic before the logic
    // is destroyed.
    if (CGameEnvironment* environment = Environment())
        environment->AttachGameLogic(nullptr);
    m_logic.reset();
    // Only the mode's own environment goes here, and only after the logic that reads its
    // databases.
    m_environment.reset();
    GAI::CManager::GetInstance().Destroy();
    GAI::CManager::FreeInstance();
    if (m_callbacks)
        m_callbacks->OnGameEnded();
    // From here on, the holders of the script state are detached one by one, and the input handler
    // made from it is destroyed; only then may CloseState run.
    m_clock.SetScriptState(nullptr, nullptr);
    GAI::SetScriptState(nullptr);
    if (m_scriptState && m_services.network)
        m_services.network->SetGameLuaState(nullptr);
    m_inputHandler.reset();
    if (m_scriptState && m_services.scripts)
        m_services.scripts->CloseState(m_scriptState);
    m_scriptState = nullptr;
    if (m_services.camera)
        m_services.camera->Reset();
}

// Both receivers get the event, the GUI first; neither can keep it from the other.
void AGameModeBase::PostEvent(const QN::CEvent& event) {
    if (m_services.gameGui)
        m_services.gameGui->PostEvent(event);
    if (m_inputHandler)
        m_inputHandler->PostEvent(event);
}

// The order matters: the scripts need the state and a mounted map, and LoadMap needs the engine
// that CreateGameLogic sets. After a false return, whatever was already made stays in the members
// until EndGame clears it.
bool AGameModeBase::StartMap(const CGameStartRecord& record, const GK3VTools::CMapData& map) {
    if (m_services.guiEngine && !m_services.guiEngine->LoadProject("Data\\Menu\\Projects\\Ingame.xml"))
        return false;
    CreateScriptState();
    if (!PrepareMap(record, map))
        return false;

    // The results of both scripts are ignored, so a script that fails does not stop the map from
    // starting.
    RunScript("Data\\Script\\XGlobalScript.lua");
    RunScript("Data\\Script\\XLocalScript.lua");
    CallScript("GameCallback_LocalScriptLoadedFirstTime");

    if (!CreateGameLogic())
        return false;
    RegisterFolderVariables();
    RegisterMapFolder(map.mapName, record.mapFolder);

    // A packed map is loaded from the fixed path of its mount. Otherwise folder "Maps" and name
    // "Hill" give "Maps\Hill".
    const std::string mapPath =
        m_packedMap.IsMounted() ? GK3VTools::CPackedMapMount::MapPath : record.mapFolder + "\\" + map.mapName;
    if (m_services.display)
        m_services.display->Reset();
    if (!m_engine->LoadMap(mapPath.c_str()))
        return false;
    if (m_services.cutscenes)
        m_services.cutscenes->LoadCutscenes(mapPath.c_str());

    return ConnectGame(map);
}

// Without map lists the map is accepted unchecked and nothing is mounted.
bool AGameModeBase::PrepareMap(const CGameStartRecord& record, const GK3VTools::CMapData& map) {
    if (!record.mapLists)
        return true;
    const GK3VTools::CMapEntry* entry = record.mapLists->FindEntry(map);
    if (!entry) {
        QN::Log("Map \"%s\" is not in the map lists.\n", map.mapName.c_str());
        return false;
    }
    // A request without a GUID is matched by its list entry alone; a GUID that is given must agree
    // with the entry's.
    if (!map.guid.empty() && map.guid != entry->info.guid) {
        QN::Log("Map \"%s\" is not the map of GUID \"%s\".\n", map.mapName.c_str(), map.guid.c_str());
        return false;
    }
    return !entry->packed || m_packedMap.Mount(entry->archivePath);
}

// All tables go into one state. Without a script service m_scriptState stays null, and RunScript,
// CallScript and the folder functions then do nothing.
void AGameModeBase::CreateScriptState() {
    if (!m_services.scripts)
        return;
    m_scriptState = m_services.scripts->CreateState();
    if (!m_scriptState)
        return;
    if (m_services.camera)
        m_services.camera->RegisterScriptTables(m_scriptState);
    m_inputHandler = m_services.scripts->CreateInputHandler(m_scriptState);
    if (m_services.display)
        m_services.display->RegisterScriptTables(m_scriptState);
    if (m_services.gameGui)
        m_services.gameGui->RegisterScriptTables(m_scriptState);
    GAI::RegisterScriptFunctions(m_scriptState);
    if (m_services.guiEngine)
        m_services.guiEngine->RegisterScriptTables(m_scriptState);
    if (m_services.network)
        m_services.network->SetGameLuaState(m_scriptState);
    if (m_callbacks)
        m_callbacks->RegisterTables(m_scriptState, nullptr);
    if (m_services.cutscenes)
        m_services.cutscenes->RegisterScriptTables(m_scriptState);
    m_clock.SetScriptState(m_services.scripts, m_scriptState);
}

bool AGameModeBase::RunScript(const char* path) {
    return m_scriptState && m_services.scripts && m_services.scripts->RunFile(m_scriptState, path);
}

void AGameModeBase::CallScript(const char* function) {
    if (m_scriptState && m_services.scripts)
        m_services.scripts->Call(m_scriptState, function);
}

void AGameModeBase::RegisterFolderVariables() {
    if (m_scriptState && m_services.scripts)
        m_services.scripts->RegisterFolderVariables(m_scriptState);
}

void AGameModeBase::RegisterMapFolder(const std::string& mapName, const std::string& mapFolder) {
    if (m_scriptState && m_services.scripts)
        m_services.scripts->RegisterMapFolder(m_scriptState, mapName.c_str(), mapFolder.c_str());
}

// On success both m_logic and m_engine are set; on every failure both are left null, though an
// environment made on the way stays.
bool AGameModeBase::CreateGameLogic() {
    if (!m_logicFactory.create || !m_logicFactory.getEngineLogic)
        return false;
    GGL::SGameLogicInitData init;
    if (m_logicFactory.withTypeDatabases) {
        if (!EnterEnvironment())
            return false;
        Environment()->FillGameLogicInitData(init);
    }
    init.callbackScriptState = m_scriptState;
    init.secondScriptState = m_scriptState;
    // The logic tells the sound what to play; nothing comes back to it.
    init.gameModeWord = m_services.sound ? m_services.sound->GetEventSink() : nullptr;
    // The logic is created under the same floating-point mode that RunTurn sets again before each
    // tick.
    QN::SetFloatingPointMode();
    m_logic.reset(m_logicFactory.create(init));
    if (!m_logic)
        return false;
    if (m_services.sound)
        m_services.sound->SetLocalPlayer(GetLocalPlayer());
    // Asked for only after create has succeeded. A logic without an engine is of no use to the
    // frame code, so it is dropped again.
    m_engine = m_logicFactory.getEngineLogic();
    if (!m_engine) {
        m_logic.reset();
        return false;
    }
    GAI::CManager::GetInstance().Create();
    return true;
}

CGameEnvironment* AGameModeBase::Environment() const {
    return m_sharedEnvironment ? m_sharedEnvironment : m_environment.get();
}

// Turns the exception of a failed database load into a logged false, so that StartMap can simply
// give up.
bool AGameModeBase::EnterEnvironment() {
    if (Environment())
        return true;
    try {
        m_environment = std::make_unique<CGameEnvironment>();
        return true;
    } catch (const QN::CException& e) {
        char message[512] = {};
        e.GetMessage(message, sizeof(message));
        QN::Log("The game's type data could not be read: %s\n", message);
        return false;
    }
}

bool AGameModeBase::ConnectGame(const GK3VTools::CMapData& map) {
    if (CGameEnvironment* environment = Environment())
        environment->AttachGameLogic(m_logic.get());
    if (m_callbacks)
        m_callbacks->OnGameStarted(true);
    if (m_services.gameGui) {
        GGUI::IFeedbackSound* feedback = m_services.sound ? m_services.sound->GetFeedbackSound() : nullptr;
        m_services.gameGui->Init(&GetCommandSink(), m_logic->GetGUIInterface(), m_scriptState, feedback);
        // Init returns nothing, so its success is read from IsReady.
        if (!m_services.gameGui->IsReady()) {
            QN::Log("The game GUI cannot run the game; the game does not start.\n");
            return false;
        }
    }

    EGL::IEngineLogic& engine = *m_engine;
    // Without callbacks the clock posts straight to the engine. The null m_replayHandler also
    // keeps RunTurn from posting checksum events.
    if (!m_callbacks) {
        m_replayHandler = nullptr;
        m_clock.SetNextSink(&engine.GetEventSink());
        return true;
    }
    // The chain is built from its end backwards, because each link is given its successor: escape
    // to engine, checksums to escape, replay to checksums, clock to replay.
    m_escape.Init(&engine.GetEventSink(), m_services.scripts, m_scriptState);
    m_checkSums.Init(&m_escape, m_logic.get());
    const std::string replayFile = m_callbacks->MakeReplayFileName();
    QN::IPostEvent* handler = nullptr;
    if (m_services.replays)
        handler = m_services.replays->CreateHandler(m_checkSums, map, replayFile.c_str(), engine.GetTurn());
    m_replayHandler = handler ? handler : &m_checkSums;
    m_clock.SetNextSink(m_replayHandler);
    return true;
}

void AGameModeBase::StartScripts(bool multiPlayer) {
    if (m_services.developmentMachine && m_scriptState && m_services.scripts)
        m_services.scripts->ListGlobals(m_scriptState);
    if (m_callbacks && (!multiPlayer || m_services.developmentMachine)) {
        // A missing or unreadable user script is no error.
        RunScript((m_callbacks->GetScriptFolder() + "\\UserScript.lua").c_str());
    }
    // A step of zero makes Frame either run a turn or draw in one pass, not both.
    m_clock.SetFixedUpdateStep(0.0);
    m_statistics.Clear(true);
    if (m_logic)
        m_logic->ResetProfile();
    m_clock.Init(100, 1.0, 5);
}

bool AGameModeBase::FrameCheck(bool allowed) {
    m_statistics.Update();
    // While the frame count stands at zero, the logic's profile is copied into the text for the
    // debug display and restarted, so each text covers only the time since the previous reset.
    if (m_statistics.GetFrames() == 0) {
        if (m_services.display)
            m_services.display->RefreshDebugStatistics();
        m_logic->PrintProfile(m_logicStatistics, sizeof m_logicStatistics);
        m_logicStatistics[sizeof m_logicStatistics - 1] = '\0';
        m_logic->ResetProfile();
    }
    if (m_callbacks) {
        const double limit = m_callbacks->GetGameTimeLimit();
        // The callback speaks in seconds and the clock in milliseconds: 12.5 becomes 12500. Any
        // negative limit becomes -1.
        m_clock.SetGameTimeLimit(limit >= 0.0 ? limit * 1000.0 : -1.0);
    }
    // The result of Advance is inverted to give the due flag that Frame takes.
    return !m_clock.Advance(m_engine->GetTurn(), allowed);
}

double AGameModeBase::WithinNextTurn(double milliseconds, double margin) const {
    const double length = m_clock.GetTurnLength();
    const double start = length * (m_engine ? m_engine->GetTurn() : 0);
    // With turns of 100 ms, turn 7 and a margin of 2, the range is 700 to 798: 650 becomes 700 and
    // 850 becomes 798. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp does not allow, when the margin exceeds the turn length.
    return std::clamp(milliseconds, start, std::max(start, start + length - margin));
}

double AGameModeBase::GetInputTime() {
    // Input taken now reaches the logic before the next turn runs: its time
    // lies within that turn, 2 ms short of its end, so that a GUI replay
    // plays it back (a tick of 1 ms later) before the turn runs, as it came.
    return WithinNextTurn(m_clock.GetGameTime(), 2.0) * 0.001;
}

double AGameModeBase::GetPlaybackTime() const {
    // The time of the input the logic would take now: a recorded input is
    // played back only once the turns have caught up with it. A paused clock
    // never reaches the next input: it is due at once.
    const double limit = m_clock.GetGameTimeLimit();
    double time = m_clock.GetGameTime();
    if (m_clock.GetSpeed() <= 0.0 && limit >= 0.0)
        time = std::max(time, limit);
    // The margin is smaller than that of GetInputTime on purpose of order: in a 100 ms turn 7 this
    // can reach 799.75, beyond an input stamped 798 and played a tick later at 799.
    return WithinNextTurn(time, 0.25) * 0.001;
}

void AGameModeBase::Frame(bool due) {
    m_statistics.Mark(S::Misc);
    EGL::IEngineLogic& engine = *m_engine;
    if (due)
        RunTurn(engine.GetTurn());
    // A due turn normally skips drawing, so several turns can catch up without a frame between
    // them. With a fixed step each turn is drawn too. The turn is read again here, after RunTurn.
    if (!due || m_clock.GetFixedUpdateStep() > 0.0)
        DrawFrame(engine.GetTurn());
    if (m_screenshotMode != 0) {
        // A negative mode is cleared before the shot, so it yields one picture; mode 1 shoots only
        // on passes that ran a turn.
        if (m_screenshotMode < 0) {
            m_screenshotMode = 0;
            TakeScreenshot();
        } else if (m_screenshotMode >= 2 || due) {
            TakeScreenshot();
        }
    }
    m_statistics.Mark(S::Misc);
    m_statistics.ClosePass();
}

void AGameModeBase::RunTurn(int32_t turn) {
    // Ten turns make a second: turn 754 gives 75 seconds and the text "Game turn 754 (1:15)",
    // which is attached to error reports.
    const int32_t seconds = turn / 10;
    char info[64];
    std::snprintf(info, sizeof info, "Game turn %i (%i:%02i)", turn, seconds / 60, seconds % 60);
    QN::SetErrorAdditionalInfo(info);
    QN::SetFloatingPointMode();

    // A checksum is taken on every tenth turn, but not while a replay plays back.
    if (turn % 10 == 0 && !(m_services.replays && m_services.replays->IsPlayingBack())) {
        uint32_t checksum = 0;
        m_logic->GetSyncChecksum(&checksum);
        if (m_replayHandler) {
            // Recorded by the replay handler; the checksum calculator skips our own.
            m_checkSums.IncrementSkipCount();
            m_replayHandler->PostEvent(EGL::CEventValueInt(EventIdCheckSum, static_cast<int>(checksum)));
        }
    }
    // Recorded before Tick, so the digest describes the state this turn starts from.
    m_stateDigests.Record(turn, *m_logic);
    if (m_services.replays)
        m_services.replays->BeginTurn();
    m_statistics.Mark(S::Misc);

    m_logic->Tick();
    m_statistics.Mark(S::Logic);
    m_clock.IncrementTurnsSinceFrame();
    m_statistics.IncrementTurns();
}

void AGameModeBase::DrawFrame(int32_t turn) {
    const float gameTime = static_cast<float>(m_clock.GetGameTime() * 0.001);
    const float realTime = static_cast<float>(m_clock.GetRealTime() * 0.001);
    CGameModeServices& s = m_services;
    // Screenshots need a drawn picture, so any screenshot mode forces rendering even when frames
    // are otherwise not shown.
    const bool seen = s.framesSeen || m_screenshotMode != 0;

    if (m_callbacks)
        m_callbacks->OnGameTime(GetPlaybackTime());
    m_statistics.Mark(S::Misc);
    // The turn is passed as seconds of logic time: turn 25 becomes 2.5.
    if (s.cutscenes)
        s.cutscenes->Update(gameTime, static_cast<float>(turn * 0.1));
    m_statistics.Mark(S::Misc);
    if (s.camera)
        s.camera->Update(turn, gameTime, realTime);
    m_statistics.Mark(S::Misc);
    if (s.display) {
        s.display->SetFramesSeen(seen);
        s.display->Update(turn, gameTime, realTime);
    }
    m_statistics.Mark(S::Display);
    if (m_showGui && s.gameGui)
        s.gameGui->Update(realTime);
    m_statistics.Mark(S::Gui);
    UpdateSound(realTime);
    m_statistics.Mark(S::Sound);
    if (!seen) {
        // The GUI's widgets still run their updates; nothing is drawn.
        if (m_showGui && s.camera && s.guiEngine)
            s.guiEngine->Update(realTime);
        m_statistics.Mark(S::Gui);
        m_statistics.IncrementFrames();
        m_clock.ResetTurnsSinceFrame();
        return;
    }
    if (s.display)
        s.display->Render();
    m_statistics.Mark(S::Display, S::DisplayRender);
    // Drawn between Render and Present, so the GUI lies over the scene within the same presented
    // frame.
    DrawOverlay(realTime);
    m_statistics.Mark(S::Gui, S::GuiRender);
    if (s.display)
        s.display->Present();
    m_statistics.Mark(S::Display, S::DisplayPresent);
    m_statistics.IncrementFrames();
    m_clock.ResetTurnsSinceFrame();
}

// Runs after the display's update in DrawFrame, so the listener is taken from this frame's view.
void AGameModeBase::UpdateSound(float realTime) {
    CGameModeServices& s = m_services;
    if (!s.sound)
        return;
    // A running cutscene places the listener itself.
    if (s.display && !(s.cutscenes && s.cutscenes->IsRunning())) {
        float position[3], first[3], second[3];
        s.display->GetListener(position, first, second);
        s.sound->SetListener(position, second, first);
    }
    s.sound->Update(realTime);
}

void AGameModeBase::DrawOverlay(float realTime) {
    CGameModeServices& s = m_services;
    // Leaves before EndUpdate when BeginUpdate fails; past this test every path reaches EndUpdate,
    // and new code must keep that pairing.
    if (!(m_showGui || m_showDebugStatistics) || !s.camera || !s.camera->BeginUpdate())
        return;
    if (m_showGui)
        DrawGui(realTime);
    if (m_showDebugStatistics && s.developmentMachine && s.guiEngine)
        DrawDebugStatistics();
    s.camera->EndUpdate();
}

void AGameModeBase::DrawGui(float realTime) {
    CGameModeServices& s = m_services;
    if (s.guiEngine)
        s.guiEngine->Update(realTime);
    // A hidden GUI has still had its update above, so its widgets keep running; with m_showGui
    // off, that update is skipped as well.
    if (m_hideGui)
        return;
    if (s.guiEngine)
        s.guiEngine->Render();
    if (s.gameGui)
        s.gameGui->Render(realTime);
}

// The GUI draws text only within one of its frames.
void AGameModeBase::DrawDebugStatistics() {
    CGameModeServices& s = m_services;
    EGUIX::CRenderer* renderer = EGUIX::GetRenderer();
    // EndFrame is called only if this call opened the frame. The caller has already checked
    // guiEngine.
    const bool inFrame = renderer && renderer->BeginFrame();
    s.guiEngine->DrawText(12, 66, m_statistics.GetText());
    s.guiEngine->DrawText(12, 86, m_logicStatistics);
    s.guiEngine->DrawText(12, 106, s.display ? s.display->GetDebugLine() : "");
    int32_t count = 0, threshold = 0;
    if (s.scripts && m_scriptState)
        s.scripts->GetGCCounts(m_scriptState, count, threshold);
    char line[96];
    std::snprintf(line, sizeof line, "Local GC count: %d, local GC treshold: %d", count, threshold);
    s.guiEngine->DrawText(12, 126, line);
    if (inFrame)
        renderer->EndFrame();
}

void AGameModeBase::TakeScreenshot() {
    const std::string& folder = m_services.screenshotFolder;
    if (!folder.empty() && !QN::DirectoryExists(folder.c_str()))
        QN::CreateDirectory(folder.c_str());
    char name[32];
    // Number 7 gives "K3V00007.bmp", and with folder "Shots" the path "Shots\K3V00007.bmp".
    std::snprintf(name, sizeof name, "K3V%05i.bmp", m_screenshotNumber);
    // Without a folder the file goes to the current folder, never to the root.
    const std::string path = folder.empty() ? std::string(name) : folder + "\\" + name;
    if (m_services.camera)
        m_services.camera->WriteScreenshot(path.c_str());
    // Goes up whether or not a file was written. It starts at 0 in each mode object, so the next
    // game uses the same names again.
    ++m_screenshotNumber;
}

}  // namespace Framework
