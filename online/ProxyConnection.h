#pragma once

#include "online/ConnectElem.h"
#include "online/PointerList.h"
#include "online/Stopwatch.h"

#include <cstdint>

class clDataList;
class clProxyHandler;
class clTraceLog;

// A request waiting in a proxy connection's outbox; owns its body.
class clProxyMessage : public virtual ExtAlloc::OverrideAllocOperators {
public:
    clProxyMessage(uint16_t id, clDataList* body) : m_id(id), m_body(body) {}
    clProxyMessage(const clProxyMessage&) = delete;
    clProxyMessage& operator=(const clProxyMessage&) = delete;
    virtual ~clProxyMessage();
    uint16_t Id() const { return m_id; }
    const clDataList* Body() const { return m_body; }

private:
    uint16_t m_id;
    clDataList* m_body;
};

// A connection to a service module through the service's proxy: LOGIN at the
// proxy, JOINWAITMODULE for a ticket and a wait module, a move to the wait
// module and LOGINWAITMODULE there. Once logged in (state 2) the queued
// service requests (204) go out in order from `Pump`, and every result and
// service reply goes to the reply receiver. With a trace log (not owned)
// every received message and event is written to it. No thread: the owner pumps.
class clProxyConnection : public clConnectElem {
public:
    static constexpr uint32_t kFlags = 0x22;
    static constexpr uint32_t kKeepAlive = 30;
    static constexpr uint8_t kSource = 8;
    static constexpr uint8_t kDestination = 11;
    static constexpr uint32_t kTimeout = 105;
    static constexpr uint8_t kLogin = 102;
    static constexpr uint8_t kJoinWaitModule = 93;
    static constexpr uint8_t kLoginWaitModule = 77;
    static constexpr uint8_t kService = 204;
    static constexpr uint32_t kTicketSize = 16;
    static constexpr uint32_t kHostSize = 132;

    enum State : uint32_t { kNotLoggedIn = 0, kLoggingIn = 1, kLoggedIn = 2 };

    clProxyConnection(const char* host, uint16_t port, clProxyHandler* receiver, clTraceLog* trace,
                      uint16_t connectionId);
    ~clProxyConnection() override;

    bool Disconnect() override;
    virtual void LoginResult(uint8_t kind, clDataList* list);
    virtual void JoinWaitModuleResult(uint8_t kind, clDataList* list);
    virtual void LoginWaitModuleResult(uint8_t kind, clDataList* list);
    virtual void ServiceMessage(uint16_t requestKind, uint32_t requestId, clDataList* list);

    // Connects to the proxy and sends LOGIN; false when it cannot connect.
    bool Login(const char* user, const char* version);
    // Queues [kind, id, copy of list] as a 204; answers the request id.
    uint32_t QueueRequest(uint16_t requestKind, const clDataList* list);
    // Sends what the state allows and hands received replies on, for about
    // the budget; false when not logged in or the connection broke.
    bool Pump(int32_t budget);
    // One received message (38, 39 or 204 count); what Pump does with each.
    void HandleMessage(uint8_t id, const clDataList& body);

    void SetCounter(clStopwatch::CounterSource source) { m_stopwatch = clStopwatch(source); }
    uint32_t State() const { return m_state; }
    const char* Host() const { return m_host; }
    uint16_t Port() const { return static_cast<uint16_t>(m_port); }
    uint16_t ConnectionId() const { return m_connectionId; }
    size_t OutboxCount() const { return m_outbox.size(); }

private:
    bool SendOutbox();
    void HandleResult(uint8_t kind, const clDataList& body);
    void OnLogin(uint8_t kind, clDataList* list);
    void OnJoinWaitModule(uint8_t kind, clDataList* list);
    void OnLoginWaitModule(uint8_t kind, clDataList* list);
    void Trace(const char* format, ...);

    char m_host[kHostSize] = {};
    uint32_t m_port;
    uint32_t m_state = kNotLoggedIn;
    clProxyHandler* m_receiver;
    uint32_t m_nextRequestId = 1;
    clPointerList<clProxyMessage*> m_outbox;
    clTraceLog* m_trace;
    uint16_t m_connectionId;
    clStopwatch m_stopwatch;
};
