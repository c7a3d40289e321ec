#pragma once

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

    virtual void PingAll() = 0;
    virtual void ResetPings() = 0;
    // The highest ping of the users in milliseconds; 0 while none is known.
    virtual int32_t GetHighestPing() const = 0;
    virtual void ClearTraffic() = 0;
    virtual std::string GetStatisticsText() const = 0;
};

}  // namespace ENetworkX
