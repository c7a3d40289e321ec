/*
 * Maps service names to the proxies that carry them and sees each proxy through admission, log-in,
 * use and closing. AddProxy and AddService fill a table of proxies, each with one connection and
 * its services; the other calls look a service up there by name and two values. OpenService asks
 * the router for admission, Admitted starts the log-in on the connection, and LoggedIn records its
 * success. From then on Poll pumps the connection and watches for its loss. Outcomes the module
 * must hear of are queued as notices, which NextNotice hands out in order.
 */
#include "online/ProxyManager.h"

#include "online/Connection.h"
#include "online/CurMessage.h"
#include "online/DataList.h"
#include "online/ProxyConnection.h"
#include "online/ProxyHandler.h"

#include <cstring>

namespace {

constexpr uint8_t kRouterNibble = 1;
// First value of a list sent to the router: 1 asks for a service, 2 for admission to a proxy.
constexpr int32_t kServiceRequest = 1;
constexpr int32_t kAdmission = 2;
constexpr int32_t kLoginWaitModule = 77;
constexpr int32_t kRefused = 200;
constexpr int32_t kClosed = 201;

// Cuts the text to size - 1 characters and always ends it; null becomes an empty text. The size
// must be at least 1, as size - 1 would wrap at 0.
void CopyText(char* buffer, uint32_t size, const char* text) {
    std::strncpy(buffer, text ? text : "", size - 1);
    buffer[size - 1] = '\0';
}

}  // namespace

struct CProxyManager::Service : public virtual ExtAlloc::OverrideAllocOperators {
    uint16_t id = 0;
    char name[kNameSize] = {};
    uint16_t a = 0;
    uint16_t b = 0;
    bool open = false;

    // The other name is cut just as the stored one was, so a name of 40 characters still finds its
    // 32-character entry. Names that differ only after character 32 therefore count as the same.
    bool Is(const char* otherName, uint16_t otherA, uint16_t otherB) const {
        char cut[kNameSize];
        CopyText(cut, kNameSize, otherName);
        return a == otherA && b == otherB && std::strcmp(name, cut) == 0;
    }
};

struct CProxyManager::Proxy : public virtual ExtAlloc::OverrideAllocOperators {
    char address[kAddressSize] = {};
    uint16_t port = 0;
    uint8_t state = kKnown;
    clProxyConnection* connection = nullptr;
    // Key into `services` of the one opened last; 0 before the first opening, as service ids start
    // at 1.
    uint16_t currentService = 0;
    clPointerMap<uint16_t, Service*> services;

    ~Proxy() { delete connection; }
};

CProxyManager::CProxyManager(CConnection* router, CProxyHandler* receiver, const char* user, const char* version)
    : m_router(router), m_receiver(receiver) {
    CopyText(m_user, kUserSize, user);
    CopyText(m_version, kVersionSize, version);
}

// The connections are closed while their table still exists. Closing can queue notices, so the
// notice list is cleared last.
CProxyManager::~CProxyManager() {
    CloseAll();
    m_proxies.Clear();
    m_notices.Clear();
}

bool CProxyManager::RequestService(const char* name, uint16_t a, uint16_t b) {
    if (!m_router || !name)
        return false;
    clDataList inner;
    inner.AddString(name);
    inner.AddLong(a);
    inner.AddLong(b);
    clDataList list;
    list.AddLong(kServiceRequest);
    list.AddList(inner);
    return m_router->Send(CurMessageIds::kService, kRouterNibble, &list);
}

// An id already in the table answers true and keeps its old address, port and connection.
bool CProxyManager::AddProxy(uint16_t proxyId, const char* address, uint16_t port) {
    if (m_proxies.count(proxyId))
        return true;
    auto* proxy = new Proxy();
    if (!proxy)
        return false;
    CopyText(proxy->address, kAddressSize, address);
    proxy->port = port;
    proxy->connection = new clProxyConnection(proxy->address, port, m_receiver, nullptr, proxyId);
    if (!proxy->connection) {
        delete proxy;
        return false;
    }
    proxy->connection->SetClock(m_clock);
    // Entered only once it has a connection, because Admitted, Poll and SendServiceRequest use the
    // connection without a null check.
    m_proxies[proxyId] = proxy;
    return true;
}

// Answers false for an unknown proxy as well as for a service the proxy already has. The same
// service may be on several proxies; Find then takes the first that qualifies.
bool CProxyManager::AddService(uint16_t proxyId, const char* name, uint16_t a, uint16_t b) {
    const auto it = m_proxies.find(proxyId);
    if (it == m_proxies.end() || !name)
        return false;
    Proxy& proxy = *it->second;
    for (const auto& [id, service] : proxy.services)
        if (service->Is(name, a, b))
            return false;
    auto* service = new Service();
    if (!service)
        return false;
    // One counter serves all proxies. It is raised before use, so the first id is 1 and 0 can mean
    // "none" in ServiceIdOf.
    service->id = ++m_serviceIds;
    CopyText(service->name, kNameSize, name);
    service->a = a;
    service->b = b;
    proxy.services[service->id] = service;
    return true;
}

