/*
 * Ties the log-in, friends, lobby and persistent modules to one shared router connection. Messages
 * from the router are sorted by id into queues, and each engine call dispatches its own queue
 * until a budget in milliseconds is used up. Of the three engines just LoginEngine takes messages
 * off the router connection, so the router's lobby and ladder replies arrive only if it is called
 * too. ConnectToRouter must succeed before LobbyConnect or LadderRequestCreate, and both pass on
 * the user name stored at log-in. The connected flags decide whether service and lobby messages
 * are kept or deleted.
 */
#include "online/ClientCore.h"

#include "online/Connection.h"
#include "online/CurMessage.h"
#include "online/DataList.h"
#include "online/LobbyCallbacks.h"
#include "online/LobbyModule.h"
#include "online/LobbySrvConnectionList.h"
#include "online/LoginCallbacks.h"
#include "online/LoginModule.h"
#include "online/MatchResults.h"
#include "online/NetUtils.h"
#include "online/PersistentModule.h"
#include "online/ProxyHandler.h"
#include "online/crypto/SecureWipe.h"

#include <cstring>

namespace {

// The core made last, not owned. CProxyHandler reaches the service queue through it.
CClientCore* g_currentCore = nullptr;

// Copies at most size - 1 characters and a NUL.
void CopyText(char* buffer, uint32_t size, const char* text) {
    // strncpy pads the rest with NULs, so a shorter text leaves nothing of a longer earlier one,
    // but it adds no NUL when the text fills the space; the next line does. size must be at least
    // 1, since 0 - 1 would wrap.
    std::strncpy(buffer, text ? text : "", size - 1);
    buffer[size - 1] = '\0';
}

enum class RouterQueue { Login, Friends, Service, Lobby, None };

// Maps a request id to the queue of the module that reads its replies: 19 goes to Login, 8 to
// Friends. An id without a case here gives None and its message is deleted, so a new request needs
// a case before its reply can arrive.
RouterQueue QueueOf(uint8_t routingId) {
    switch (routingId) {
    case 1:
    case 19:
    case 77:
    case 93:
    case 98:
    case 102:
    case 181:
    case 222: return RouterQueue::Login;
    case 8:
    case 74:
    case 75:
    case 76:
    case 78:
    case 79:
    case 80:
    case 81:
    case 84:
    case 85:
    case 88:
    case 90:
    case 91:
    case 101:
    case 133:
    case 152: return RouterQueue::Friends;
    case CurMessageIds::kService: return RouterQueue::Service;
    case CurMessageIds::kLobby: return RouterQueue::Lobby;
    default: return RouterQueue::None;
    }
}

}  // namespace

CClientCore::CClientCore()
    : m_userName(),
      m_password(),
      m_version(),
      m_localAddress(),
      m_localNetmask(),
      m_routerConnected(false),
      m_serviceConnected(false),
      m_lobbyConnected(false) {
    m_loginQueue = new CMsgQueue();
    m_loginModule = new CLoginModule(new clLoginCB(), nullptr);
    // The log-in module reads its queue from the start; the connection comes
    // with ConnectToRouter.
    if (m_loginModule)
        m_loginModule->Attach(nullptr, m_loginQueue);
    // The same class as the log-in module, told apart by its callbacks. It gets its queue only
    // when the router connects.
    m_friendsModule = new CLoginModule(nullptr, new clFriendsCB());
    m_lobbyModule = new CLobbyModule(new clLobbyCB());
    if (!FindLocalAddress(m_localAddress, m_localNetmask, 0, 0)) {
        m_localAddress[0] = '\0';
        m_localNetmask[0] = '\0';
    }
    m_persistentModule = new CPersistentModule();
    m_proxyHandler = new CProxyHandler();
    g_currentCore = this;
}

CClientCore::~CClientCore() {
    delete m_routerConnection;
    m_routerConnection = nullptr;
    delete m_loginQueue;
    m_loginQueue = nullptr;
    delete m_loginModule;
    m_loginModule = nullptr;
    delete m_friendsModule;
    m_friendsModule = nullptr;
    delete m_lobbyModule;
    m_lobbyModule = nullptr;
    delete m_matchResults;
    m_matchResults = nullptr;
    delete m_proxyHandler;
    m_proxyHandler = nullptr;
    delete m_persistentModule;
    m_persistentModule = nullptr;
    SecureWipe(m_password, sizeof(m_password));
    // A newer core may have replaced this one as the current core, and must then stay registered.
    if (g_currentCore == this)
        g_currentCore = nullptr;
}

