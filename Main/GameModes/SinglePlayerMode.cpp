/*
 * Runs a local game, started from a map or from a save. Commands enter through the command sink,
 * wait in its queue, and Update delivers them into the clock just before Frame runs a due turn.
 * Start and Load set m_started only when all their steps have succeeded, and until then Update
 * does nothing.
 */
#include "Main/GameModes/SinglePlayerMode.h"

#include "Main/Framework/GameCallBacks.h"
#include "Main/GameModes/GameModeEvents.h"
#include "Main/Maps/MapList.h"
#include "Main/SaveGames/SaveGameManager.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "core/PlatformUtils.h"

#include <string>

namespace Framework {

void CSinglePlayerMode::CNetworkEvent::PostEvent(const QN::CEvent& event) {
    const uint32_t id = event.GetEventType();
    // These events skip both the queue and the pause check. At speed 0 the check below would drop
    // a speed change, and the game could not be resumed by it.
    if (id == EventIdGameSpeed || id == EventIdEscape) {
        if (m_next)
            m_next->PostEvent(event);
        return;
    }
    // Commands given while the game is paused are dropped, not delayed.
    if (m_clock && m_clock->GetSpeed() == 0.0)
        return;
    // The GUI stamps a command with the player it commands that entity for;
    // the logic drops what the sender does not own. Unstamped: the local player.
    const int32_t sender = event.GetSender();
    // With local player 1, a command with sender 0 is queued for player 1, and one with sender 3
    // stays with player 3.
    m_queue.Append(event, sender != 0 ? sender : m_localPlayer);
}

void CSinglePlayerMode::CNetworkEvent::DeliverQueued() {
    if (m_next)
        m_queue.Deliver(*m_next);
}

CSinglePlayerMode::CSinglePlayerMode(IGameCallBacks* callbacks, const CGameModeServices& services,
                                     GGL::GameLogicFactory logicFactory, SecondsSource clockSource)
    : AGameModeBase(callbacks, services, logicFactory, clockSource) {
    // The clock has both parts: it receives the delivered commands, and its speed tells the sink
    // when the game is paused.
    m_commandSink.Init(&m_clock, &m_clock);
}

CSinglePlayerMode::~CSinglePlayerMode() {
    // Called here and not left to the base class, because the command sink is destroyed before the
    // base destructor runs.
    EndGame();
}

bool CSinglePlayerMode::Start(const CGameStartRecord& record) {
    const GK3VTools::CMapData map = record.options ? record.options->startMap : GK3VTools::CMapData();
    if (!StartMap(record, map))
        return false;
    // An empty replay name counts as none.
    if (m_callbacks && record.replayName && record.replayName[0])
        m_callbacks->StartReplay(map, record.replayName);

    StartScripts();
    CallScript("GameCallback_LocalSetDefaultValues");
    CallScript("GameCallback_UserSetDefaultValues");
    CallScript("GameCallback_OnGameStart");
    m_engine->ActivateUpdateOfExplorationForAllPlayers();
    // The map's files are read only while starting.
    m_packedMap.Unmount();
    m_started = true;
    return true;
}

bool CSinglePlayerMode::Load(const CGameStartRecord& record) {
    if (m_services.guiEngine && !m_services.guiEngine->LoadProject("Data\\Menu\\Projects\\Ingame.xml"))
        return false;
    CreateScriptState();
    if (!CreateGameLogic())
        return false;
    RegisterFolderVariables();

    const double start = QN::GetTimeSeconds();
    const GK3VTools::CSaveGameInfo* info = ReadSaveInfo(record.mapFolder);
    if (!info)
        return false;
    const GK3VTools::CMapData map = info->mapData;
    std::string mapFolder;
    // Without map lists the check is skipped and the folder stays empty.
    if (record.mapLists && !record.mapLists->GetMapFolder(map, mapFolder)) {
        QN::Log("The map \"%s\" of the saved game is not in the map lists.\n", map.mapName.c_str());
        return false;
    }
    if (!PrepareMap(record, map))
        return false;
    RegisterMapFolder(map.mapName, mapFolder);
    // The save is read in two steps: the logic parts go into the prepared map before ConnectGame,
    // the remaining parts after it.
    if (!info->LoadGameLogicParts(*m_logic))
        return false;
    const double loadSeconds = QN::GetTimeSeconds() - start;
    if (m_services.cutscenes)
        m_services.cutscenes->LoadCutscenes((mapFolder + "\\" + map.mapName).c_str());

    // The save's replay is read before the chain is built: the new recording
    // takes its history up to the saved turn.
    const std::string replay = record.replayName && record.replayName[0] ? record.replayName : info->GetReplayPath();
    if (m_callbacks)
        m_callbacks->StartReplay(map, replay.c_str());
    if (!ConnectGame(map))
        return false;
    std::string music;
    int32_t volume = 0;
    if (!info->LoadRemainingParts(music, volume))
        return false;
    if (m_services.sound)
        m_services.sound->RestoreMusic(music, volume);

    StartScripts();
    // A loaded game gets this one callback in place of the three that Start calls.
    CallScript("GameCallback_LocalRecreateGameLogic");
    m_packedMap.Unmount();
    m_started = true;
    QN::Log("The saved game \"%s\" goes on at turn %d (its parts read in %.0f ms).\n", record.mapFolder.c_str(),
            m_engine->GetTurn(), loadSeconds * 1000.0);
    return true;
}

const GK3VTools::CSaveGameInfo* CSinglePlayerMode::ReadSaveInfo(const std::string& name) {
    GK3VTools::CSaveGameManager& saves = GK3VTools::GetSaveGameManager();
    // A failed read can come back as false or as an exception; both give null, which makes Load
    // fail.
    try {
        if (saves.ReadSaveGameInfo(name))
            return saves.GetCurrentInfo();
    } catch (const QN::CException&) {
        QN::Log("The saved game \"%s\" cannot be opened.\n", name.c_str());
    }
    return nullptr;
}

void CSinglePlayerMode::Update() {
    if (!m_started)
        return;  // a failed start leaves the mode to be deleted
    // No session has to agree to a turn here, so it is always allowed.
    const bool due = FrameCheck(true);
    // When no turn is due, the commands stay queued for a later frame.
    if (due)
        m_commandSink.DeliverQueued();
    Frame(due);
}

}  // namespace Framework