// The two id outputs are written only on a match, so callers must test the returned proxy before
// using them.
CProxyManager::Proxy* CProxyManager::Find(const char* name, uint16_t a, uint16_t b, bool askedOnly,
                                          uint16_t* proxyId, uint16_t* serviceId) const {
    if (!name)
        return nullptr;
    for (const auto& [id, proxy] : m_proxies) {
        if (askedOnly && proxy->state == kKnown)
            continue;
        for (const auto& [key, service] : proxy->services) {
            if (!service->Is(name, a, b))
                continue;
            if (proxyId)
                *proxyId = id;
            if (serviceId)
                *serviceId = key;
            return proxy;
        }
    }
    return nullptr;
}

// What happens depends on the proxy's state: a known one is asked for, one already asked for only
// gets the service marked open, and a logged-in one also yields a log-in notice. A service on no
// proxy yields a refusal notice and false.
bool CProxyManager::OpenService(const char* name, uint16_t a, uint16_t b) {
    uint16_t proxyId = 0;
    uint16_t serviceId = 0;
    Proxy* proxy = Find(name, a, b, false, &proxyId, &serviceId);
    if (!proxy) {
        ServiceFailed(name, a, b);
        return false;
    }
    if (proxy->state == kKnown) {
        clDataList inner;
        inner.AddLong(proxyId);
        clDataList list;
        list.AddLong(kAdmission);
        list.AddList(inner);
        // If the request cannot be sent, the state stays kKnown and the service stays unopened, so
        // a later call asks again.
        if (!m_router || !m_router->Send(CurMessageIds::kService, kRouterNibble, &list))
            return false;
        proxy->state = kAsked;
    }
    proxy->currentService = serviceId;
    proxy->services[serviceId]->open = true;
    // This proxy's log-in is already over, so the module gets a success notice made here: for
    // proxy 5 it is [38, [77, [5]]].
    if (proxy->state == kLoggedIn) {
        clDataList id;
        id.AddLong(proxyId);
        clDataList inner;
        inner.AddLong(kLoginWaitModule);
        inner.AddList(id);
        Notice(CurMessageIds::kSuccess, inner);
    }
    return true;
}

void CProxyManager::Notice(int32_t kind, const clDataList& inner) {
    clDataList list;
    list.AddLong(kind);
    list.AddList(inner);
    auto* message = new CCurMessage(CurMessageIds::kService, &list, 0);
    if (message)
        m_notices.push_back(message);
}

// The name may be null, since OpenService reports a failed search for a null name through here; it
// is sent as an empty string.
void CProxyManager::NameNotice(int32_t kind, const char* name, uint16_t a, uint16_t b) {
    clDataList inner;
    inner.AddString(name ? name : "");
    inner.AddLong(a);
    inner.AddLong(b);
    Notice(kind, inner);
}

void CProxyManager::ServiceFailed(const char* name, uint16_t a, uint16_t b) {
    NameNotice(kRefused, name, a, b);
}

// Only starts the log-in; the state stays as it is until LoggedIn is called.
bool CProxyManager::Admitted(uint16_t proxyId) {
    const auto it = m_proxies.find(proxyId);
    return it != m_proxies.end() && it->second->connection->Login(m_user, m_version);
}

bool CProxyManager::NotAdmitted(uint16_t proxyId, int32_t /*error*/) {
    const auto it = m_proxies.find(proxyId);
    if (it == m_proxies.end())
        return false;
    // Back to kKnown, so that the next OpenService sends a new admission request.
    it->second->state = kKnown;
    return true;
}

void CProxyManager::LoggedIn(uint16_t proxyId) {
    const auto it = m_proxies.find(proxyId);
    if (it != m_proxies.end())
        it->second->state = kLoggedIn;
}

bool CProxyManager::AnyProxyLoggedIn() const {
    for (const auto& [id, proxy] : m_proxies)
        if (proxy->state == kLoggedIn)
            return true;
    return false;
}

// Also false, with the buffer untouched, when the service last opened has been closed since.
bool CProxyManager::ServiceNameOfProxy(uint16_t proxyId, char* buffer) const {
    const auto it = m_proxies.find(proxyId);
    if (it == m_proxies.end() || !buffer)
        return false;
    const auto service = it->second->services.find(it->second->currentService);
    if (service == it->second->services.end())
        return false;
    CopyText(buffer, kNameSize, service->second->name);
    return true;
}

