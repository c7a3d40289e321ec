#include "Main/GameModes/SinglePlayerMode.h"

#include "Main/Framework/GameCallBacks.h"
#include "Main/GameModes/GameModeEvents.h"
#include "Main/Maps/MapList.h"
#include "core/Log.h"

#include <string>

namespace Framework {

void CSinglePlayerMode::CNetworkEvent::PostEvent(const QN::CEvent& event) {
    const uint32_t id = event.GetEventType();
    if (id == EventIdGameSpeed || id == EventIdEscape) {
        if (m_next)
            m_next->PostEvent(event);
        return;
    }
    // Commands given while the game is paused are dropped, not delayed.
    if (m_clock && m_clock->GetSpeed() == 0.0)
        return;
    m_queue.Append(event);
}

void CSinglePlayerMode::CNetworkEvent::DeliverQueued() {
    if (m_next)
        m_queue.Deliver(*m_next);
}

CSinglePlayerMode::CSinglePlayerMode(IGameCallBacks* callbacks, const CGameModeServices& services,
                                     GGL::GameLogicFactory logicFactory, SecondsSource clockSource)
    : AGameModeBase(callbacks, services, logicFactory, clockSource) {
    m_commandSink.Init(&m_clock, &m_clock);
}

CSinglePlayerMode::~CSinglePlayerMode() {
    EndGame();
}

bool CSinglePlayerMode::Start(const CGameStartRecord& record) {
    const GK3VTools::CMapData map = record.options ? record.options->startMap : GK3VTools::CMapData();
    if (m_services.guiEngine && !m_services.guiEngine->LoadProject("Data\\Menu\\Projects\\Ingame.xml"))
        return false;
    CreateScriptState();
    if (!PrepareMap(record, map))
        return false;

    RunScript("Data\\Script\\XGlobalScript.lua");
    RunScript("Data\\Script\\XLocalScript.lua");
    CallScript("GameCallback_LocalScriptLoadedFirstTime");

    if (!CreateGameLogic())
        return false;
    RegisterFolderVariables();
    RegisterMapFolder(map.mapName, record.mapFolder);

    const std::string mapPath =
        m_packedMap.IsMounted() ? GK3VTools::CPackedMapMount::MapPath : record.mapFolder + "\\" + map.mapName;
    if (m_services.display)
        m_services.display->Reset();
    if (!m_engine->LoadMap(mapPath.c_str()))
        return false;
    if (m_services.cutscenes)
        m_services.cutscenes->LoadCutscenes(mapPath.c_str());

    ConnectGame(map);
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

bool CSinglePlayerMode::PrepareMap(const CGameStartRecord& record, const GK3VTools::CMapData& map) {
    if (!record.mapLists)
        return true;
    const GK3VTools::CMapEntry* entry = record.mapLists->FindEntry(map);
    if (!entry) {
        QN::Log("Map \"%s\" is not in the map lists.\n", map.mapName.c_str());
        return false;
    }
    if (!map.guid.empty() && map.guid != entry->info.guid) {
        QN::Log("Map \"%s\" is not the map of GUID \"%s\".\n", map.mapName.c_str(), map.guid.c_str());
        return false;
    }
    return !entry->packed || m_packedMap.Mount(entry->archivePath);
}

bool CSinglePlayerMode::Load(const CGameStartRecord&) {
    QN::Log("Saved games are not there yet.\n");
    return false;
}

void CSinglePlayerMode::Update() {
    if (!m_started)
        return;  // a failed start leaves the mode to be deleted
    const bool due = FrameCheck(true);
    if (due)
        m_commandSink.DeliverQueued();
    Frame(due);
}

}  // namespace Framework