CClientCore* CClientCore::Current() {
    return g_currentCore;
}

bool CClientCore::ConnectToRouter(const char* host, uint16_t port) {
    if (!m_loginModule)
        return false;
    // A connection object outlives this method only if its first connect succeeded, because the
    // failure path below deletes it. A later call therefore reuses the object and its attached
    // queues and just connects again.
    if (m_routerConnection) {
        m_routerConnection->SetClock(m_clock);
        return m_loginModule->Connect(host, port);
    }
    m_routerConnection = new CConnection();
    if (!m_routerConnection)
        return false;
    m_routerConnection->SetClock(m_clock);
    m_routerConnected = m_loginModule->Attach(m_routerConnection, m_loginQueue) && m_loginModule->Connect(host, port);
    if (m_routerConnected) {
        if (m_friendsModule)
            m_friendsModule->Attach(m_routerConnection, &m_friendsQueue);
    } else {
        // The module may already hold the new connection, so it must let go before the delete.
        // Attaching the queue alone restores the state the constructor set up, and the next call
        // can start afresh.
        if (m_loginModule->Connection() == m_routerConnection) {
            m_loginModule->Detach();
            m_loginModule->Attach(nullptr, m_loginQueue);
        }
        delete m_routerConnection;
        m_routerConnection = nullptr;
    }
    return m_routerConnected;
}

// The stored copies may be cut to their buffers, while the log-in module gets the caller's full
// texts. The user name is needed again by LobbyConnect, and the name and version by
// LadderRequestCreate.
bool CClientCore::LoginRouter(const char* user, const char* password, const char* version, int32_t flag) {
    CopyText(m_userName, kUserSize, user);
    SecureWipe(m_password, sizeof(m_password));
    CopyText(m_password, kPasswordSize, password);
    CopyText(m_version, kVersionSize, version);
    return m_loginModule && m_loginModule->LoginRouter(user, password, version, flag);
}

bool CClientCore::LoginWaitModule(const char* user) {
    CopyText(m_userName, kUserSize, user);
    return m_loginModule && m_loginModule->LoginWaitModule(user);
}

bool CClientCore::JoinWaitModule() {
    return m_loginModule && m_loginModule->JoinWaitModule();
}

bool CClientCore::RequestPlayerInfo(const char* player) {
    return m_loginModule && m_loginModule->RequestPlayerInfo(player);
}

bool CClientCore::ModifyAccount(const char* password, const char* name1, const char* name2, const char* email,
                                const char* country) {
    return m_loginModule && m_loginModule->ModifyAccount(password, name1, name2, email, country);
}

bool CClientCore::CreateAccount(const char* version, const char* user, const char* password, const char* name1,
                                const char* name2, const char* email, const char* country) {
    return m_loginModule && m_loginModule->CreateAccount(version, user, password, name1, name2, email, country);
}

bool CClientCore::RequestMOTD(const char* language) {
    return m_loginModule && m_loginModule->RequestMOTD(language);
}

// An existing router connection keeps its old clock until the next ConnectToRouter, which hands
// over m_clock.
void CClientCore::SetClock(clSecondsClock* clock) {
    m_clock = clock;
    if (m_lobbyModule)
        m_lobbyModule->SetClock(clock);
    if (m_persistentModule)
        m_persistentModule->SetClock(clock);
}

bool CClientCore::LobbyConnect(const char* games, int32_t flag, int32_t value) {
    if (!m_routerConnected || !m_routerConnection || !m_lobbyModule)
        return false;
    // Messages left from an earlier lobby must go before the flag is set again, or
    // DispatchLobbyQueue would hand them to the new one. The flag is set only if both Prepare and
    // Connect succeed; Connect is not tried after a failed Prepare.
    m_lobbyQueue.Clear();
    m_lobbyModule->Reset();
    m_lobbyConnected =
        m_lobbyModule->Prepare(m_routerConnection, &m_lobbyQueue, m_userName, m_localAddress, m_localNetmask) &&
        m_lobbyModule->Connect(games, static_cast<uint8_t>(flag), static_cast<uint32_t>(value));
    return m_lobbyConnected;
}

