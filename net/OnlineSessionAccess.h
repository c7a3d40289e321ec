#pragma once

#include <string>

namespace ENetworkX {

// What the network session asks of the online session: the player's account
// name, removing an account from the online game, and telling it that its
// service connection is gone. Until an online session installs itself the
// default answers that there is none: no account name, kicks refused,
// nothing to tell.
class IOnlineSessionAccess {
public:
    virtual ~IOnlineSessionAccess() = default;

    // Whether an online session exists.
    virtual bool Exists() const { return false; }
    // The logged-in account name; empty without one.
    virtual std::string GetAccountName() const { return {}; }
    // Removes the account from the online game; false when it could not.
    virtual bool KickPlayer(const std::string& accountName, const std::string& reason) {
        (void)accountName;
        (void)reason;
        return false;
    }
    // The service connection ended: the scripts are told.
    virtual void OnConnectionLost() {}
};

// The installed online session, else the default "no online session".
IOnlineSessionAccess& GetOnlineSessionAccess();
// Installs the online session (not owned); null returns to the default.
void SetOnlineSessionAccess(IOnlineSessionAccess* access);

}  // namespace ENetworkX
