// The network manager's part in replacing a lost host: running the held net
// ticks, restarting the library in the new role, the rejoin of the others
// and the restart of the exchange at the current net tick.
#include "net/NetworkManager.h"

#include "core/Event.h"
#include "core/Log.h"
#include "net/NetworkEvents.h"
#include "net/OnlineSessionAccess.h"
#include "net/SessionLobby.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace ENetworkX {

namespace {

constexpr int32_t SlotCount = 9;
constexpr int32_t MinGameTicksPerNetTick = 1;
constexpr int32_t MaxGameTicksPerNetTick = 10;

}  // namespace

void INetworkSessionEnvironment::WaitSeconds(double seconds) {
    const double end = GetClock() + seconds;
    while (GetClock() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Four zeros stand for "no new host": AdvanceReconnect reads the first part and takes the host's
// role when it is 0.
bool CNetworkManager::BeginReconnectAsHost() {
    return BeginReconnectAsClient(0, 0, 0, 0);
}

// Only notes the start of a reconnect; the work is done step by step in AdvanceReconnect. Outside
// a starting or started game it changes nothing and answers false, which CPellixHandler::Update
// passes on.
bool CNetworkManager::BeginReconnectAsClient(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    if (m_state != StateGameStarting && m_state != StateGameStarted)
        return false;
    m_reconnectState = ReconnectExecuteOldPackages;
    m_reconnectTime = m_environment.GetClock();
    m_newHostAddress[0] = a;
    m_newHostAddress[1] = b;
    m_newHostAddress[2] = c;
    m_newHostAddress[3] = d;
    QN::Log("Reconnect: the host is lost; %s.\n", a ? "this machine connects to the new host" : "this machine becomes the host");
    return true;
}

void CNetworkManager::EndReconnect() {
    m_reconnectState = ReconnectNone;
    m_reconnectTime = 0.0;
    std::fill(std::begin(m_newHostAddress), std::end(m_newHostAddress), 0u);
}

// Does one step of the reconnect per call. True means there is nothing to stop for; false means
// the caller is to stop with the value in answer, which is written on those paths only.
bool CNetworkManager::AdvanceReconnect(bool& answer) {
    switch (m_reconnectState) {
    case ReconnectExecuteOldPackages:
        // The game runs the net ticks it holds; the restart waits until none is left.
        if (CanRunNextGameTick())
            return true;
        if (m_newHostAddress[0] != 0) {
            const uint32_t* ip = m_newHostAddress;
            if (!ReconnectToNewHost(ip[0], ip[1], ip[2], ip[3])) {
                // Logged before the restart, because ip points into m_newHostAddress and
                // BeginReconnectAsHost, called from RestartAsServerSinglePlayer, sets it to zeros.
                QN::Log("Reconnect: the new host %u.%u.%u.%u could not be reached; going on alone.\n", ip[0], ip[1],
                        ip[2], ip[3]);
                answer = RestartAsServerSinglePlayer();
                return false;
            }
            return true;
        }
        break;
    case ReconnectWaitingOnClients: {
        bool missing = false;
        for (int32_t slot = 1; slot < SlotCount; ++slot)
            missing = missing || IsSlotMissing(slot);
        // Waiting ends early once no slot is missing, else at the time limit. With a start at
        // 100.0 and a limit of 30 s, a missing player is still awaited at 130.0 and given up after
        // it.
        if (missing && m_environment.GetClock() <= m_reconnectTime + m_configuration.reconnectorTimeHostWaitsForClients)
            return true;
        FinishWaitingOnClients();
        return true;
    }
    case ReconnectWaitOnRestart:
        return true;
    // Set by RestartAsServerSinglePlayer after a failed rejoin: the next call comes straight here
    // and restarts as host without looking at held ticks again.
    case ReconnectRestartAsLocalServer:
        break;
    default:
        return true;
    }
    if (!RestartAsHost()) {
        QN::Log("Reconnect: the network library did not start again as host.\n");
        Stop(true);
        answer = false;
        return false;
    }
    return true;
}

// A human whose machine may still come back: its GUID stands in the slot
// without an address, it was not the lost host, and the game script has not
// handled its leaving.
bool CNetworkManager::IsSlotMissing(int32_t slot) const {
    const CPlayerEntry* entry = m_gameInformation.GetPlayerEntry(slot);
    return entry && entry->userGuid.IsValid() && entry->networkAddress == 0 && !entry->playerWillNotReconnect &&
           !m_environment.GetPlayerLeftLogicFlag(slot);
}

void CNetworkManager::FinishWaitingOnClients() {
    for (int32_t slot = 0; slot < SlotCount; ++slot) {
        const CPlayerEntry* entry = m_gameInformation.GetEntry(slot);
        if (entry->userGuid.IsValid() && entry->networkAddress == 0)
            m_gameInformation.ClearEntryUserLeft(slot, true);
    }
    QN::Log("Reconnect: the game restarts at net tick %d with %d machines after %.1f s of waiting.\n",
            m_exchange.GetNetTick(), m_gameInformation.GetMachinesInGame(), m_environment.GetClock() - m_reconnectTime);
    // Handled here at once: the reconnect ends.
    if (!SendGameInformation(true))
        EndReconnect();
}

// Turns this machine into the host: the library starts anew, the playable slots lose their old
// addresses, and only the local player gets one back. The others that may return keep their GUIDs,
// by which RejoinRefusal finds their slots.
bool CNetworkManager::RestartAsHost() {
    if (m_state != StateGameStarted)
        return false;
    m_handler->Shutdown();
    ForgetConnections();  // a new library counts its addresses anew
    if (!m_handler->Init(true))
        return false;
    m_mode = ModeServer;
    int32_t machines = 0;
    const int32_t playable = CSessionLobby(m_gameInformation).GetPlayableSlots();
    for (int32_t slot = 0; slot < SlotCount; ++slot) {
        if (slot == 0 || slot > playable) {
            m_gameInformation.ClearEntryUserLeft(slot, true);
            continue;
        }
        CPlayerEntry& entry = *m_gameInformation.GetEntry(slot);
        // Nobody waits for the lost host.
        if (entry.networkAddress == NetworkAddress::Host) {
            m_gameInformation.ClearEntryUserLeft(slot, true);
            // IsSlotMissing and RejoinRefusal both look at this flag: the slot is neither waited
            // for nor given back.
            entry.playerWillNotReconnect = true;
        }
        // Addresses of the old library mean nothing in the new one. This must follow the test for
        // the lost host above, which still needs the old address.
        entry.networkAddress = 0;
        // The own slot can be told only by its GUID now. machines ends at 1 when it is found, and
        // HandleReJoin adds one for each machine that returns.
        if (entry.userGuid.IsValid() && entry.userGuid.Equals(m_localUserGuid)) {
            entry.networkAddress = NetworkAddress::Host;
            ++machines;
        }
    }
    m_gameInformation.SetMachinesInGame(machines);
    RestartExchange();
    m_reconnectState = ReconnectWaitingOnClients;
    m_reconnectTime = m_environment.GetClock();
    m_rejoinedSlots = 0;
    QN::Log("Reconnect: this machine is the host now and waits for the others at net tick %d.\n",
            m_exchange.GetNetTick());
    return true;
}

// Restarts the library as client and tries the new host, blocking the thread meanwhile. With a
// first wait of 5 s, 3 tries and 2 s after a failure, giving up takes at least 5 + 3 * 2 = 11 s,
// since the last failed try is followed by a wait too.
bool CNetworkManager::ReconnectToNewHost(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    if (m_state != StateGameStarted)
        return false;
    const double started = m_environment.GetClock();
    m_handler->Shutdown();
    // The new host has to run its held net ticks and restart its own library before it can take
    // connections.
    m_environment.WaitSeconds(m_configuration.reconnectorTimeClientWaitsDefault);
    if (!m_handler->Init(false))
        return false;
    bool connected = false;
    for (int32_t attempt = 0; attempt < m_configuration.reconnectorTimesClientTriesToReconnect && !connected; ++attempt) {
        connected = m_handler->Connect(a, b, c, d);
        if (!connected)
            m_environment.WaitSeconds(m_configuration.reconnectorTimeClientWaitsReconnectFailed);
    }
    // Nothing in the slots has changed up to here. RestartAsServerSinglePlayer relies on that: it
    // finds the players to drop by their old addresses.
    if (!connected)
        return false;
    CEventUserReJoinGame rejoin(EventId::ReJoin, GetLocalNetworkAddress(), 0);
    rejoin.SetUserGUID(m_localUserGuid);
    // RejoinRefusal compares it with the host's own net tick, and a difference of one is enough to
    // be refused.
    rejoin.SetCurrentNetTick(m_exchange.GetNetTick());
    SendEventTo(rejoin, NetworkAddress::Host);
    m_mode = ModeClient;
    int32_t machines = 0;
    const int32_t playable = CSessionLobby(m_gameInformation).GetPlayableSlots();
    for (int32_t slot = 0; slot < SlotCount; ++slot) {
        if (slot == 0 || slot > playable) {
            m_gameInformation.ClearEntryUserLeft(slot, true);
            continue;
        }
        CPlayerEntry& entry = *m_gameInformation.GetEntry(slot);
        // This client does not know the others' new addresses; HandleRestart later replaces the
        // whole table with the new host's.
        entry.networkAddress = 0;
        if (entry.userGuid.IsValid() && entry.userGuid.Equals(m_localUserGuid)) {
            entry.networkAddress = GetLocalNetworkAddress();
            ++machines;
        }
    }
    m_gameInformation.SetMachinesInGame(machines);
    RestartExchange();
    m_reconnectState = ReconnectWaitOnRestart;
    m_reconnectTime = m_environment.GetClock();
    QN::Log("Reconnect: rejoined the new host %u.%u.%u.%u as 0x%08X at net tick %d after %.1f s.\n", a, b, c, d,
            GetLocalNetworkAddress(), m_exchange.GetNetTick(), m_reconnectTime - started);
    return true;
}

// Prepares going on alone: the other connected players leave the table and the game is told of
// each. The library itself restarts in the next AdvanceReconnect.
bool CNetworkManager::RestartAsServerSinglePlayer() {
    if (!BeginReconnectAsHost())
        return false;
    m_reconnectState = ReconnectRestartAsLocalServer;
    for (int32_t slot = 0; slot < SlotCount; ++slot) {
        const CPlayerEntry& entry = *m_gameInformation.GetEntry(slot);
        if (entry.networkAddress == 0 || (entry.userGuid.IsValid() && entry.userGuid.Equals(m_localUserGuid)))
            continue;
        m_gameInformation.ClearEntryUserLeft(slot, InGame());
        m_gameInformation.SetMachinesInGame(m_gameInformation.GetMachinesInGame() - 1);
        ReportPlayerLeftGame(slot);
    }
    if (IOnlineSessionAccess& online = GetOnlineSessionAccess(); online.Exists())
        online.OnConnectionLost();
    return true;
}

void CNetworkManager::RestartExchange() {
    // The configured value is held to 1 to 10: 0 becomes 1 and 25 becomes 10.
    m_exchange.Restart(
        std::clamp(m_configuration.defaultGameTicksPerNetTick, MinGameTicksPerNetTick, MaxGameTicksPerNetTick));
    m_lastPingTime = m_environment.GetClock();
    m_handler->ResetPings();
    // LeaveUser returns early for a GUID remembered as left, so a remembered one would hide a
    // later departure of the same user.
    m_sync.ClearLeftUsers();
    m_expectedUsers = 0;
    m_sync.OnGameStarted();
    m_sync.GetStore().Clear();
    m_handler->ClearTraffic();
}

// A rejoin is authorised by a GUID every machine has seen: it takes only a
// slot that waits for it, once, while the new host waits for clients.
const char* CNetworkManager::RejoinRefusal(const CEventUserReJoinGame& rejoin, uint32_t address, int32_t& slot) const {
    slot = 0;
    if (m_reconnectState != ReconnectWaitingOnClients)
        return "this machine does not wait for clients";
    if (rejoin.GetCurrentNetTick() != m_exchange.GetNetTick())
        return "another net tick";
    // Keeps the search within the table: a maximum of 12 becomes 8, and a negative one becomes 0
    // and finds nothing.
    const int32_t playable = std::clamp(m_gameInformation.GetMaximumNumberOfHumanPlayers(), 0, SlotCount - 1);
    for (int32_t s = 1; s <= playable && slot == 0; ++s) {
        const CPlayerEntry& entry = *m_gameInformation.GetPlayerEntry(s);
        if (entry.userGuid.IsValid() && entry.userGuid.Equals(rejoin.GetUserGUID()))
            slot = s;
    }
    if (slot == 0)
        return "no slot holds its GUID";
    const CPlayerEntry& entry = *m_gameInformation.GetPlayerEntry(slot);
    if (entry.networkAddress != 0)
        return "its slot is connected";
    if (entry.playerWillNotReconnect)
        return "its slot does not come back";
    // For slot 3 the bit is 8. It stays set when the player leaves again, so a slot is taken back
    // once per reconnect.
    if (m_rejoinedSlots & (1u << slot))
        return "its slot was taken back already";
    // One connection cannot take a second slot with another player's GUID.
    if (m_gameInformation.GetPlayerIDOfNetworkAddress(address) != 0)
        return "its connection holds a slot";
    return nullptr;
}

// A machine back after a lost host takes its slot again; anything else is kicked.
void CNetworkManager::HandleReJoin(const QN::CEvent& event, uint32_t connection) {
    if (event.GetClassIdentifier() != CEventUserReJoinGame::ClassId)
        return;
    const auto& rejoin = static_cast<const CEventUserReJoinGame&>(event);
    const uint32_t address = rejoin.GetSenderNetworkAddress();
    // The address the event names must be the connection it came over, so that a client can rejoin
    // only for itself. Address 0 marks a free slot, and the host does not rejoin itself.
    if (!IsHost() || connection != address || address == 0 || address == NetworkAddress::Host) {
        QN::Log("Session event 0x%X from 0x%08X dropped: a rejoin for another address or at no host.\n",
                event.GetEventType(), connection);
        return;
    }
    int32_t slot = 0;
    if (const char* refusal = RejoinRefusal(rejoin, address, slot)) {
        QN::Log("Rejoin of 0x%08X at net tick %d refused: %s.\n", address, rejoin.GetCurrentNetTick(), refusal);
        // With true, KickUser sends the kick event and returns; it does not cut the connection
        // itself.
        KickUser(address, Text("NetworkBasics/MessageKickPlayerCouldNotReconnect"), true);
        return;
    }
    CPlayerEntry& entry = *m_gameInformation.GetEntry(slot);
    entry.networkAddress = address;
    m_gameInformation.SetMachinesInGame(m_gameInformation.GetMachinesInGame() + 1);
    m_rejoinedSlots |= 1u << slot;
    // The rejoin comes before the user's information: the slot's names and GUID are the user's meanwhile.
    if (!m_handler->GetUserGUID(address).IsValid())
        m_handler->SetUserInformation(address, entry.userName, entry.vexlinkAccountName, entry.userGuid, 0);
    QN::Log("Rejoin of 0x%08X takes player %d again.\n", address, slot);
}

// The new host's game information after a reconnect; the reconnect ends.
void CNetworkManager::HandleRestart(const QN::CEvent& event) {
    if (event.GetClassIdentifier() != CEventGameInformation::ClassId)
        return;
    m_gameInformation = static_cast<const CEventGameInformation&>(event);
    // LeaveUser counts this down by one for each user that leaves during the game.
    m_expectedUsers = m_gameInformation.GetMachinesInGame();
    EndReconnect();
}

}  // namespace ENetworkX