// One record exists at a time: a second call fails until MatchResultsDelete. Sending does not
// delete the record, so it can be sent again.
bool CClientCore::MatchResultsCreate(uint32_t matchId) {
    if (m_matchResults)
        return false;
    m_matchResults = new clMatchResults(matchId);
    return m_matchResults != nullptr;
}

bool CClientCore::MatchResultsSetPlayer(const char* name, uint32_t key, uint32_t value) {
    return m_matchResults && m_matchResults->SetPlayer(name, key, value);
}

bool CClientCore::MatchResultsSend(int32_t group, int32_t server) {
    if (!m_matchResults || !m_lobbyModule)
        return false;
    clDataList list;
    m_matchResults->Write(list);
    return m_lobbyModule->MatchResults(group, server, list);
}

bool CClientCore::MatchResultsDelete() {
    if (!m_matchResults)
        return false;
    delete m_matchResults;
    m_matchResults = nullptr;
    return true;
}

bool CClientCore::LadderRequestCreate(const char* game, int32_t value, int32_t ladder) {
    if (!m_routerConnected || !m_routerConnection || !m_persistentModule)
        return false;
    // The service is attached here rather than in the constructor because it needs the router
    // connection. This also attaches it again after ServicePump has detached it. From here on,
    // RouteRouterMessage keeps service replies instead of deleting them.
    m_serviceConnected = m_persistentModule->Attach(m_routerConnection, &m_serviceQueue, m_proxyHandler,
                                                    m_userName, m_version);
    return m_persistentModule->LadderRequestCreate(game, static_cast<uint32_t>(value),
                                                   static_cast<uint32_t>(ladder));
}

// The count is tested before the cast, since -1 would become 4294967295.
bool CClientCore::LadderRequestAddPlayers(const char* const* names, int32_t count, int32_t byName) {
    return m_persistentModule && count > 0 &&
           m_persistentModule->LadderRequestAddPlayers(names, static_cast<uint32_t>(count),
                                                       static_cast<uint32_t>(byName));
}

uint32_t CClientCore::LadderRequestSend() {
    return m_persistentModule ? m_persistentModule->LadderRequestSend() : 0;
}

bool CClientCore::LadderResultSelectRow(uint32_t request, uint32_t row) {
    return m_persistentModule && m_persistentModule->LadderResultSelectRow(request, row);
}

bool CClientCore::LadderResultGetLong(uint32_t request, const char* field, int32_t& number) {
    return m_persistentModule && m_persistentModule->LadderResultGetLong(request, field, number);
}

bool CClientCore::LadderResultGetString(uint32_t request, const char* field, char* buffer) {
    return m_persistentModule && m_persistentModule->LadderResultGetString(request, field, buffer);
}

bool CClientCore::LadderResultRelease(uint32_t request) {
    if (!m_persistentModule)
        return false;
    m_persistentModule->LadderResultRelease(request);
    return true;
}

bool CClientCore::SetLoginCallbacks(clLoginCallbacks* target) {
    if (m_loginModule)
        m_loginModule->SetLoginCallbacks(target);
    return true;
}

bool CClientCore::SetFriendsCallbacks(clFriendsCallbacks* target) {
    if (m_friendsModule)
        m_friendsModule->SetFriendsCallbacks(target);
    return true;
}

// The persistent-data and ladder module keeps these targets once it exists;
// until then no reply can reach them.
bool CClientCore::SetLobbyCallbacks(clLobbyCallbacks* target) {
    if (m_lobbyModule)
        m_lobbyModule->SetCallbacks(target);
    return true;
}

bool CClientCore::SetPersistentCallbacks(clPersistentCallbacks* target) {
    if (m_persistentModule)
        m_persistentModule->SetPersistentCallbacks(target);
    return true;
}

bool CClientCore::SetLadderQueryCallbacks(clLadderQueryCallbacks* target) {
    if (m_persistentModule)
        m_persistentModule->SetLadderQueryCallbacks(target);
    return true;
}

