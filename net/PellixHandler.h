#pragma once

#include "net/GUID.h"
#include "net/NetworkConfigurationData.h"
#include "net/NetworkHandler.h"
#include "net/PellixReconnector.h"
#include "platform/devices/pellix/PellixAPI.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ENetworkX::Pellix {

// The session's side of the network library: it starts the library as host
// or client, polls it once per manager update, sends the session's messages,
// keeps the connected users in the order of their arrival (the host's own
// record included) and hands received messages of the session's application
// id to the manager. Beside the session it finds sessions on the local
// network (broadcast mode 0 none, 1 announcing on a host, 2 searching on a
// client), keeps ping samples per address (the last ten of at most 3000 ms)
// and a record of every message sent and received, dropped after 120 s.
// Without a library object every send answers false and every query its
// empty answer. Shutdown keeps the broadcast mode and the server, ping and
// traffic lists. After every start of the library it keeps a reconnector
// (PellixReconnector.h) that replaces a lost host; its verdict goes to the
// manager at the next update.
class CPellixHandler final : public INetworkHandler, private IPellixCallback {
public:
    // The broadcast port and time-out of discovery are the defaults.
    explicit CPellixHandler(uint16_t gamePort);
    // Game port, broadcast port and time-out from the configuration.
    explicit CPellixHandler(const CNetworkConfigurationData& configuration);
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
    void StopBroadcast() override { StopBroadcasting(); }
    void LockForGame() override;
    void Disconnect(uint32_t address) override;
    // Also marks whom the host's messages to all reach and whose timing paces its game.
    void SetRelayed(uint32_t address, bool relayed) override;

    uint32_t GetLocalAddress() const override { return m_localAddress; }
    // On the host: to the relayed users, the session's players.
    bool SendToAll(uint16_t message, const uint8_t* data, uint32_t size) override;
    bool SendToHost(uint16_t message, const uint8_t* data, uint32_t size) override;
    bool SendTo(uint16_t message, const uint8_t* data, uint32_t size, uint32_t target) override;
    bool SendToAllExcept(uint16_t message, const uint8_t* data, uint32_t size, uint32_t except);

    bool HasUser(uint32_t address) const { return Find(address) != nullptr; }
    // The address of the index-th user; 0 past the end.
    uint32_t GetUserAddressByIndex(int32_t index) const override;
    CGUID GetUserGUID(uint32_t address) const override;
    int32_t GetNumberOfUsers() const override { return int32_t(m_users.size()); }
    std::string GetUserName(uint32_t address) const override;
    std::string GetUserAccountName(uint32_t address) const override;
    int32_t GetUserConnectionKind(uint32_t address) const;
    // The smallest reported connection kind; users not yet reported (0) are skipped; 0 without any.
    // On the host only its own and the relayed users' kinds count.
    int32_t GetMinimumConnectionKind() const override;
    // Both tell the manager that the user list changed.
    bool SetUserInformation(uint32_t address, const std::string& userName, const std::string& accountName,
                            const CGUID& guid, int32_t connectionKind) override;
    bool SetUserAccountName(uint32_t address, const std::string& accountName) override;

    // A host announces its description (cut to 35 bytes) on the broadcast port.
    bool StartAnnouncing(const std::string& description) override;
    bool UpdateAnnouncement(const std::string& description) override;
    // A client empties its server list and searches.
    bool StartSearching() override;
    // Asks the hosts again (searching only); the servers arrive through the callbacks.
    bool RefreshServerList() override;
    // Back to mode 0; whether the library closed its broadcast.
    bool StopBroadcasting();
    int32_t GetBroadcastMode() const { return m_broadcastMode; }
    // The servers found, in the order found; 0 and false unless searching.
    int32_t GetNumberOfServers() const override;
    bool GetServerInformation(int32_t index, uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d,
                              std::string& description) const override;
    // The index of the server at a.b.c.d; -1 when none.
    int32_t GetServerIndex(uint32_t a, uint32_t b, uint32_t c, uint32_t d) const override;
    // The first server's address; false when the list is empty.
    bool GetFirstServer(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d) const override;

