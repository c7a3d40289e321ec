/*
 * Answers questions about the network game by passing them to the network manager. Without a
 * manager each call still works and gives a neutral answer: 0, false or a fixed text. Questions
 * about a player go through the address that the game information holds for that player, with 0
 * for none.
 */
#include "net/AccessInterface.h"

#include "net/NetworkEvents.h"
#include "net/NetworkManager.h"

namespace ENetworkX {

int32_t CAccessInterfaceHandler::GetNetTick() {
    return m_manager ? m_manager->GetNetTick() : 0;
}

int32_t CAccessInterfaceHandler::GetGameTicksPerNetTick() {
    return m_manager ? m_manager->GetGameTicksPerNetTick() : 0;
}

bool CAccessInterfaceHandler::IsInSync() {
    // False also means that there is no manager, so it does not by itself prove a lost sync.
    return m_manager && m_manager->IsInSync();
}

uint32_t CAccessInterfaceHandler::GetLocalNetworkAddress() {
    return m_manager ? m_manager->GetLocalNetworkAddress() : 0;
}

bool CAccessInterfaceHandler::IsHost() {
    return GetLocalNetworkAddress() == NetworkAddress::Host;
}

int32_t CAccessInterfaceHandler::GetNumberOfUsers() {
    return m_manager ? m_manager->GetNumberOfUsers() : 0;
}

bool CAccessInterfaceHandler::IsPlayerOnHost(int32_t playerId) {
    // The manager is tested here as well, so the answer is false without one, whatever value the
    // host's address has.
    return m_manager && GetPlayerAddress(playerId) == NetworkAddress::Host;
}

bool CAccessInterfaceHandler::IsHumanAttached(int32_t playerId) {
    return GetPlayerAddress(playerId) != 0;
}

bool CAccessInterfaceHandler::HasHumanLeft(int32_t playerId) {
    return m_manager && m_manager->GetGameInformation().HasHumanLeft(playerId);
}

bool CAccessInterfaceHandler::IsHanging() {
    return m_manager && m_manager->IsHanging();
}

bool CAccessInterfaceHandler::GetReasonForHanging(std::string& text) {
    // Cleared first, so no text from an earlier call remains when there is no manager.
    text.clear();
    return m_manager && m_manager->GetReasonForHanging(text);
}

bool CAccessInterfaceHandler::GetStatisticsText(std::string& text) {
    if (!m_manager) {
        // The text is filled even on failure, so a caller that just displays it has something to
        // show.
        text = "Invalid!";
        return false;
    }
    text = m_manager->GetHandler().GetStatisticsText();
    return true;
}

bool CAccessInterfaceHandler::SendMarker(int32_t markerType, float worldX, float worldY) {
    if (!m_manager)
        return false;
    return m_manager->SendMarker(markerType, worldX, worldY);
}

// Outside slots 1 to 8 a player has no address.
uint32_t CAccessInterfaceHandler::GetPlayerAddress(int32_t playerId) const {
    return m_manager ? m_manager->GetGameInformation().GetNetworkAddressOfPlayer(playerId) : 0;
}

}  // namespace ENetworkX