// Takes over the message: it ends up in a queue or is deleted at the bottom. A success or fail
// reply has a general id of its own, so the first byte of its list names the request it answers
// and picks the queue; a fail reply whose list starts with 19 goes to Login. Without a list the id
// stays 0.
void CClientCore::RouteRouterMessage(CCurMessage* message) {
    if (!message)
        return;
    uint8_t routingId = message->GetId();
    if (routingId == CurMessageIds::kSuccess || routingId == CurMessageIds::kFail) {
        routingId = 0;
        if (message->GetList())
            message->GetList()->GetBinary(0, &routingId, 1);
    }
    switch (QueueOf(routingId)) {
    case RouterQueue::Login:
        if (m_loginQueue) {
            m_loginQueue->Push(message);
            return;
        }
        break;
    case RouterQueue::Service:
        // Service replies are only kept while the service module is attached.
        if (m_serviceConnected) {
            // The sub-id is read first because the message belongs to the queue after the push.
            // The push must come before the handlers: they get no message as an argument and
            // depend on the queue the module was attached with.
            const uint16_t subId = message->GetList() ? CurMessageIds::SubId(message->GetList()) : 0;
            m_serviceQueue.Push(message);
            if (subId == 1 && m_persistentModule)
                m_persistentModule->HandleServiceAnswer();
            else if (subId == 2 && m_persistentModule)
                m_persistentModule->HandleAdmissionAnswer();
            return;
        }
        break;
    case RouterQueue::Lobby:
        if (m_lobbyConnected && m_lobbyModule) {
            const uint16_t subId = CurMessageIds::SubId(message->GetList());
            m_lobbyQueue.Push(message);
            if (subId == CLobbyModule::kServerJoin)
                m_lobbyModule->HandleServerJoin();
            else if (subId == CLobbyModule::kServerRemoved)
                m_lobbyModule->HandleServerRemoved();
            return;
        }
        break;
    case RouterQueue::Friends:  // no pump reads friends replies: they would pile up
    case RouterQueue::None: break;
    }
    delete message;
}

// Pump answers true while the router connection lives. On a loss the connection and its flag are
// cleared first, then the modules are told, the log-in module last. m_lobbyConnected stays set, as
// LobbyEngine finishes the lobby itself.
void CClientCore::Watchdog(int32_t receiveBudget) {
    if (m_lobbyConnected && m_lobbyModule)
        m_lobbyModule->CheckServers();
    if (!m_routerConnected || !m_routerConnection || m_routerConnection->Pump(receiveBudget))
        return;
    delete m_routerConnection;
    m_routerConnection = nullptr;
    m_routerConnected = false;
    if (m_serviceConnected && m_persistentModule)
        m_persistentModule->CloseAll();
    if (m_friendsModule)
        m_friendsModule->Detach();
    if (m_lobbyConnected && m_lobbyModule)
        m_lobbyModule->RouterLost();
    if (!m_loginModule)
        return;
    // Must come before ConnectionLost: if the callback connects again, a later Detach would drop
    // the new connection.
    m_loginModule->Detach();
    m_loginModule->Attach(nullptr, m_loginQueue);
    // Last, so that the game may connect again from the callback.
    m_loginModule->ConnectionLost();
}

void CClientCore::PollRouter(int32_t receiveBudget) {
    if (!m_routerConnected || !m_routerConnection)
        return;
    // The results below are added up, so each call counts the time since the one before; this
    // first call discards the time before the loop. The budget is tested after each message, so at
    // least one is handled even with a budget of 0. With a budget of 10 and 4 ms a message, the
    // totals 4, 8 and 12 stop it after the third. The other timed loops work the same way.
    m_stopwatch.GetElapsedMilliseconds();
    int64_t total = 0;
    while (CCurMessage* message = m_routerConnection->Receive()) {
        RouteRouterMessage(message);
        total += m_stopwatch.GetElapsedMilliseconds();
        if (total > receiveBudget)
            return;
    }
}

