// The network manager's session lobby: the host's edits of the game
// information, the start, leaving, chat, markers and discovery.
#include "net/NetworkManager.h"

#include "core/Event.h"
#include "net/BoundedText.h"
#include "net/LocalUserName.h"
#include "net/NetworkEvents.h"
#include "net/SessionLobby.h"

#include <vector>

namespace ENetworkX {

namespace {

// Bounds the user name and the map name separately, so the whole text can be longer by the quotes
// and the separator.
constexpr size_t MaxAnnouncementPart = 200;

}  // namespace

bool CNetworkManager::SetMap(const char* name, int32_t maximumHumans, uint32_t optionFlags, const char* mapGuid,
                             int32_t mapType) {
    // The temporary CSessionLobby edits m_gameInformation itself, the same member
    // SendGameInformation then publishes, so the edit has to come first.
    CSessionLobby(m_gameInformation).SetMap(name, maximumHumans, optionFlags, mapGuid, mapType);
    SendGameInformation(false);
    // True means the edit was handed on; the result of SendGameInformation is not passed to the
    // caller.
    return true;
}

bool CNetworkManager::SetMinimumNumberOfTeams(int32_t teams) {
    m_gameInformation.SetMinimumNumberOfTeams(teams);
    SendGameInformation(false);
    return true;
}

bool CNetworkManager::SetPlayerNetworkAddress(int32_t slot, uint32_t address) {
    CSessionLobby(m_gameInformation).SetPlayerNetworkAddress(slot, address);
    SendGameInformation(false);
    return true;
}

bool CNetworkManager::SetPlayerColor(int32_t slot, int32_t color) {
    CSessionLobby(m_gameInformation).SetPlayerColor(slot, color);
    SendGameInformation(false);
    return true;
}

bool CNetworkManager::TogglePlayerTeam(int32_t slot) {
    // A refused toggle returns before the send, so the other machines get no message for an
    // unchanged team.
    if (!CSessionLobby(m_gameInformation).TogglePlayerTeam(slot))
        return false;
    SendGameInformation(false);
    return true;
}

bool CNetworkManager::SetStaticNumberOfTeams(int32_t teams) {
    if (!CSessionLobby(m_gameInformation).SetStaticNumberOfTeams(teams))
        return false;
    SendGameInformation(false);
    return true;
}

int32_t CNetworkManager::GetPlayerTeam(int32_t slot) const {
    // CSessionLobby is built over a non-const reference, hence the cast. This method stays const
    // only as long as CSessionLobby::GetPlayerTeam changes nothing.
    return CSessionLobby(const_cast<CEventGameInformation&>(m_gameInformation)).GetPlayerTeam(slot);
}

bool CNetworkManager::SetFreeGameMode(int32_t mode) {
    if (!m_gameInformation.GetFreeGameModeFlag())
        return false;
    m_gameInformation.SetFreeGameMode(mode);
    SendGameInformation(false);
    return true;
}

bool CNetworkManager::SetPeaceTime(int32_t peaceTime) {
    if (!m_gameInformation.IsOptionAllowed(CEventGameInformation::OptionPeaceTime))
        return false;
    uint32_t options = m_gameInformation.GetGameOptions();
    // The option bit and the stored value move together: 0 clears the bit and stores 0, while any
    // other value, even a negative one, sets it. Both are written before the one send, so no
    // machine sees the bit without its value.
    if (peaceTime != 0)
        options |= CEventGameInformation::OptionPeaceTime;
    else
        options &= ~CEventGameInformation::OptionPeaceTime;
    m_gameInformation.SetGameOptions(options);
    m_gameInformation.SetPeaceTime(peaceTime);
    SendGameInformation(false);
    return true;
}

bool CNetworkManager::ToggleFastGameFlag() {
    if (!m_gameInformation.IsOptionAllowed(CEventGameInformation::OptionFastGame))
        return false;
    // The exclusive or flips this one bit and leaves the other options as they are, so a second
    // call restores the first state.
    m_gameInformation.SetGameOptions(m_gameInformation.GetGameOptions() ^ CEventGameInformation::OptionFastGame);
    SendGameInformation(false);
    return true;
}

bool CNetworkManager::CanStartGame(bool strict) {
    if (!IsHostInLobbyOrGame())
        return false;
    // Not a pure query: the refresh rewrites slots in m_gameInformation, which is why the host
    // check stands before it.
    RefreshPlayerSlots();
    return CSessionLobby(m_gameInformation).CanStart(strict, GetLocalNetworkAddress());
}

bool CNetworkManager::HostStartGame() {
    // Narrower than IsHostInLobbyOrGame: a game already started cannot be started again.
    if (!IsHost() || m_state != StateSessionStarted)
        return false;
    m_handler->LockForGame();
    // Addresses are gathered before the first kick, because a kick disconnects at once and could
    // shift the indexes this loop walks.
    std::vector<uint32_t> unattached;
    for (int32_t index = 0; index < m_handler->GetNumberOfUsers(); ++index) {
        const uint32_t address = m_handler->GetUserAddressByIndex(index);
        const int32_t slot = address ? m_gameInformation.GetPlayerIDOfNetworkAddress(address) : 0;
        // Players hold slots 1 to 8, so a user whose lookup gives 0 or 9 is listed; address 0 is
        // no user and is skipped. The host may be listed too, but KickUser refuses its own
        // address.
        if (address && (slot < 1 || slot > 8))
            unattached.push_back(address);
    }
    for (uint32_t address : unattached)
        KickUser(address, Text("NetworkBasics/MessageKickPlayerNotAttachedToGame"), false);
    // Runs after the kicks, so the copy sent below carries the slots as they finally stand.
    RefreshPlayerSlots();
    CEventGameInformation start = m_gameInformation;
    // Assigns only the CEventBase part: the copy becomes a StartGame event from this machine, yet
    // keeps its map, slots and options. m_gameInformation keeps its own event id.
    static_cast<CEventBase&>(start) = CEventBase(EventId::StartGame, GetLocalNetworkAddress(), 0);
    return SendEventToAll(start);
}

bool CNetworkManager::LocalPlayerWantsToLeaveGame() {
    // With one user left there is nobody to agree a net tick with, so the host leaves directly.
    // With two users, or on a client, the leave is queued below.
    if (IsHost() && GetNumberOfUsers() < 2) {
        UserLeft(m_localUserGuid, GetLocalNetworkAddress(), GetLocalPlayerID(), true);
        return true;
    }
    CEventUserLeave leaving(EventId::Leaving, GetLocalNetworkAddress(), GetLocalPlayerID());
    leaving.SetUserGUID(m_localUserGuid);
    // Only queued here: the local user is still in the session when this returns true.
    m_exchange.AddToOutgoing(leaving);
    return true;
}

bool CNetworkManager::SendChatMessageToAll(const std::string& text) {
    return SendEventToAll(CEventSendMessage(EventId::ChatToAll, GetLocalNetworkAddress(), GetLocalPlayerID(), text.c_str()));
}

bool CNetworkManager::SendChatMessageToAllied(const std::string& text) {
    // This too goes to every machine; only the event id marks it as meant for allies.
    return SendEventToAll(
        CEventSendMessage(EventId::ChatToAllies, GetLocalNetworkAddress(), GetLocalPlayerID(), text.c_str()));
}

bool CNetworkManager::SendMarker(int32_t markerType, float worldX, float worldY) {
    return SendEventToAll(
        CEventSendMarker(EventId::MapMarker, GetLocalNetworkAddress(), GetLocalPlayerID(), markerType, worldX, worldY));
}

bool CNetworkManager::StartBroadcast() {
    if (m_state == StateNone)
        return false;
    // A running broadcast is left alone, so its description is not renewed here; UpdateBroadcast
    // does that.
    if (m_broadcastRunning)
        return true;
    bool started = false;
    if (m_mode == ModeServer) {
        std::string description;
        MakeAnnouncement(description);
        started = m_handler->StartAnnouncing(description);
    } else if (m_mode == ModeClient) {
        started = m_handler->StartSearching();
    }
    // Follows the handler's answer, so a failed start, or a mode that is neither server nor
    // client, leaves it false and a later call can try again.
    m_broadcastRunning = started;
    return started;
}

bool CNetworkManager::UpdateBroadcast() {
    // Only a server announces a text; a searching client gets false.
    if (m_state == StateNone || !m_broadcastRunning || m_mode != ModeServer)
        return false;
    std::string description;
    MakeAnnouncement(description);
    return m_handler->UpdateAnnouncement(description);
}

bool CNetworkManager::StopBroadcast() {
    // The handler is called only while a broadcast runs, so a repeated stop does nothing and still
    // answers true.
    if (m_broadcastRunning)
        m_handler->StopBroadcast();
    m_broadcastRunning = false;
    return true;
}

bool CNetworkManager::RefreshServerList() {
    return m_handler->RefreshServerList();
}

int32_t CNetworkManager::GetNumberOfServers() const {
    return m_mode == ModeClient && m_broadcastRunning ? m_handler->GetNumberOfServers() : 0;
}

bool CNetworkManager::GetServerInformation(int32_t index, uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d,
                                           std::string& description) const {
    // Cleared before the checks, so a refused query leaves no values of an earlier one in the
    // caller's variables.
    a = b = c = d = 0;
    description.clear();
    return m_mode == ModeClient && m_broadcastRunning && m_handler->GetServerInformation(index, a, b, c, d, description);
}

int32_t CNetworkManager::GetServerIndex(uint32_t a, uint32_t b, uint32_t c, uint32_t d) const {
    return m_mode == ModeClient && m_broadcastRunning ? m_handler->GetServerIndex(a, b, c, d) : -1;
}

bool CNetworkManager::GetFoundServer(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d) const {
    a = b = c = d = 0;
    return m_mode == ModeClient && m_broadcastRunning && m_handler->GetFirstServer(a, b, c, d);
}

void CNetworkManager::MakeAnnouncement(std::string& text) {
    text.clear();
    if (!IsHost())
        return;
    // A user Anna on a map shown as Valley gives "'Anna' - Valley"; before a map is chosen the
    // text ends after the quoted name.
    text = "'" + BoundedText(GetLocalUserName(), MaxAnnouncementPart) + "'";
    const std::string& map = m_gameInformation.GetMapName();
    if (map.empty())
        return;
    const std::string shown = m_environment.GetRealMapName(map, m_gameInformation.GetMapType());
    // Falls back to the plain map name when the menu script knows no shown one.
    text += " - " + BoundedText((shown.empty() ? map : shown).c_str(), MaxAnnouncementPart);
}

}  // namespace ENetworkX
