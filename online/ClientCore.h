#pragma once

#include "online/ExtAlloc.h"
#include "online/MsgQueue.h"
#include "online/Stopwatch.h"

#include <cstdint>

class CConnection;
class CCurMessage;
class CLobbyModule;
class CLoginModule;
class CPersistentModule;
class CProxyHandler;
class clFriendsCallbacks;
class clLadderQueryCallbacks;
class clLobbyCallbacks;
class clMatchResults;
class clLoginCallbacks;
class clPersistentCallbacks;
class clSecondsClock;

// The one object behind the client facade: the account texts, the router
// connection, the service modules and their reply queues. No thread: the
// game calls the pumps each frame. A pump polls the network for about its
// receive budget, routing each message by id into a queue, then hands queued
// replies to the module's handlers for about its dispatch budget; each phase
// handles at least one message when one waits and overruns its budget by at
// most its last message.
class CClientCore : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr uint32_t kUserSize = 16;
    static constexpr uint32_t kPasswordSize = 17;
    static constexpr uint32_t kVersionSize = 33;
    static constexpr uint32_t kAddressSize = 129;

    CClientCore();
    CClientCore(const CClientCore&) = delete;
    CClientCore& operator=(const CClientCore&) = delete;
    ~CClientCore();

    // The core the reply receiver delivers into (the latest made, until destroyed).
    static CClientCore* Current();

    // Opens the router connection with secure transmission; with one open,
    // connects that same connection again (the move to the wait module).
    bool ConnectToRouter(const char* host, uint16_t port);
    bool LoginRouter(const char* user, const char* password, const char* version, int32_t flag);
    bool LoginWaitModule(const char* user);
    bool JoinWaitModule();
    bool RequestPlayerInfo(const char* player);
    bool ModifyAccount(const char* password, const char* name1, const char* name2, const char* email,
                       const char* country);
    bool CreateAccount(const char* version, const char* user, const char* password, const char* name1,
                       const char* name2, const char* email, const char* country);
    bool RequestMOTD(const char* language);
    bool LobbyConnect(const char* games, int32_t flag, int32_t value);
    // Attaches the persistent-data and ladder module when needed and creates
    // the pending ladder request; the other ladder operations forward to it.
    bool LadderRequestCreate(const char* game, int32_t value, int32_t ladder);
    bool LadderRequestAddPlayers(const char* const* names, int32_t count, int32_t byName);
    uint32_t LadderRequestSend();
    bool LadderResultSelectRow(uint32_t request, uint32_t row);
    bool LadderResultGetLong(uint32_t request, const char* field, int32_t& number);
    // `buffer` holds 129 bytes.
    bool LadderResultGetString(uint32_t request, const char* field, char* buffer);
    bool LadderResultRelease(uint32_t request);
    // The pending match results: at most one at a time.
    bool MatchResultsCreate(uint32_t matchId);
    bool MatchResultsSetPlayer(const char* name, uint32_t key, uint32_t value);
    bool MatchResultsSend(int32_t group, int32_t server);
    bool MatchResultsDelete();
    const clMatchResults* MatchResults() const { return m_matchResults; }

    bool SetLoginCallbacks(clLoginCallbacks* target);
    bool SetFriendsCallbacks(clFriendsCallbacks* target);
    bool SetLobbyCallbacks(clLobbyCallbacks* target);
    bool SetPersistentCallbacks(clPersistentCallbacks* target);
    bool SetLadderQueryCallbacks(clLadderQueryCallbacks* target);

    // The pumps; budgets in milliseconds.
    bool LoginEngine(int32_t receiveBudget, int32_t dispatchBudget);
    bool LobbyEngine(int32_t receiveBudget, int32_t dispatchBudget);
    bool PersistentEngine(int32_t receiveBudget, int32_t dispatchBudget);

    // Files a router message into its queue, or destroys it.
    void RouteRouterMessage(CCurMessage* message);
    // The dispatch phase of the log-in pump: queued replies to the log-in
    // module's handlers, one reply per handler call, for about the budget.
    void DispatchLoginQueue(int32_t dispatchBudget);

    // Tests and tools: the seconds clock of new connections and the pumps' counter.
    void SetClock(clSecondsClock* clock);
    void SetCounter(clStopwatch::CounterSource source) { m_stopwatch = clStopwatch(source); }

    const char* UserName() const { return m_userName; }
    const char* Version() const { return m_version; }
    const char* LocalAddress() const { return m_localAddress; }
    const char* LocalNetmask() const { return m_localNetmask; }
    bool RouterConnected() const { return m_routerConnected; }
    bool ServiceConnected() const { return m_serviceConnected; }
    bool LobbyConnected() const { return m_lobbyConnected; }
    CConnection* RouterConnection() const { return m_routerConnection; }
    CLoginModule* LoginModule() const { return m_loginModule; }
    CLobbyModule* LobbyModule() const { return m_lobbyModule; }
    // The game's LB_GAMEREADY address, or the local one when null.
    const char* GameAddress(const char* address) const { return address ? address : m_localAddress; }
    CMsgQueue* LoginQueue() const { return m_loginQueue; }
    CMsgQueue& FriendsQueue() { return m_friendsQueue; }
    CMsgQueue& LobbyQueue() { return m_lobbyQueue; }
    CMsgQueue& ServiceQueue() { return m_serviceQueue; }
    CProxyHandler* ProxyHandler() const { return m_proxyHandler; }
    CPersistentModule* PersistentModule() const { return m_persistentModule; }

private:
    // Pumps the connections, the router's within `receiveBudget` milliseconds.
    void Watchdog(int32_t receiveBudget);
    void PollRouter(int32_t receiveBudget);
    void DispatchLogin(uint16_t id);
    bool ServicePump(int32_t dispatchBudget);
    void PollLobbyServers(int32_t receiveBudget);
    bool DispatchLobbyQueue(int32_t dispatchBudget);

    char m_userName[kUserSize];
    char m_password[kPasswordSize];
    char m_version[kVersionSize];
    char m_localAddress[kAddressSize];
    char m_localNetmask[kAddressSize];
    bool m_routerConnected;
    bool m_serviceConnected;
    bool m_lobbyConnected;
    CConnection* m_routerConnection = nullptr;
    CLoginModule* m_loginModule = nullptr;
    CLoginModule* m_friendsModule = nullptr;
    CLobbyModule* m_lobbyModule = nullptr;
    clMatchResults* m_matchResults = nullptr;
    CMsgQueue* m_loginQueue = nullptr;
    CMsgQueue m_friendsQueue;
    CMsgQueue m_lobbyQueue;
    CMsgQueue m_serviceQueue;
    CProxyHandler* m_proxyHandler = nullptr;
    CPersistentModule* m_persistentModule = nullptr;
    clStopwatch m_stopwatch;
    clSecondsClock* m_clock = nullptr;
};