// Uses the module and queue untested; DispatchLoginQueue has checked both.
void CClientCore::DispatchLogin(uint16_t id) {
    CLoginModule& module = *m_loginModule;
    switch (id) {
    case CLoginModule::kNewUserRequest: module.HandleNewUserRequest(); return;
    case CLoginModule::kPlayerInfo: module.HandlePlayerInfo(); return;
    case CLoginModule::kLoginWaitModule: module.HandleLoginWaitModule(); return;
    case CLoginModule::kJoinWaitModule: module.HandleJoinWaitModule(); return;
    case CLoginModule::kModifyUser: module.HandleModifyUser(); return;
    case CLoginModule::kLogin: module.HandleLogin(); return;
    case CLoginModule::kSystemPage: module.HandleSystemPage(); return;
    case CLoginModule::kMessageOfTheDay: module.HandleMessageOfTheDay(); return;
    default: delete m_loginQueue->Take(id); return;
    }
}

bool CClientCore::LoginEngine(int32_t receiveBudget, int32_t dispatchBudget) {
    Watchdog(receiveBudget);
    // Tested after Watchdog, so a lost connection ends the call here, unless the game has already
    // connected again from the callback; then the call goes on with the new connection.
    if (!m_routerConnected)
        return false;
    PollRouter(receiveBudget);
    if (!m_loginQueue || !m_loginModule)
        return false;
    DispatchLoginQueue(dispatchBudget);
    return true;
}

void CClientCore::DispatchLoginQueue(int32_t dispatchBudget) {
    if (!m_loginQueue || !m_loginModule)
        return;
    m_stopwatch.GetElapsedMilliseconds();
    int64_t total = 0;
    for (uint16_t id = m_loginQueue->PeekId(); id != 0; id = m_loginQueue->PeekId()) {
        // The count shows whether the handler took its message. If 3 were waiting and 3 still are,
        // the message is removed here; otherwise PeekId could return the same id endlessly.
        const size_t before = m_loginQueue->Count();
        DispatchLogin(id);
        // A reply its handler could not take must not hold back the queue.
        if (m_loginQueue->Count() >= before)
            delete m_loginQueue->Take(id);
        total += m_stopwatch.GetElapsedMilliseconds();
        if (total > dispatchBudget)
            return;
    }
}

bool CClientCore::LobbyEngine(int32_t receiveBudget, int32_t dispatchBudget) {
    if (!m_lobbyConnected || !m_lobbyModule)
        return false;
    // Remembered before Watchdog, which can end the lobby through CheckServers or RouterLost. Only
    // a change from connected to not connected counts as an end here, so a lobby that is still
    // connecting is not taken for a lost one.
    const bool wasConnected = m_lobbyModule->Connected();
    Watchdog(receiveBudget);
    bool ended = wasConnected && !m_lobbyModule->Connected();
    if (!ended) {
        PollLobbyServers(receiveBudget);
        ended = !DispatchLobbyQueue(dispatchBudget);
    }
    if (!ended)
        return true;
    // The lobby ended: by notice 43 or by the watchdog.
    m_lobbyConnected = false;
    m_lobbyModule->Reset();
    return false;
}

bool CClientCore::PersistentEngine(int32_t receiveBudget, int32_t dispatchBudget) {
    // Runs before the pump, so that any notice it leaves for Receive is queued and dispatched in
    // this same call.
    if (m_serviceConnected && m_persistentModule)
        m_persistentModule->LadderStep(receiveBudget);
    return ServicePump(dispatchBudget);
}

bool CClientCore::ServicePump(int32_t dispatchBudget) {
    if (!m_serviceConnected || !m_persistentModule)
        return false;
    // Notices are collected in full, outside the budget; only the dispatching below is timed. They
    // join the queue behind the replies already waiting.
    while (CCurMessage* notice = m_persistentModule->Receive())
        m_serviceQueue.Push(notice);
    m_stopwatch.GetElapsedMilliseconds();
    int64_t total = 0;
    for (uint16_t id = m_serviceQueue.PeekId(); id != 0; id = m_serviceQueue.PeekId()) {
        const size_t before = m_serviceQueue.Count();
        // False from Dispatch ends the service: once the flag is cleared, RouteRouterMessage
        // deletes further service replies until LadderRequestCreate attaches the module again.
        if (!m_persistentModule->Dispatch(id)) {
            m_persistentModule->Detach();
            m_serviceConnected = false;
            return false;
        }
        if (m_serviceQueue.Count() >= before)
            delete m_serviceQueue.Take(id);
        total += m_stopwatch.GetElapsedMilliseconds();
        if (total > dispatchBudget)
            break;
    }
    return true;
}

