#pragma once

#include "net/GUID.h"
#include "net/NetworkHandler.h"
#include "platform/pellix/PellixAPI.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ENetworkX::Pellix {

// The session's side of the network library: it starts the library as host
// or client, polls it once per manager update, sends the session's messages,
// keeps the connected users in the order of their arrival (the host's own
// record included) and hands received messages of the session's application
// id to the manager. Pings are kept per user (the last ten samples of at most
// 3000 ms); traffic records older than 120 s are dropped. Without a library
// object every send answers false and every query its empty answer.
class CPellixHandler final : public INetworkHandler, private IPellixCallback {
public:
    explicit CPellixHandler(uint16_t gamePort);
    ~CPellixHandler() override;
    CPellixHandler(const CPellixHandler&) = delete;
    CPellixHandler& operator=(const CPellixHandler&) = delete;

    void SetManager(CNetworkManager* manager) override { m_manager = manager; }
    // The clock of traffic records in seconds; the manager's program clock in a session.
    void SetClock(double (*clock)()) { m_clock = clock; }

    bool Init(bool host) override;
    bool Connect(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override;
    void Shutdown() override;
    bool Update() override;
    void StopBroadcast() override {}
    void LockForGame();
    void Disconnect(uint32_t address);

    uint32_t GetLocalAddress() const override { return m_localAddress; }
    bool SendToAll(uint16_t message, const uint8_t* data, uint32_t size) override;
    bool SendToHost(uint16_t message, const uint8_t* data, uint32_t size) override;
    bool SendTo(uint16_t message, const uint8_t* data, uint32_t size, uint32_t target) override;
    bool SendToAllExcept(uint16_t message, const uint8_t* data, uint32_t size, uint32_t except);

    bool HasUser(uint32_t address) const { return Find(address) != nullptr; }
    // The address of the index-th user; 0 past the end.
    uint32_t GetUserAddressByIndex(int32_t index) const;
    int32_t GetNumberOfUsers() const override { return int32_t(m_users.size()); }
    std::string GetUserName(uint32_t address) const override;
    std::string GetUserAccountName(uint32_t address) const override;
    int32_t GetUserConnectionKind(uint32_t address) const;
    // The smallest reported connection kind; users not yet reported (0) are skipped; 0 without any.
    int32_t GetMinimumConnectionKind() const override;
    bool SetUserInformation(uint32_t address, const std::string& userName, const std::string& accountName,
                            const CGUID& guid, int32_t connectionKind);

    void PingAll() override;
    void ResetPings() override { m_pings.clear(); }
    // The average of an address's samples in milliseconds; 0 without any.
    int32_t GetPing(uint32_t address) const;
    int32_t GetHighestPing() const override;
    void ClearTraffic() override { m_traffic.clear(); }
    std::string GetStatisticsText() const override;
    // Bytes of the traffic records sent and received.
    uint64_t GetTrafficBytes(bool sent) const;

    // The library's callbacks (also called by tests).
    void OnConnectionAdded(uint32_t address) override;
    void OnConnectionLost(uint32_t address) override { RemoveUser(address); }
    void OnConnectionClosed(uint32_t address) override { RemoveUser(address); }
    void OnConnectionDropped(uint32_t address) override { RemoveUser(address); }
    void OnDataReceived(uint32_t receiver, uint32_t sender, uint16_t applicationId, uint16_t messageId,
                        const uint8_t* data, int32_t size) override;
    void OnServerFound(const uint8_t*) override {}
    void OnServerLost(const uint8_t*) override {}
    void OnPingResult(uint32_t address, int32_t milliseconds) override;

    bool RemoveUser(uint32_t address);
    // Made once the client's own connection to the host is lost.
    bool HasLostHost() const { return m_lostHost; }

private:
    struct User {
        uint32_t address = 0;
        std::string userName;
        std::string accountName;
        CGUID guid;
        int32_t connectionKind = 0;
        bool welcomed = false;
    };
    struct PingRecord {
        uint32_t address = 0;
        int32_t samples[10] = {};
        int32_t count = 0;
        int32_t next = 0;
    };
    struct TrafficRecord {
        uint32_t from = 0;
        uint32_t to = 0;
        bool sent = false;
        uint32_t size = 0;
        double time = 0.0;
    };

    const User* Find(uint32_t address) const;
    void AddUser(uint32_t address);
    void AddTraffic(uint32_t from, uint32_t to, bool sent, uint32_t size);
    void WelcomeNewUsers();
    double Now() const;

    IPellixAPI* m_api = nullptr;
    uint32_t m_localAddress = PellixNoAddress;
    std::vector<User> m_users;
    std::vector<PingRecord> m_pings;
    std::vector<TrafficRecord> m_traffic;
    uint16_t m_gamePort;
    bool m_host = false;
    bool m_lostHost = false;
    CNetworkManager* m_manager = nullptr;
    double (*m_clock)() = nullptr;
};

}  // namespace ENetworkX::Pellix
