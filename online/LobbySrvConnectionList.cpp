/*
 * Carries lobby requests to per-server connections that are opened on demand, and produces local
 * replies when that fails. SendToServer either sends at once or parks the request in m_pending and
 * asks the router for a join; OpenServer then connects and logs in, and OnServerLoggedIn sends
 * what was parked. Failures and lost servers go into m_local, which NextMessage empties before it
 * reads from the connections. A server's state gates these steps, so they must run in that order.
 * Check needs to be called regularly, because idle closing and the end of an empty list are timed
 * there.
 */
#include "online/LobbySrvConnectionList.h"

#include "online/CurMessage.h"
#include "online/DataList.h"
#include "online/SecondsClock.h"

#include <algorithm>
#include <cstring>

namespace {

// Null is stored as an empty text. strncpy writes no terminator when the source fills the buffer,
// so the last byte is set by hand: a 16-byte target keeps at most 15 characters.
void CopyText(char* target, uint32_t size, const char* text) {
    if (!text)
        text = "";
    std::strncpy(target, text, size - 1);
    target[size - 1] = '\0';
}

// strnlen stops after kHostChars, so a host that fills its 128 characters without a terminator is
// not read past its end. Null gives an empty host.
ExtAlloc::string CutHost(const char* host) {
    if (!host)
        return {};
    return ExtAlloc::string(host, strnlen(host, CLobbySrvConnectionList::kHostChars));
}

}  // namespace

CLobbySrvConnectionList::CLobbySrvConnectionList(CConnection* router) : m_router(router) {}

CLobbySrvConnectionList::~CLobbySrvConnectionList() {
    m_pending.clear();
    m_local.clear();
    m_servers.clear();
}

void CLobbySrvConnectionList::SetIdentity(const char* user, const char* address, const char* netmask) {
    CopyText(m_user, kUserSize, user);
    CopyText(m_address, kAddressSize, address);
    CopyText(m_netmask, kAddressSize, netmask);
}

// The pointer is kept here for Now() and also handed to the base, so that both measure time by the
// same clock.
void CLobbySrvConnectionList::SetClock(clSecondsClock* clock) {
    m_clock = clock;
    CConnectionList::SetClock(clock);
}

uint32_t CLobbySrvConnectionList::Now() {
    return (m_clock ? *m_clock : clSecondsClock::System()).Now();
}

CLobbySrvConnectionList::Server* CLobbySrvConnectionList::FindServer(int32_t server) {
    auto it = m_servers.find(server);
    return it == m_servers.end() ? nullptr : &it->second;
}

const CLobbySrvConnectionList::Server* CLobbySrvConnectionList::FindServer(int32_t server) const {
    auto it = m_servers.find(server);
    return it == m_servers.end() ? nullptr : &it->second;
}

int32_t CLobbySrvConnectionList::ServerState(int32_t server) const {
    const Server* record = FindServer(server);
    return record ? record->state : -1;
}

// operator[] creates the record when the server is new, with no host and state 0, which is enough
// for SendToServer to request a join later. A group is stored once, so OnServerLost queues a
// single removal notice for it.
bool CLobbySrvConnectionList::RegisterGroup(int32_t group, int32_t server) {
    Server& record = m_servers[server];
    if (std::find(record.groups.begin(), record.groups.end(), group) == record.groups.end())
        record.groups.push_back(group);
    return true;
}

bool CLobbySrvConnectionList::UnregisterGroup(int32_t group, int32_t server) {
    Server* record = FindServer(server);
    if (!record)
        return false;
    auto it = std::find(record->groups.begin(), record->groups.end(), group);
    if (it == record->groups.end())
        return false;
    record->groups.erase(it);
    return true;
}

bool CLobbySrvConnectionList::HasServer(int32_t server) const {
    return FindServer(server) != nullptr;
}

bool CLobbySrvConnectionList::IsServerLoggedIn(int32_t server) const {
    const Server* record = FindServer(server);
    return record && record->state == 2;
}

bool CLobbySrvConnectionList::AddServer(int32_t server, const char* host, uint16_t port) {
    if (HasServer(server))
        return false;
    Server& record = m_servers[server];
    record.host = CutHost(host);
    record.port = port;
    return true;
}

// Only host and port change; state and groups stay, so an address arriving during a join does not
// disturb the join.
bool CLobbySrvConnectionList::UpdateServer(int32_t server, const char* host, uint16_t port) {
    Server* record = FindServer(server);
    if (!record)
        return false;
    record->host = CutHost(host);
    record->port = port;
    return true;
}

