#pragma once

#include "online/ExtAlloc.h"
#include "online/PointerList.h"
#include "online/PointerMap.h"

#include <cstdint>

class CConnection;
class CCurMessage;
class CProxyHandler;
class clDataList;
class clProxyConnection;
class clSecondsClock;

// The service proxies of the persistent-data and ladder module: which proxy
// carries which named service (found by name and its two variant values),
// the router messages that ask for a service and for admission to a proxy,
// and the notices the module reads as service replies (204 messages:
// [38, [77, [proxy id]]] logged in, [200, [name, a, b]] refused,
// [201, [name, a, b]] closed). Game thread only.
class CProxyManager : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr uint32_t kNameSize = 33;
    static constexpr uint32_t kAddressSize = 129;
    static constexpr uint32_t kUserSize = 16;
    static constexpr uint32_t kVersionSize = 33;
    enum ProxyState : uint8_t { kKnown = 0, kAsked = 1, kLoggedIn = 2 };

    CProxyManager(CConnection* router, CProxyHandler* receiver, const char* user, const char* version);
    CProxyManager(const CProxyManager&) = delete;
    CProxyManager& operator=(const CProxyManager&) = delete;
    virtual ~CProxyManager();

    // Asks the router which proxies carry the service: [1, [name, a, b]].
    bool RequestService(const char* name, uint16_t a, uint16_t b);
    bool AddProxy(uint16_t proxyId, const char* address, uint16_t port);
    bool AddService(uint16_t proxyId, const char* name, uint16_t a, uint16_t b);
    bool OpenService(const char* name, uint16_t a, uint16_t b);
    void ServiceFailed(const char* name, uint16_t a, uint16_t b);
    bool Admitted(uint16_t proxyId);
    bool NotAdmitted(uint16_t proxyId, int32_t error);
    void LoggedIn(uint16_t proxyId);
    bool AnyProxyLoggedIn() const;
    // The name of the service last opened on the proxy; `buffer` holds kNameSize bytes.
    bool ServiceNameOfProxy(uint16_t proxyId, char* buffer) const;
    bool IsServiceOpen(const char* name, uint16_t a, uint16_t b);
    // Queues the request on the service's proxy; its request id, 0 when none serves it.
    uint32_t SendServiceRequest(const char* name, uint16_t a, uint16_t b, uint16_t requestKind,
                                const clDataList* list);
    bool Poll(const char* name, uint16_t a, uint16_t b, int32_t budget);
    void CloseService(const char* name, uint16_t a, uint16_t b);
    void CloseServiceWithNotice(uint16_t proxyId, uint16_t serviceId, int32_t notify);
    void CloseProxyConnection(uint16_t proxyId);
    void RemoveProxy(uint16_t proxyId);
    void CloseAll();
    // The oldest notice, handed to the caller; null when none.
    CCurMessage* NextNotice();

    // Tests: the clock of proxy connections made from now on, and the table.
    void SetClock(clSecondsClock* clock) { m_clock = clock; }
    bool HasProxy(uint16_t proxyId) const { return m_proxies.count(proxyId) != 0; }
    uint8_t StateOf(uint16_t proxyId) const;
    clProxyConnection* ConnectionOf(uint16_t proxyId) const;
    // The service's id on the proxy, 0 when it has none of that name and values.
    uint16_t ServiceIdOf(uint16_t proxyId, const char* name, uint16_t a, uint16_t b) const;
    size_t NoticeCount() const { return m_notices.size(); }

private:
    struct Service;
    struct Proxy;
    // The proxy carrying the service, in ascending id; with `askedOnly`
    // only proxies in state 1 or 2 count.
    Proxy* Find(const char* name, uint16_t a, uint16_t b, bool askedOnly, uint16_t* proxyId = nullptr,
                uint16_t* serviceId = nullptr) const;
    void Notice(int32_t kind, const clDataList& inner);
    void NameNotice(int32_t kind, const char* name, uint16_t a, uint16_t b);

    uint16_t m_serviceIds = 0;
    CConnection* m_router;
    CProxyHandler* m_receiver;
    clPointerList<CCurMessage*> m_notices;
    clPointerMap<uint16_t, Proxy*> m_proxies;
    char m_user[kUserSize] = {};
    char m_version[kVersionSize] = {};
    clSecondsClock* m_clock = nullptr;
};