void CClientCore::PollLobbyServers(int32_t receiveBudget) {
    CLobbySrvConnectionList* servers = m_lobbyModule->Servers();
    if (!servers)
        return;
    m_stopwatch.GetElapsedMilliseconds();
    int64_t total = 0;
    while (CCurMessage* message = servers->NextMessage()) {
        // Worked out before the push, which gives the message away. The log-in handler runs at
        // once, without waiting for DispatchLobbyQueue, but needs the reply in the queue first.
        const bool login = CurMessageIds::ReplyId(*message) == CLobbyModule::kServerLogin;
        m_lobbyQueue.Push(message);
        if (login)
            m_lobbyModule->HandleServerLogin();
        total += m_stopwatch.GetElapsedMilliseconds();
        if (total > receiveBudget)
            return;
    }
}

// False once the lobby has ended.
bool CClientCore::DispatchLobbyQueue(int32_t dispatchBudget) {
    m_stopwatch.GetElapsedMilliseconds();
    int64_t total = 0;
    for (uint16_t id = m_lobbyQueue.PeekId(); id != 0; id = m_lobbyQueue.PeekId()) {
        const size_t before = m_lobbyQueue.Count();
        m_lobbyModule->Dispatch(id);
        if (m_lobbyQueue.Count() >= before)
            delete m_lobbyQueue.Take(id);
        // The notice alone is not enough: the module must also report that it is no longer
        // connected. Testing this before the budget means that an end is reported even when time
        // has run out.
        if (id == CLobbyModule::kLobbyEnded && !m_lobbyModule->Connected())
            return false;
        total += m_stopwatch.GetElapsedMilliseconds();
        if (total > dispatchBudget)
            break;
    }
    return true;
}

// Turns a log-in module result into a service message, so ServicePump dispatches it like a reply
// from the router. The layout is (kind, (requestId, list)), with value appended to the caller's
// own list, which is changed by this. For LoginResult(5, kSuccess, list) with two entries in list,
// 5 becomes the third, and the message holds (kSuccess, (kLogin, list)). Any other kind, a null
// list or no current core drops the result.
void CProxyHandler::Result(uint8_t requestId, uint16_t value, uint8_t kind, clDataList* list) {
    CClientCore* core = CClientCore::Current();
    if (!core || !list || (kind != CurMessageIds::kSuccess && kind != CurMessageIds::kFail))
        return;
    list->AddLong(value);
    clDataList inner;
    inner.AddLong(requestId);
    inner.AddList(*list);
    clDataList outer;
    outer.AddLong(kind);
    outer.AddList(inner);
    core->ServiceQueue().Push(new CCurMessage(CurMessageIds::kService, &outer, 0));
}

void CProxyHandler::LoginResult(uint16_t value, uint8_t kind, clDataList* list) {
    Result(CLoginModule::kLogin, value, kind, list);
}

void CProxyHandler::JoinWaitModuleResult(uint16_t value, uint8_t kind, clDataList* list) {
    Result(CLoginModule::kJoinWaitModule, value, kind, list);
}

void CProxyHandler::LoginWaitModuleResult(uint16_t value, uint8_t kind, clDataList* list) {
    Result(CLoginModule::kLoginWaitModule, value, kind, list);
}

// Repacks data of the form (kind, service list) as (kind, (requestId, service list, value)).
// Unlike in Result, value is an entry of its own after the list, and the caller's data is left
// unchanged. The cast keeps the bits, so 4294967295 is stored as -1 and a reader must cast it
// back. Data of another form is dropped without a message.
void CProxyHandler::ServiceMessage(uint16_t requestId, uint32_t value, const clDataList* data) {
    CClientCore* core = CClientCore::Current();
    int32_t kind = 0;
    clDataList* service = nullptr;
    if (!core || !data || !data->GetLong(0, kind))
        return;
    if ((kind != CurMessageIds::kSuccess && kind != CurMessageIds::kFail) || !data->GetListPtr(1, service))
        return;
    clDataList inner;
    inner.AddLong(requestId);
    inner.AddList(*service);
    inner.AddLong(static_cast<int32_t>(value));
    clDataList outer;
    outer.AddLong(kind);
    outer.AddList(inner);
    core->ServiceQueue().Push(new CCurMessage(CurMessageIds::kService, &outer, 0));
}
