// The network manager's part in users joining, leaving and being kicked.
#include "net/NetworkManager.h"

#include "core/Event.h"
#include "core/Log.h"
#include "net/NetworkEvents.h"
#include "net/OnlineSessionAccess.h"
#include "net/SessionLobby.h"

namespace ENetworkX {

namespace {

constexpr int32_t SlotCount = 9;

}  // namespace

bool CNetworkManager::UserLeft(const CGUID& guid, uint32_t address, int32_t player, bool removeUser) {
    if (address != 0)
        ForgetConnection(address);
    // The handler reports the removal this departure asked for; a client's
    // handler may not know the user's GUID that would tell it apart.
    if (m_removingUser && *m_removingUser == address)
        return true;
    // A client's handler knows no GUIDs of the others: the slot of the address tells it.
    CGUID known = guid;
    if (!known.IsValid() && address != 0)
        if (const CGUID* slotGuid = m_gameInformation.GetGUIDOfNetworkAddress(address))
            known = *slotGuid;
    if (address != 0)
        TakeSlotOfDeparture(address, known, player);
    return LeaveUser(known, address, player, removeUser);
}

// A connection leaves the slot it holds, whatever GUID or player it names.
// One that holds none leaves no player, unless the GUID it names is of a slot
// already empty (a departure reported again, or during a reconnect): a
// stranger that told the host a GUID of its own or of a joined user leaves
// every place in the lobby, and every player's slot and checksum in a game, alone.
void CNetworkManager::TakeSlotOfDeparture(uint32_t address, CGUID& guid, int32_t& player) const {
    const int32_t slot = m_gameInformation.GetPlayerIDOfNetworkAddress(address);
    if (const CPlayerEntry* held = m_gameInformation.GetPlayerEntry(slot)) {
        guid = held->userGuid;
        player = slot;
        return;
    }
    const CPlayerEntry* named = m_gameInformation.GetPlayerEntry(m_gameInformation.GetPlayerIDOfGUID(guid, false));
    if (!named || named->networkAddress != 0) {
        guid = CGUID();
        player = 0;
    }
}

bool CNetworkManager::LeaveUser(const CGUID& guid, uint32_t address, int32_t player, bool removeUser) {
    if (player == 0)
        player = m_gameInformation.GetPlayerIDOfGUID(guid, false);
    if (player != 0)
        m_gameInformation.ClearEntryUserLeft(player, InGame());
    // The handler reports a departure a second time when the user is removed.
    if (InGame() && guid.IsValid()) {
        if (m_sync.HasUserLeft(guid))
            return true;
        m_sync.RememberLeftUser(player, guid);
        --m_expectedUsers;
    }
    if (m_environment.AskQuitGame(player, address) == 1)
        m_quitRequested = true;
    m_environment.OnClientLeftGame(address);
    if (IsHost()) {
        CEventUserLeave left(EventId::UserLeft, address, player);
        left.SetUserGUID(guid);
        SendEventToAll(left);
        RemovePlayersOfAddress(address);
    }
    if (removeUser) {
        m_removingUser = address;
        m_handler->RemoveUser(address);
        m_removingUser.reset();
    }
    return true;
}

bool CNetworkManager::KickUser(uint32_t address, const std::string& reason, bool sendKickEvent) {
    if (m_mode != ModeServer || (m_state != StateSessionStarted && m_state != StateGameStarted) ||
        address == GetLocalNetworkAddress())
        return false;
    QN::Log("Kicking user 0x%08X (%s): %s\n", address, m_handler->GetUserName(address).c_str(), reason.c_str());
    if (sendKickEvent) {
        CEventKickUser kick(EventId::Kick, GetLocalNetworkAddress(), 0);
        kick.SetKickReason(reason.c_str());
        SendEventTo(kick, address);
        return true;
    }
    DisconnectUser(address, reason);
    return true;
}

void CNetworkManager::DisconnectUser(uint32_t address, const std::string& reason) {
    IOnlineSessionAccess& online = GetOnlineSessionAccess();
    const std::string account = m_handler->GetUserAccountName(address);
    if (!account.empty() && online.Exists())
        online.KickPlayer(account, reason);
    m_handler->Disconnect(address);
}

bool CNetworkManager::ReportPlayerLeftGame(int32_t player) {
    if (player < 1 || player > 8)
        return false;
    if (!m_environment.GetPlayerLeftLogicFlag(player))
        m_environment.OnPlayerLeftGame(player);
    return true;
}

bool CNetworkManager::RemovePlayersOfAddress(uint32_t address) {
    // Free slots have address 0; they are no one's.
    if (address != 0)
        for (int32_t slot = 0; slot < SlotCount; ++slot)
            if (m_gameInformation.GetEntry(slot)->networkAddress == address)
                m_gameInformation.ClearEntryUserLeft(slot, InGame());
    SendGameInformation(false);
    return true;
}

void CNetworkManager::OnUserListChanged() {
    std::string text;
    for (int32_t index = 0; index < m_handler->GetNumberOfUsers(); ++index) {
        const uint32_t address = m_handler->GetUserAddressByIndex(index);
        if (address == 0)
            continue;
        if (address == NetworkAddress::Host)
            text += "* ";
        const std::string account = m_handler->GetUserAccountName(address);
        text += account.empty() ? m_handler->GetUserName(address) : account;
        text += '\n';
    }
    SendEventToAll(CEventSendMessage(EventId::UserList, GetLocalNetworkAddress(), GetLocalPlayerID(), text.c_str()));
}

void CNetworkManager::RefreshPlayerSlots() {
    if (!IsHostInLobbyOrGame())
        return;
    int32_t machines = 0;
    const int32_t playable = CSessionLobby(m_gameInformation).GetPlayableSlots();
    for (int32_t slot = 0; slot < SlotCount; ++slot) {
        CPlayerEntry& entry = *m_gameInformation.GetEntry(slot);
        if (slot == 0 || slot > playable) {
            m_gameInformation.ClearEntryUserLeft(slot, InGame());
            continue;
        }
        if (entry.networkAddress == 0)
            continue;
        entry.SetUserName(m_handler->GetUserName(entry.networkAddress).c_str());
        entry.userGuid = m_handler->GetUserGUID(entry.networkAddress);
        entry.SetVexlinkAccountName(m_handler->GetUserAccountName(entry.networkAddress).c_str());
        ++machines;
    }
    m_gameInformation.SetMachinesInGame(machines);
    CSessionLobby(m_gameInformation).MoveFreeSlotColors();
}

bool CNetworkManager::SendGameInformation(bool restart) {
    if (!IsHostInLobbyOrGame())
        return false;
    RefreshPlayerSlots();
    CEventGameInformation information = m_gameInformation;
    static_cast<CEventBase&>(information) =
        CEventBase(restart ? EventId::Restart : EventId::GameInformation, GetLocalNetworkAddress(), 0);
    SendEventToAll(information);
    return true;
}

// Every machine handles a player's goodbye at the same net tick.
// A leave comes only in a net tick: the player is its contribution's slot, never the one it names.
void CNetworkManager::HandleLeaving(const QN::CEvent& event) {
    const auto& base = static_cast<const CEventBase&>(event);
    const CGUID guid = event.GetClassIdentifier() == CEventUserLeave::ClassId
                           ? static_cast<const CEventUserLeave&>(event).GetUserGUID()
                           : CGUID();
    ReportPlayerLeftGame(event.GetSender());
    UserLeft(guid, base.GetSenderNetworkAddress(), event.GetSender(), false);
}

void CNetworkManager::HandlePlayerLeft(const QN::CEvent& event) {
    if (event.GetClassIdentifier() != CEventUserLeave::ClassId)
        return;
    const auto& left = static_cast<const CEventUserLeave&>(event);
    const int32_t player = left.GetSenderPlayerID();
    ReportPlayerLeftGame(player);
    if (left.GetUserGUID().IsValid())
        m_sync.GetStore().RemoveUser(left.GetUserGUID());
    if (player >= 1 && player <= 8)
        m_gameInformation.ClearEntryUserLeft(player, InGame());
}

}  // namespace ENetworkX
