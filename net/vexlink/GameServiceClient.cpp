/*
 * Ends the chat on destruction and sends kick requests for the client's current group.
 */
#include "net/vexlink/GameServiceClient.h"

namespace ENetworkVexlink {

CGameServiceClientClass::~CGameServiceClientClass() {
    DisconnectChat();
}

bool CGameServiceClientClass::KickPlayer(const char* name, const char* reason) {
    const int32_t index = GetIndexOfCurrentGroup();
    // Neither -2 nor -1 names a record, so both stop before the unsigned cast.
    if (index < 0)
        return false;
    const CGroupRecord& group = m_groups[static_cast<size_t>(index)];
    return LobbyPlayerKick(group.groupId, group.lobbyServerId, name, reason);
}

}  // namespace ENetworkVexlink
