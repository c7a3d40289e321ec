/*
 * Passes the network session's questions to the online manager and gives neutral answers while
 * there is none.
 */
#include "net/vexlink/SessionAccess.h"

#include "net/vexlink/AccountName.h"
#include "net/vexlink/Manager.h"

namespace ENetworkVexlink {

bool CSessionAccess::Exists() const {
    return DoesManagerExist();
}

std::string CSessionAccess::GetAccountName() const {
    // The namespace is spelled out because the bare name would find this method and call itself.
    return DoesManagerExist() ? ENetworkVexlink::GetAccountName() : std::string();
}

bool CSessionAccess::KickPlayer(const std::string& accountName, const std::string& reason) {
    CManager* manager = GetManager();
    return manager && manager->KickPlayer(accountName.c_str(), reason.c_str());
}

void CSessionAccess::OnConnectionLost() {
    if (CManager* manager = GetManager())
        manager->OnConnectionLost();
}

}  // namespace ENetworkVexlink