    void PingAll() override;
    // Every record's last ping, index and samples become 0.
    void ResetPings() override;
    // In milliseconds: the last ping, or with `highest` the largest of the ten samples; 0 without a record.
    int32_t GetPing(uint32_t address, bool highest = false) const;
    // On the host only the relayed users' pings count: a connection the
    // session has not admitted does not pace the game.
    int32_t GetHighestPing() const override;
    void ClearTraffic() override { m_traffic.clear(); }
    // The host's line per user and the traffic of the last second and minute; false without a library.
    bool GetStatisticsText(std::string& text) const;
    std::string GetStatisticsText() const override;
    // Bytes of the traffic records sent and received.
    uint64_t GetTrafficBytes(bool sent) const;
    // The library's counters of a connection (the local address: the machine's datagrams); false without.
    bool GetConnectionStatistics(uint32_t address, PellixStatistics& statistics) const {
        return m_api && m_api->GetConnectionStatistics(address, statistics);
    }

    // The library's callbacks (also called by tests).
    void OnConnectionAdded(uint32_t address) override;
    void OnConnectionLost(uint32_t address) override { OnConnectionRemoved(address); }
    void OnConnectionClosed(uint32_t address) override { OnConnectionRemoved(address); }
    void OnConnectionDropped(uint32_t address) override { OnConnectionRemoved(address); }
    void OnDataReceived(uint32_t receiver, uint32_t sender, uint16_t applicationId, uint16_t messageId,
                        const uint8_t* data, int32_t size) override;
    void OnServerFound(const uint8_t* record) override;
    void OnServerLost(const uint8_t* record) override;
    void OnPingResult(uint32_t address, int32_t milliseconds) override;

    // The manager learns that the user left (player 0, no further removal).
    bool RemoveUser(uint32_t address) override;
    // Made once the client's own connection to the host is lost.
    bool HasLostHost() const { return m_lostHost; }
    // Null while there is none.
    const CPellixReconnector* GetReconnector() const { return m_reconnector.get(); }

private:
    struct User {
        uint32_t address = 0;
        std::string userName;
        std::string accountName;
        CGUID guid;
        int32_t connectionKind = 0;
        bool welcomed = false;
        bool relayed = false;
    };
    struct Server {
        uint32_t address[4] = {};  // most significant part first
        std::string description;
    };
    struct PingRecord {
        uint32_t address = 0;
        int32_t lastPing = 0;
        int32_t next = 0;
        int32_t samples[10] = {};
    };
    struct TrafficRecord {
        uint32_t from = 0;
        uint32_t to = 0;
        bool sent = false;
        uint32_t size = 0;
        double time = 0.0;  // seconds of the clock
    };

    const User* Find(uint32_t address) const;
    // Whether the user's ping and connection kind pace the game.
    bool IsPacing(const User& user) const { return !m_host || user.relayed || user.address == PellixHostAddress; }
    void AddUser(uint32_t address);
    bool SendToRelayed(uint16_t message, const uint8_t* data, uint32_t size);
    void AddTraffic(uint32_t from, uint32_t to, bool sent, uint32_t size);
    void WelcomeNewUsers();
    double Now() const;
    // Makes the reconnector at every start of the library; false while there is none.
    bool StartReconnector();
    void StopReconnector() { m_reconnector.reset(); }
    bool HasReconnectModule() const { return m_reconnector && m_reconnector->HasModule(); }
    // A connection of any kind of removal: the reconnector's, or the user goes.
    void OnConnectionRemoved(uint32_t address);
    // Hands the reconnector's verdict to the manager; false when it refuses.
    bool ReportReconnect();
    bool OpenBroadcast();
    void AppendTraffic(std::string& text) const;

    IPellixAPI* m_api = nullptr;
    uint32_t m_localAddress = PellixNoAddress;
    std::vector<User> m_users;
    int32_t m_broadcastMode = 0;
    std::vector<Server> m_servers;
    std::vector<PingRecord> m_pings;
    std::vector<TrafficRecord> m_traffic;
    uint16_t m_gamePort;
    uint16_t m_broadcastPort;
    uint32_t m_broadcastTimeOutMs;
    bool m_host = false;
    bool m_lostHost = false;
    std::unique_ptr<CPellixReconnector> m_reconnector;
    bool m_reconnectReported = false;  // the new host told the manager; once per reconnector
    CNetworkManager* m_manager = nullptr;
    double (*m_clock)() = nullptr;
};

}  // namespace ENetworkX::Pellix
