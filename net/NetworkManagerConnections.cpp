// The host's watch over its connections: who the library relays, and who is
// dropped for not joining in time or for what it keeps sending.
#include "net/NetworkManager.h"

#include "core/Log.h"

namespace ENetworkX {

bool CNetworkManager::IsSessionPlayer(uint32_t address) const {
    if (InGame()) {
        const int32_t slot = m_gameInformation.GetPlayerIDOfNetworkAddress(address);
        return slot >= 1 && slot <= 8;
    }
    return m_handler->GetUserGUID(address).IsValid();
}

void CNetworkManager::WatchConnections() {
    const double now = m_environment.GetClock();
    for (int32_t index = 0; index < m_handler->GetNumberOfUsers(); ++index) {
        const uint32_t address = m_handler->GetUserAddressByIndex(index);
        if (address == 0 || address == NetworkAddress::Host)
            continue;
        const double arrival = m_arrivals.emplace(address, now).first->second;
        if (now - arrival > ConnectionSeconds && !IsSessionPlayer(address))
            DropConnection(address, InGame() ? "it holds no player slot" : "it did not join the session in time");
    }
    SyncRelayed();
}

void CNetworkManager::AfterMessage(uint32_t sender) {
    if (!IsHost() || sender == NetworkAddress::Host)
        return;
    if (m_faults.GetFaults(sender) >= MaxRefusedMessages)
        DropConnection(sender, "it keeps sending what its state does not allow");
    // A message may have made its sender a player (its user information) or taken a slot.
    SyncRelayed();
}

void CNetworkManager::SyncRelayed() {
    std::set<uint32_t> players;
    for (int32_t index = 0; index < m_handler->GetNumberOfUsers(); ++index) {
        const uint32_t address = m_handler->GetUserAddressByIndex(index);
        if (address != 0 && address != NetworkAddress::Host && !m_dropped.count(address) && IsSessionPlayer(address))
            players.insert(address);
    }
    for (uint32_t address : players)
        if (!m_relayed.count(address))
            m_handler->SetRelayed(address, true);
    for (uint32_t address : m_relayed)
        if (!players.count(address))
            m_handler->SetRelayed(address, false);
    m_relayed = std::move(players);
}

void CNetworkManager::DropConnection(uint32_t address, const char* why) {
    if (!m_dropped.insert(address).second)
        return;
    QN::Log("Connection 0x%08X (%s) dropped: %s.\n", address, GetUserName(address).c_str(), why);
    DisconnectUser(address, why);
    SyncRelayed();
}

// The relay follows at the next sync: a user who left the game may still be connected.
void CNetworkManager::ForgetConnection(uint32_t address) {
    m_arrivals.erase(address);
    m_dropped.erase(address);
    m_faults.Forget(address);
}

void CNetworkManager::ForgetConnections() {
    m_arrivals.clear();
    m_relayed.clear();
    m_dropped.clear();
}

}  // namespace ENetworkX