// The flag is set by OpenService, so this can be true while the proxy is only asked for and not
// yet logged in.
bool CProxyManager::IsServiceOpen(const char* name, uint16_t a, uint16_t b) {
    uint16_t serviceId = 0;
    Proxy* proxy = Find(name, a, b, true, nullptr, &serviceId);
    return proxy && proxy->services[serviceId]->open;
}

// Requests are taken from kAsked on; the connection holds them in its outbox until it is logged
// in. Its request ids start at 1, which leaves 0 for "no proxy".
uint32_t CProxyManager::SendServiceRequest(const char* name, uint16_t a, uint16_t b, uint16_t requestKind,
                                           const clDataList* list) {
    Proxy* proxy = Find(name, a, b, true);
    return proxy ? proxy->connection->QueueRequest(requestKind, list) : 0;
}

bool CProxyManager::Poll(const char* name, uint16_t a, uint16_t b, int32_t budget) {
    uint16_t proxyId = 0;
    Proxy* proxy = Find(name, a, b, true, &proxyId);
    if (!proxy)
        return false;
    // A proxy marked logged in whose connection no longer is has been lost. In kAsked the same
    // connection state is normal, as the log-in is still to come, so the connection is pumped.
    // Closing must come before removal, because it needs the table entry to queue the closed
    // notices.
    if (proxy->state == kLoggedIn && proxy->connection->State() == clProxyConnection::kNotLoggedIn) {
        CloseProxyConnection(proxyId);
        RemoveProxy(proxyId);
        return false;
    }
    proxy->connection->Pump(budget);
    return true;
}

// Queues no closed notice for this service, since the caller asked for the closing. When it was
// the proxy's last one, the connection and the proxy's entry go too.
void CProxyManager::CloseService(const char* name, uint16_t a, uint16_t b) {
    uint16_t proxyId = 0;
    uint16_t serviceId = 0;
    Proxy* proxy = Find(name, a, b, true, &proxyId, &serviceId);
    if (!proxy)
        return;
    proxy->services.EraseKey(serviceId);
    if (!proxy->services.empty())
        return;
    CloseProxyConnection(proxyId);
    RemoveProxy(proxyId);
}

void CProxyManager::CloseServiceWithNotice(uint16_t proxyId, uint16_t serviceId, int32_t notify) {
    const auto it = m_proxies.find(proxyId);
    if (it == m_proxies.end())
        return;
    const auto service = it->second->services.find(serviceId);
    if (service == it->second->services.end())
        return;
    // The notice is built before the erase, while the entry's name and values can still be read.
    // Services never opened, and calls with `notify` other than 1, close silently.
    if (notify == 1 && service->second->open)
        NameNotice(kClosed, service->second->name, service->second->a, service->second->b);
    it->second->services.Erase(service);
}

// Does nothing unless the proxy is logged in. The proxy's entry stays in the table until
// RemoveProxy.
void CProxyManager::CloseProxyConnection(uint16_t proxyId) {
    const auto it = m_proxies.find(proxyId);
    if (it == m_proxies.end() || it->second->state != kLoggedIn)
        return;
    Proxy& proxy = *it->second;
    // Each pass erases one entry, so the first one is looked up afresh instead of keeping an
    // iterator over the erase.
    while (!proxy.services.empty())
        CloseServiceWithNotice(proxyId, proxy.services.begin()->first, 1);
    proxy.connection->Disconnect();
    proxy.state = kKnown;
}

void CProxyManager::RemoveProxy(uint16_t proxyId) {
    m_proxies.EraseKey(proxyId);
}

// CloseProxyConnection leaves the proxy table's entries in place, so this loop may call it while
// walking the table.
void CProxyManager::CloseAll() {
    for (const auto& [id, proxy] : m_proxies)
        CloseProxyConnection(id);
}

CCurMessage* CProxyManager::NextNotice() {
    if (m_notices.empty())
        return nullptr;
    CCurMessage* first = m_notices.front();
    m_notices.pop_front();
    return first;
}

// An unknown proxy answers kKnown, just like one not yet asked for; HasProxy tells them apart.
uint8_t CProxyManager::StateOf(uint16_t proxyId) const {
    const auto it = m_proxies.find(proxyId);
    return it == m_proxies.end() ? static_cast<uint8_t>(kKnown) : it->second->state;
}

clProxyConnection* CProxyManager::ConnectionOf(uint16_t proxyId) const {
    const auto it = m_proxies.find(proxyId);
    return it == m_proxies.end() ? nullptr : it->second->connection;
}

uint16_t CProxyManager::ServiceIdOf(uint16_t proxyId, const char* name, uint16_t a, uint16_t b) const {
    const auto it = m_proxies.find(proxyId);
    if (it == m_proxies.end() || !name)
        return 0;
    for (const auto& [id, service] : it->second->services)
        if (service->Is(name, a, b))
            return id;
    return 0;
}
