#pragma once

#include "net/GUID.h"

#include <cstdint>
#include <string>

namespace ENetworkX {

class CNetworkManager;

// The session's side of the network library: roles, connection, polling,
// messages of the session's application id, users, pings and traffic.
class INetworkHandler {
public:
    virtual ~INetworkHandler() = default;

    // The manager that owns the handler and takes what it receives; null when it goes.
    virtual void SetManager(CNetworkManager* manager) { (void)manager; }

    virtual bool Init(bool host) = 0;
    virtual bool Connect(uint32_t a, uint32_t b, uint32_t c, uint32_t d) = 0;
    virtual void Shutdown() = 0;
    // Polls the library, which delivers messages now; false: stop the session with an error.
    virtual bool Update() = 0;
    virtual void StopBroadcast() = 0;

    // The local address; NetworkAddress::None while there is none.
    virtual uint32_t GetLocalAddress() const = 0;
    virtual bool SendToAll(uint16_t message, const uint8_t* data, uint32_t size) = 0;
    virtual bool SendToHost(uint16_t message, const uint8_t* data, uint32_t size) = 0;
    virtual bool SendTo(uint16_t message, const uint8_t* data, uint32_t size, uint32_t target) = 0;

    virtual int32_t GetNumberOfUsers() const = 0;
    virtual std::string GetUserName(uint32_t address) const = 0;
    virtual std::string GetUserAccountName(uint32_t address) const = 0;
    virtual int32_t GetMinimumConnectionKind() const = 0;
    // The address of the index-th user in arrival order; 0 past the end.
    virtual uint32_t GetUserAddressByIndex(int32_t index) const {
        (void)index;
        return 0;
    }
    // All zero for an unknown address.
    virtual CGUID GetUserGUID(uint32_t address) const {
        (void)address;
        return CGUID();
    }
    // Fill a user's record and tell the manager the user list changed; false for an unknown address.
    virtual bool SetUserInformation(uint32_t address, const std::string& userName, const std::string& accountName,
                                    const CGUID& guid, int32_t connectionKind) {
        (void)address, (void)userName, (void)accountName, (void)guid, (void)connectionKind;
        return false;
    }
    virtual bool SetUserAccountName(uint32_t address, const std::string& accountName) {
        (void)address, (void)accountName;
        return false;
    }
    // Drops a user's record and tells the manager the user left; on a client its own address is the lost host.
    virtual bool RemoveUser(uint32_t address) {
        (void)address;
        return false;
    }
    virtual void Disconnect(uint32_t address) { (void)address; }
    // The host relays a client's messages to the other clients, and sends its
    // own messages to all, only while it is marked relayed (a player of the
    // session); a new connection is not.
    virtual void SetRelayed(uint32_t address, bool relayed) { (void)address, (void)relayed; }
    // The host's session closes to joiners as its game starts.
    virtual void LockForGame() {}

    // Discovery on the local network: a host announces, a client searches.
    virtual bool StartAnnouncing(const std::string& description) {
        (void)description;
        return false;
    }
    virtual bool UpdateAnnouncement(const std::string& description) {
        (void)description;
        return false;
    }
    virtual bool StartSearching() { return false; }
    virtual bool RefreshServerList() { return false; }
    virtual int32_t GetNumberOfServers() const { return 0; }
    virtual bool GetServerInformation(int32_t index, uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d,
                                      std::string& description) const {
        (void)index;
        a = b = c = d = 0;
        description.clear();
        return false;
    }
    virtual int32_t GetServerIndex(uint32_t a, uint32_t b, uint32_t c, uint32_t d) const {
        (void)a, (void)b, (void)c, (void)d;
        return -1;
    }
    virtual bool GetFirstServer(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d) const {
        a = b = c = d = 0;
        return false;
    }

    virtual void PingAll() = 0;
    virtual void ResetPings() = 0;
    // The highest ping of the users in milliseconds; 0 while none is known.
    virtual int32_t GetHighestPing() const = 0;
    virtual void ClearTraffic() = 0;
    virtual std::string GetStatisticsText() const = 0;
};

}  // namespace ENetworkX