std::unique_ptr<clDataList> CLobbySrvConnectionList::Frame(int32_t lobbyId, const clDataList& list) {
    std::unique_ptr<clDataList> body(new clDataList());
    if (!body)
        return nullptr;
    body->AddLong(lobbyId);
    body->AddList(list);
    return body;
}

bool CLobbySrvConnectionList::RequestServerJoin(int32_t server) {
    Server* record = FindServer(server);
    if (!record || !m_router)
        return false;
    clDataList data;
    data.AddLong(server);
    auto body = Frame(kServerJoin, data);
    if (!body || !m_router->Send(kLobbyMessage, kRouterDestination, body.get()))
        return false;
    // State 1 is set only after the router connection accepted the request. After a refusal the
    // state stays as it was, so from state 0 the next SendToServer asks again.
    record->state = 1;
    return true;
}

bool CLobbySrvConnectionList::OpenServer(int32_t server, const char* host, uint16_t port, uint8_t option8,
                                         uint32_t option32) {
    if (HasServer(server))
        UpdateServer(server, host, port);
    else if (!AddServer(server, host, port))
        return false;
    Server* record = FindServer(server);
    // Opening needs a requested join (state 1) and no existing connection. A server first added by
    // this call has state 0, so it is recorded but not connected.
    if (Find(server) || record->state != 1)
        return false;
    if (!AddConnection(record->host.c_str(), port, kServerDestination, kKeepAliveSeconds, server, 0)) {
        FailPending(server, kErrorOpen);
        return false;
    }
    clDataList login;
    login.AddString(m_user);
    login.AddLong(option8 ? 1 : 0);
    login.AddString(m_address);
    login.AddString(m_netmask);
    // Only the low 16 bits are sent: 0x12345 goes out as 0x2345.
    login.AddLong(static_cast<int32_t>(option32 & 0xFFFF));
    if (!SendTo(server, kServerLogin, kServerDestination, &login)) {
        FailPending(server, kErrorLogin);
        return false;
    }
    return true;
}

bool CLobbySrvConnectionList::OnServerLoggedIn(int32_t server) {
    Server* record = FindServer(server);
    if (!record)
        return false;
    // Parked requests leave in the order they were made, and those for other servers stay parked.
    // erase returns the next element, so the iterator is advanced by hand only for skipped
    // records.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->server != server) {
            ++it;
            continue;
        }
        SendTo(server, kLobbyMessage, it->destination, it->body.get());
        it = m_pending.erase(it);
    }
    record->state = 2;
    return true;
}

void CLobbySrvConnectionList::DropLocal(int32_t server) {
    m_local.remove_if([server](const Record& record) { return record.server == server; });
}

void CLobbySrvConnectionList::QueueLocal(int32_t group, int32_t server, uint8_t destination, int32_t lobbyId,
                                         const clDataList& list) {
    auto body = Frame(lobbyId, list);
    if (!body)
        return;
    m_local.push_back(Record{group, server, kLobbyMessage, destination, std::move(body)});
}

// Builds a nested reply that names the failed request. Request 9 for group 7 on an unknown server
// becomes [39, [9, [19, 7]]]: fail id, request id, then error and group.
void CLobbySrvConnectionList::QueueFailure(int32_t group, int32_t server, uint8_t destination, int32_t lobbyId,
                                           int32_t error) {
    clDataList data;
    data.AddLong(error);
    data.AddLong(group);
    clDataList result;
    result.AddLong(lobbyId);
    result.AddList(data);
    QueueLocal(group, server, destination, kFail, result);
}

void CLobbySrvConnectionList::FailPending(int32_t server, int32_t error) {
    Server* record = FindServer(server);
    if (!record)
        return;
    // Back to state 0, so that a later request without a connection starts a new join.
    record->state = 0;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->server != server) {
            ++it;
            continue;
        }
        int32_t lobbyId = 0;
        // Element 0 of the framed body is the lobby id of the request, which the failure reply has
        // to name.
        it->body->GetLong(0, lobbyId);
        // One reply per server: the last pending request's stands.
        DropLocal(server);
        QueueFailure(it->group, server, it->destination, lobbyId, error);
        it = m_pending.erase(it);
    }
}

