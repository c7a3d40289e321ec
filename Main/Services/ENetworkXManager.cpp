/*
 * Forwards the game mode's network calls to the ENetworkX manager that exists at that moment and
 * keeps no pointer to it between calls. The only state held here is the traffic baseline:
 * SetGameStarted stores the byte totals and the time, and LogTraffic reads the totals again and
 * logs the differences. LogTraffic therefore has to run while the manager still exists.
 */
#include "Main/Services/ENetworkXManager.h"

#include "Main/Replay/ReplayEvents.h"
#include "core/Log.h"
#include "core/PlatformUtils.h"
#include "net/NetworkContext.h"
#include "net/PellixHandler.h"

namespace Framework {

using ENetworkX::GetNetworkManager;

namespace {

// The network library's totals of this machine; false without the library.
bool ReadTraffic(int64_t& sent, int64_t& received) {
    ENetworkX::CNetworkManager* manager = GetNetworkManager();
    // The cast gives null for a handler of another kind, which then counts as having no
    // statistics.
    const auto* handler = manager ? dynamic_cast<const ENetworkX::Pellix::CPellixHandler*>(&manager->GetHandler())
                                  : nullptr;
    PellixStatistics totals;
    if (!handler || !handler->GetConnectionStatistics(handler->GetLocalAddress(), totals))
        return false;
    // Written only after success, so a failed read leaves the caller's values as they were.
    sent = totals.bytesSent;
    received = totals.bytesReceived;
    return true;
}

}  // namespace

void CENetworkXManager::SetSinks(QN::IPostEvent* timeManager, QN::IPostEvent* engineLogic) {
    if (ENetworkX::CNetworkManager* manager = GetNetworkManager())
        manager->SetSinks(timeManager, engineLogic);
}

void CENetworkXManager::SetGameStarted() {
    if (ENetworkX::CNetworkManager* manager = GetNetworkManager())
        manager->SetGameStarted();
    // A failed read leaves counting off, and LogTraffic then stays silent. The totals serve as a
    // baseline: 1000 bytes sent at the start and 5000 at the end are logged as 4000.
    m_counting = ReadTraffic(m_startSent, m_startReceived);
    m_startTime = QN::GetTimeSeconds();
}

void CENetworkXManager::LogTraffic() {
    int64_t sent = 0, received = 0;
    if (!m_counting || !ReadTraffic(sent, received))
        return;
    // Cleared before the check below, so one started game is logged at most once, even if its
    // totals are rejected.
    m_counting = false;
    // A reconnect started the library again: its totals no longer span the game.
    if (sent < m_startSent || received < m_startReceived)
        return;
    QN::Log("Network traffic of the game: %lld bytes sent, %lld bytes received in %.1f seconds.\n",
            static_cast<long long>(sent - m_startSent), static_cast<long long>(received - m_startReceived),
            QN::GetTimeSeconds() - m_startTime);
}

bool CENetworkXManager::IsClosed() const {
    const ENetworkX::CNetworkManager* manager = GetNetworkManager();
    return !manager || manager->IsClosed();
}

void CENetworkXManager::QueueCommandEvent(const QN::CEvent& event) {
    if (ENetworkX::CNetworkManager* manager = GetNetworkManager())
        manager->QueueCommandEvent(event);
}

void CENetworkXManager::SendEventToAll(const QN::CEvent& event) {
    if (ENetworkX::CNetworkManager* manager = GetNetworkManager())
        manager->SendEventToAll(event);
}

void CENetworkXManager::Update() {
    if (ENetworkX::CNetworkManager* manager = GetNetworkManager())
        manager->Update();
}

bool CENetworkXManager::CanRunNextGameTick() {
    const ENetworkX::CNetworkManager* manager = GetNetworkManager();
    // Without a manager no tick may run, which fits IsClosed answering true in that case.
    return manager && manager->CanRunNextGameTick();
}

void CENetworkXManager::OnGameTick(int32_t tick) {
    if (ENetworkX::CNetworkManager* manager = GetNetworkManager())
        manager->OnGameTick(tick);
}

std::unique_ptr<QN::CEvent> CENetworkXManager::MakeStartRecord() {
    ENetworkX::CNetworkManager* manager = GetNetworkManager();
    if (!manager)
        return nullptr;
    auto record = std::make_unique<ENetworkX::CEventGameInformation>(manager->GetGameInformation());
    // Assigns only the base part of the record: the id becomes the replay's start id and the other
    // two values 0, while the game information copied above stays.
    static_cast<ENetworkX::CEventBase&>(*record) = ENetworkX::CEventBase(ECore::StartRecordId, 0, 0);
    return record;
}

}  // namespace Framework
