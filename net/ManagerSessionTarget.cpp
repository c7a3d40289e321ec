/*
 * Carries the session's event handling over to the objects that do the work, adding no state or
 * decisions of its own. Addresses, game information, sending and removing users go to the manager,
 * user records to the manager's handler, and texts, checksums, map lookup and script callbacks to
 * the environment. Both are held by reference, so they must outlive this object.
 */
#include "net/ManagerSessionTarget.h"

#include "net/LocalUserName.h"
#include "net/NetworkManager.h"
#include "net/OnlineSessionAccess.h"

namespace ENetworkX {

bool CManagerSessionTarget::IsHost() const {
    return m_manager.IsHost();
}

uint32_t CManagerSessionTarget::GetLocalAddress() const {
    return m_manager.GetLocalNetworkAddress();
}

// Hands out a reference, not a copy, so a caller's changes act on the object the manager returned.
CEventGameInformation& CManagerSessionTarget::GetGameInformation() {
    return m_manager.GetGameInformation();
}

void CManagerSessionTarget::SendEventTo(const QN::CEvent& event, uint32_t address) {
    m_manager.SendEventTo(event, address);
}

std::string CManagerSessionTarget::GetText(const char* key) {
    return m_environment.GetText(key);
}

std::string CManagerSessionTarget::GetLocalUserName() {
    // The qualifier is needed: a bare GetLocalUserName would find this member and call itself
    // without end. Returning std::string copies the name out of the shared buffer, which the next
    // call overwrites.
    return ENetworkX::GetLocalUserName();
}

std::string CManagerSessionTarget::GetLocalAccountName() {
    // The one answer that comes from neither the manager nor the environment.
    return GetOnlineSessionAccess().GetAccountName();
}

CGUID CManagerSessionTarget::GetLocalUserGUID() {
    return m_manager.GetLocalUserGUID();
}

int32_t CManagerSessionTarget::GetApplicationVersionID() {
    return m_environment.GetApplicationVersionID();
}

int32_t CManagerSessionTarget::GetStaticDataChecksum() {
    return m_environment.GetStaticDataChecksum();
}

int32_t CManagerSessionTarget::GetInternetConnection() {
    return m_environment.GetInternetConnection();
}

void CManagerSessionTarget::SetUserInformation(uint32_t address, const std::string& name, const std::string& account,
                                               const CGUID& guid, int32_t connection) {
    // Goes past the manager to its handler, where the record is found by network address.
    m_manager.GetHandler().SetUserInformation(address, name, account, guid, connection);
}

void CManagerSessionTarget::SetUserAccountName(uint32_t address, const std::string& account) {
    m_manager.GetHandler().SetUserAccountName(address, account);
}

void CManagerSessionTarget::SendGameInformation() {
    // The flag is fixed here, as the session's interface has no parameter for it.
    m_manager.SendGameInformation(false);
}

void CManagerSessionTarget::SetUserListText(const std::string& text) {
    m_manager.SetUserListText(text);
}

bool CManagerSessionTarget::KickUser(uint32_t address, const std::string& reason, bool sendKickEvent) {
    // The manager's answer is passed back unchanged, here and in UserLeft, so the event handling
    // sees whether the call succeeded.
    return m_manager.KickUser(address, reason, sendKickEvent);
}

bool CManagerSessionTarget::UserLeft(const CGUID& guid, uint32_t address, int32_t player, bool removeUser) {
    return m_manager.UserLeft(guid, address, player, removeUser);
}

int32_t CManagerSessionTarget::IsMapKnown(const std::string& name, const std::string& guid, int32_t type) {
    return m_environment.IsMapKnown(name, guid, type);
}

void CManagerSessionTarget::ReceivedChatMessage(const std::string& text, bool allied, int32_t player) {
    m_environment.ReceivedChatMessage(text, allied, player);
}

void CManagerSessionTarget::ReceivedMarker(int32_t player, int32_t x, int32_t y) {
    m_environment.ReceivedMarker(player, x, y);
}

void CManagerSessionTarget::KickSelf(const std::string& reason) {
    // Removing the local machine is left to the environment, whereas KickUser, for a given
    // address, goes through the manager.
    m_environment.KickSelf(reason);
}

}  // namespace ENetworkX
