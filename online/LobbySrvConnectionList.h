#pragma once

#include "online/Connection.h"
#include "online/ExtAlloc.h"

#include <cstdint>
#include <memory>

class CCurMessage;
class clDataList;
class clSecondsClock;

// The lobby module's connections to the lobby servers, one per server id S.
// A server becomes known from the group records; it is joined through the
// router (LB_LOBBYSERVERJOIN), connected and logged in (LOBBYSERVERLOGIN)
// only when something is sent to it, and closed again after 30 seconds
// without groups. Requests that cannot reach their server are answered by
// GSFAIL replies of the list's own, and a lost server by notices (55, 18,
// 43); these local messages are handed out before any received one.
class CLobbySrvConnectionList : public CConnectionList {
public:
    static constexpr uint8_t kLobbyMessage = 209;
    static constexpr uint8_t kServerLogin = 210;
    static constexpr uint8_t kRouterDestination = 1;
    static constexpr uint8_t kServerDestination = 2;
    static constexpr uint32_t kKeepAliveSeconds = 30;
    static constexpr int32_t kServerJoin = 3;
    static constexpr int32_t kServerLost = 18;
    static constexpr int32_t kLobbyEnded = 43;
    static constexpr int32_t kGroupRemove = 55;
    static constexpr int32_t kFail = 39;
    static constexpr int32_t kErrorOpen = 16;
    static constexpr int32_t kErrorLogin = 17;
    static constexpr int32_t kErrorUnknown = 19;
    static constexpr uint32_t kHostChars = 128;
    static constexpr uint32_t kUserSize = 16;
    static constexpr uint32_t kAddressSize = 129;
    static constexpr uint32_t kEmptySeconds = 5;
    static constexpr uint32_t kIdleSeconds = 30;

    explicit CLobbySrvConnectionList(CConnection* router);
    ~CLobbySrvConnectionList() override;

    void SetIdentity(const char* user, const char* address, const char* netmask);
    void SetClock(clSecondsClock* clock);

    bool RegisterGroup(int32_t group, int32_t server);
    bool UnregisterGroup(int32_t group, int32_t server);
    bool HasServer(int32_t server) const;
    bool IsServerLoggedIn(int32_t server) const;
    bool AddServer(int32_t server, const char* host, uint16_t port);
    bool UpdateServer(int32_t server, const char* host, uint16_t port);
    bool RequestServerJoin(int32_t server);
    bool OpenServer(int32_t server, const char* host, uint16_t port, uint8_t option8, uint32_t option32);
    bool OnServerLoggedIn(int32_t server);
    void FailPending(int32_t server, int32_t error);
    bool SendToServer(int32_t group, int32_t server, int32_t lobbyId, uint8_t destination, const clDataList& list);
    bool SendToAllServers(int32_t lobbyId, uint8_t destination, const clDataList& list);
    bool CloseServer(int32_t server);
    bool OnServerLost(int32_t server);
    bool CloseAll();
    // The next local message, else the next received one; the caller owns it.
    CCurMessage* NextMessage();
    // Drops lost servers and counts idle ones; false once the list has been
    // without servers and local messages for more than 5 seconds.
    bool Check();

    bool HasLocalMessages() const { return !m_local.empty(); }
    size_t ServerCount() const { return m_servers.size(); }
    size_t PendingSends() const { return m_pending.size(); }
    // State of a known server (0 known, 1 join requested, 2 logged in); -1 unknown.
    int32_t ServerState(int32_t server) const;

private:
    struct Record {
        int32_t group = 0;
        int32_t server = 0;
        uint32_t id = kLobbyMessage;
        uint8_t destination = 0;
        std::unique_ptr<clDataList> body;
    };
    struct Server {
        ExtAlloc::string host;
        uint16_t port = 0;
        uint8_t state = 0;
        ExtAlloc::list<int32_t> groups;
        uint32_t idleSince = 0;
    };

    Server* FindServer(int32_t server);
    const Server* FindServer(int32_t server) const;
    uint32_t Now();
    // [lobbyId, list] as a new body; null when it cannot be made.
    static std::unique_ptr<clDataList> Frame(int32_t lobbyId, const clDataList& list);
    void QueueLocal(int32_t group, int32_t server, uint8_t destination, int32_t lobbyId, const clDataList& list);
    void QueueFailure(int32_t group, int32_t server, uint8_t destination, int32_t lobbyId, int32_t error);
    void DropLocal(int32_t server);

    ExtAlloc::list<Record> m_pending;
    ExtAlloc::list<Record> m_local;
    ExtAlloc::map<int32_t, Server> m_servers;
    char m_user[kUserSize] = {};
    char m_address[kAddressSize] = {};
    char m_netmask[kAddressSize] = {};
    CConnection* m_router;
    uint32_t m_emptySince = 0;
    clSecondsClock* m_clock = nullptr;
};