bool CLobbySrvConnectionList::SendToServer(int32_t group, int32_t server, int32_t lobbyId, uint8_t destination,
                                           const clDataList& list) {
    Server* record = FindServer(server);
    if (!record) {
        DropLocal(server);
        QueueFailure(group, server, destination, lobbyId, kErrorUnknown);
        return false;
    }
    auto body = Frame(lobbyId, list);
    if (!body)
        return false;
    // Without a connection the request is parked. Only state 0 triggers a join request; in state 1
    // one is already under way, so several quick requests cause a single join.
    if (!Find(server)) {
        if (record->state == 0)
            RequestServerJoin(server);
        m_pending.push_back(Record{group, server, kLobbyMessage, destination, std::move(body)});
        return true;
    }
    // Traffic to a server without groups restarts its idle time; the next Check begins counting
    // anew.
    if (record->groups.empty())
        record->idleSince = 0;
    return SendTo(server, kLobbyMessage, destination, body.get());
}

bool CLobbySrvConnectionList::SendToAllServers(int32_t lobbyId, uint8_t destination, const clDataList& list) {
    auto body = Frame(lobbyId, list);
    return body && SendToAll(kLobbyMessage, destination, body.get());
}

// The record survives with state 0, so the server stays known and can be joined again. Keeping it
// also lets Check call this while iterating over m_servers.
bool CLobbySrvConnectionList::CloseServer(int32_t server) {
    Server* record = FindServer(server);
    if (!record || !Find(server))
        return false;
    record->state = 0;
    record->idleSince = 0;
    return RemoveConnection(server);
}

bool CLobbySrvConnectionList::OnServerLost(int32_t server) {
    Server* record = FindServer(server);
    if (!record)
        return false;
    clDataList notice;
    for (int32_t group : record->groups) {
        notice.Clear();
        notice.AddLong(group);
        notice.AddLong(server);
        QueueLocal(group, server, 0, kGroupRemove, notice);
    }
    record->groups.clear();
    // Only a server that had finished its login is reported as lost. This must be read before the
    // erase below, which destroys the record.
    if (record->state == 2) {
        notice.Clear();
        notice.AddLong(server);
        QueueLocal(0, server, 0, kServerLost, notice);
    }
    // A connection not yet logged in goes too: none may outlive its record.
    RemoveConnection(server);
    m_servers.erase(server);
    if (m_servers.empty()) {
        notice.Clear();
        notice.AddLong(server);
        // Queued under server 0 instead of the lost one, so that taking the server's own notice
        // (group 0, same server) does not remove this one as well.
        QueueLocal(0, 0, 0, kLobbyEnded, notice);
    }
    return true;
}

bool CLobbySrvConnectionList::CloseAll() {
    // Each pass erases the first record, so the loop ends. The notices queued on the way remain
    // for NextMessage.
    while (!m_servers.empty())
        OnServerLost(m_servers.begin()->first);
    return true;
}

CCurMessage* CLobbySrvConnectionList::NextMessage() {
    if (m_local.empty())
        return Receive();
    const Record& first = m_local.front();
    auto* message =
        new CCurMessage(static_cast<uint8_t>(first.id), first.body.get(), static_cast<uint32_t>(first.server));
    // Copied because remove_if destroys the record that `first` refers to, while the predicate
    // still needs both values.
    const int32_t group = first.group;
    const int32_t server = first.server;
    // Removes each queued record with the same group and server, not just the first. Losing
    // logged-in server 5 with groups 7 and 8 as the last server queues (7,5), (8,5), (0,5) and
    // (0,0); the pairs differ, so all four are delivered.
    m_local.remove_if([&](const Record& record) { return record.server == server && record.group == group; });
    return message;
}

bool CLobbySrvConnectionList::Check() {
    // Id 0 means that no connection has failed. A failed connection without a server record is
    // removed directly; if that fails too, the loop stops, since the same id could come back
    // forever.
    for (int32_t failed = FirstFailedId(); failed != 0; failed = FirstFailedId())
        if (!OnServerLost(failed) && !RemoveConnection(failed))
            break;
    const uint32_t now = Now();
    if (m_servers.empty() && m_local.empty()) {
        // Zero means the count has not started. Started at 100, the list still reports true at 105
        // and false at 106. Waiting local messages hold the count back, so final notices can be
        // collected first.
        if (m_emptySince == 0)
            m_emptySince = now;
        return now - m_emptySince <= kEmptySeconds;
    }
    m_emptySince = 0;
    for (auto& [server, record] : m_servers) {
        // Idle time counts only for logged-in servers without groups; any other condition resets
        // it. Counting from 100, the server is still open at 130 and closed at 131.
        if (record.state != 2 || !record.groups.empty()) {
            record.idleSince = 0;
            continue;
        }
        if (record.idleSince == 0)
            record.idleSince = now;
        else if (now - record.idleSince > kIdleSeconds)
            CloseServer(server);
    }
    return true;
}
