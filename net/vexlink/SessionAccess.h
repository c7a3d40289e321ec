#pragma once

#include "net/OnlineSessionAccess.h"

namespace ENetworkVexlink {

// The online session as the network session sees it: answers through the
// manager while one exists. The application information installs it for its
// lifetime.
class CSessionAccess : public ENetworkX::IOnlineSessionAccess {
public:
    bool Exists() const override;
    std::string GetAccountName() const override;
    bool KickPlayer(const std::string& accountName, const std::string& reason) override;
    void OnConnectionLost() override;
};

}  // namespace ENetworkVexlink
