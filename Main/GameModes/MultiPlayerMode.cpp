#include "Main/GameModes/MultiPlayerMode.h"

#include "Main/GameModes/GameModeEvents.h"
#include "Main/Services/NetworkManager.h"
#include "Main/Services/NetworkService.h"
#include "core/PlatformUtils.h"

namespace Framework {

namespace {

// The player numbers of a multiplayer game.
constexpr int32_t FirstPlayer = 1;
constexpr int32_t LastPlayer = 8;

}  // namespace

void CMultiPlayerMode::CNetworkEvent::PostEvent(const QN::CEvent& event) {
    INetworkManager* manager = m_network ? m_network->GetNetworkManager() : nullptr;
    const uint32_t id = event.GetEventType();
    if (id == EventIdGameSpeed || id == EventIdEscape) {
        if (manager)
            manager->SendEventToAll(event);
        return;
    }
    // Commands given while the game is paused are dropped, not delayed.
    if (m_clock && m_clock->GetSpeed() == 0.0)
        return;
    if (manager)
        manager->QueueCommandEvent(event);
}

CMultiPlayerMode::CMultiPlayerMode(IGameCallBacks* callbacks, const CGameModeServices& services,
                                   GGL::GameLogicFactory logicFactory, SecondsSource clockSource)
    : AGameModeBase(callbacks, services, logicFactory, clockSource) {
    m_commandSink.Init(&m_clock, m_services.network);
}

CMultiPlayerMode::~CMultiPlayerMode() {
    // The manager must not deliver into a clock that is gone.
    if (INetworkManager* manager = m_started ? GetNetworkManager() : nullptr)
        manager->SetSinks(nullptr, nullptr);
    EndGame();
}

INetworkManager* CMultiPlayerMode::GetNetworkManager() const {
    return m_services.network ? m_services.network->GetNetworkManager() : nullptr;
}

bool CMultiPlayerMode::Start(const CGameStartRecord& record) {
    const GK3VTools::CMapData map = record.options ? record.options->startMap : GK3VTools::CMapData();
    if (!StartMap(record, map))
        return false;
    if (INetworkManager* manager = GetNetworkManager()) {
        // Its replay plays back with the session it was played in.
        const std::unique_ptr<QN::CEvent> start = manager->MakeStartRecord();
        if (start && m_services.replays && m_callbacks)
            m_services.replays->RecordStart(*start);
        manager->SetSinks(&m_clock, &m_engine->GetEventSink());
        manager->SetGameStarted();
    }
    m_started = true;
    StartScripts(true);
    CallScript("GameCallback_LocalSetDefaultValues");
    CallScript("GameCallback_UserSetDefaultValues");
    CallScript("GameCallback_OnGameStart");
    m_engine->SetValidPlayerRange(FirstPlayer, LastPlayer);
    // The map's files are read only while starting.
    m_packedMap.Unmount();
    return true;
}

void CMultiPlayerMode::Update() {
    if (!m_started)
        return;  // a failed start leaves the mode to be deleted
    if (m_services.network)
        m_services.network->UpdateOnlineManager();
    INetworkManager* manager = GetNetworkManager();
    bool allowed = false;
    if (manager && !manager->IsClosed()) {
        manager->Update();
        allowed = manager->CanRunNextGameTick();
    }
    // A turn that may not run holds the game time at its end; frames go on.
    const bool due = FrameCheck(allowed);
    if (due && manager) {
        QN::SetFloatingPointMode();
        manager->OnGameTick(m_engine->GetTurn() + 1);
    }
    Frame(due);
}

}  // namespace Framework
