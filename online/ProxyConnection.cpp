/*
 * Takes one connection through a login in two stages and then carries service requests over it.
 * Login connects to the proxy and sends the user; the answers, read in Pump, lead to a join
 * request, a move to the wait module's host and a second login with the ticket received. m_state
 * steers this: kNotLoggedIn makes Pump answer false, and service requests wait in the outbox until
 * kLoggedIn. Pump has to be called repeatedly, as sending the outbox and handling answers both
 * happen there. Results go on to the receiver, if there is one.
 */
#include "online/ProxyConnection.h"

#include "online/CurMessage.h"
#include "online/DataList.h"
#include "online/GSMessage.h"
#include "online/ProxyHandler.h"
#include "online/TraceLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kTraceLevel = 5;
constexpr const char* kModule = "PROXY";
// Received messages and the connection's own events carry one tag.
constexpr const char* kReceived = "RCV";

// A text item that fits `size` bytes with its NUL; false when absent or longer.
bool ReadText(const clDataList& list, uint32_t position, char* buffer, uint32_t size) {
    const char* text = nullptr;
    // The NUL needs room too: a 16-byte buffer takes 15 characters, not 16. The buffer is
    // untouched on false.
    if (!list.GetStringPtr(position, text) || !text || std::strlen(text) >= size)
        return false;
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return true;
}

}  // namespace

// The message owns its body, so erasing it from the outbox frees both.
clProxyMessage::~clProxyMessage() {
    delete m_body;
}

clProxyConnection::clProxyConnection(const char* host, uint16_t port, clProxyHandler* receiver,
                                     clTraceLog* trace, uint16_t connectionId)
    : clConnectElem(kFlags, kKeepAlive, kSource, kDestination, kTimeout, 0, 0),
      m_port(port),
      m_receiver(receiver),
      m_trace(trace),
      m_connectionId(connectionId) {
    if (host) {
        // strncpy writes no NUL when the host fills the room, hence the explicit one; a longer
        // host is cut.
        std::strncpy(m_host, host, kHostSize - 1);
        m_host[kHostSize - 1] = '\0';
    }
}

clProxyConnection::~clProxyConnection() = default;

// Resetting the state makes the next Pump answer false. Queued messages stay in the outbox.
bool clProxyConnection::Disconnect() {
    clConnectElem::Disconnect();
    m_state = kNotLoggedIn;
    return true;
}

void clProxyConnection::LoginResult(uint8_t kind, clDataList* list) {
    if (m_receiver)
        m_receiver->LoginResult(m_connectionId, kind, list);
}

void clProxyConnection::JoinWaitModuleResult(uint8_t kind, clDataList* list) {
    if (m_receiver)
        m_receiver->JoinWaitModuleResult(m_connectionId, kind, list);
}

void clProxyConnection::LoginWaitModuleResult(uint8_t kind, clDataList* list) {
    if (m_receiver)
        m_receiver->LoginWaitModuleResult(m_connectionId, kind, list);
}

// Owns `list` and frees it after the receiver's call, in contrast to the three result methods
// above, which pass on a list they do not own.
void clProxyConnection::ServiceMessage(uint16_t requestKind, uint32_t requestId, clDataList* list) {
    if (m_receiver)
        m_receiver->ServiceMessage(requestKind, requestId, list);
    delete list;
}

// True means that the connection stands and the login was sent, not that it was accepted; that
// comes later, through LoginResult during a Pump.
bool clProxyConnection::Login(const char* user, const char* version) {
    if (!Connect(m_host, static_cast<uint16_t>(m_port), 0)) {
        Trace("Connection to proxy @ %s:%d failed", m_host, static_cast<int>(m_port));
        return false;
    }
    clDataList body;
    body.AddString(user ? user : "");
    body.AddString(version ? version : "");
    SendServiceMessage(kLogin, kSource, kDestination, &body);
    m_state = kLoggingIn;
    return true;
}

// Can be called in any state, since it just queues. The body is [requestKind, requestId, list],
// the form HandleMessage reads on the way back; a null list becomes an empty one so that item 2 is
// present. 0 means that nothing was queued.
uint32_t clProxyConnection::QueueRequest(uint16_t requestKind, const clDataList* list) {
    const uint32_t requestId = m_nextRequestId++;
    auto* body = new clDataList();
    if (!body)
        return 0;
    body->AddLong(requestKind);
    body->AddLong(static_cast<int32_t>(requestId));
    body->AddList(list ? *list : clDataList());
    auto* message = new clProxyMessage(kService, body);
    if (!message) {
        delete body;
        return 0;
    }
    m_outbox.push_back(message);
    return requestId;
}

bool clProxyConnection::SendOutbox() {
    // An empty outbox is a success even without a login; false needs a waiting message.
    if (m_outbox.empty())
        return true;
    if (m_state == kNotLoggedIn)
        return false;
    for (auto it = m_outbox.begin(); it != m_outbox.end();) {
        clProxyMessage* message = *it;
        // Service requests stay queued, in their order, until the second login is done; other
        // messages pass them.
        if (message->Id() == kService && m_state != kLoggedIn) {
            ++it;
            continue;
        }
        SendServiceMessage(static_cast<uint8_t>(message->Id()), kSource, kDestination, message->Body());
        // The list's own Erase destroys the message along with its entry and gives the next
        // position, so the loop must not advance again.
        it = m_outbox.Erase(it);
    }
    return true;
}

bool clProxyConnection::Pump(int32_t budget) {
    m_stopwatch.GetElapsedMilliseconds();
    if (m_state == kNotLoggedIn)
        return false;
    // The state was checked just above, so SendOutbox answers true here and it is a failed Poll
    // that closes the connection.
    if (!SendOutbox() || !Poll(budget)) {
        Disconnect();
        return false;
    }
    int64_t total = 0;
    // A handler may disconnect (and a move to the wait module reconnects):
    // the loop reads whatever the element holds after each message.
    while (clMessage* message = ReceiveTcpMessage()) {
        if (m_trace)
            m_trace->TraceMessage(kTraceLevel, "", kModule, kReceived, *message);
        // A message of another type, or one without a body, is dropped.
        if (auto* service = dynamic_cast<clGSMessage*>(message); service && service->GetBody())
            HandleMessage(service->GetId(), *service->GetBody());
        // The body goes with the message, so the lists passed to the result methods are valid
        // during the call and no longer.
        delete message;
        total += m_stopwatch.GetElapsedMilliseconds();
        // Tested after each message, so at least one waiting message is handled even with budget
        // 0. With budget 10 and readings of 6 and 6 the loop stops after the second, at 12; the
        // rest waits for the next Pump.
        if (total > budget)
            break;
    }
    // True even if a handler disconnected in the loop; the next Pump then answers false.
    return true;
}

void clProxyConnection::HandleMessage(uint8_t id, const clDataList& body) {
    if (id == CurMessageIds::kSuccess || id == CurMessageIds::kFail) {
        HandleResult(id, body);
        return;
    }
    if (id != kService)
        return;
    int32_t requestKind = 0;
    int32_t requestId = 0;
    clDataList* list = nullptr;
    if (!body.GetLong(0, requestKind) || !body.GetLong(1, requestId) || !body.GetListPtr(2, list))
        return;
    // ServiceMessage frees the list it gets, while this one belongs to the message that Pump
    // deletes; without the copy it would be freed twice.
    auto* copy = new clDataList(*list);
    if (copy)
        ServiceMessage(static_cast<uint16_t>(requestKind), static_cast<uint32_t>(requestId), copy);
}

void clProxyConnection::HandleResult(uint8_t kind, const clDataList& body) {
    clDataBin* request = nullptr;
    clDataList* list = nullptr;
    // The body is [one-byte binary, list]. The byte tells which request is answered, while `kind`
    // tells just success or failure; the size check makes reading byte 0 valid.
    if (!body.GetBinaryPtr(0, request) || request->Bytes().size() != 1 || !body.GetListPtr(1, list))
        return;
    switch (request->Bytes()[0]) {
    case kLogin: OnLogin(kind, list); return;
    case kJoinWaitModule: OnJoinWaitModule(kind, list); return;
    case kLoginWaitModule: OnLoginWaitModule(kind, list); return;
    default: return;
    }
}

void clProxyConnection::OnLogin(uint8_t kind, clDataList* list) {
    if (kind == CurMessageIds::kFail) {
        int32_t error = 0;
        list->GetLong(0, error);
        Trace("GSFAIL when receiving LOGIN (%d)", error);
        // Disconnecting first lets the receiver find the connection already closed when it hears
        // of the failure.
        Disconnect();
        LoginResult(kind, list);
        return;
    }
    LoginResult(kind, list);
    const clDataList empty;
    // The state remains kLoggingIn, so service requests are still held back.
    SendServiceMessage(kJoinWaitModule, kSource, kDestination, &empty);
}

void clProxyConnection::OnJoinWaitModule(uint8_t kind, clDataList* list) {
    if (kind == CurMessageIds::kFail) {
        int32_t error = 0;
        list->GetLong(0, error);
        Trace("GSFAIL when receiving JOINWAITMODULE (%d)", error);
        Disconnect();
        JoinWaitModuleResult(kind, list);
        return;
    }
    char ticket[kTicketSize] = {};
    char host[kHostSize] = {};
    int32_t port = 0;
    const char* text = nullptr;
    // A ticket or host longer than its room is refused like a failed join.
    if ((list->GetStringPtr(0, text) && text && std::strlen(text) >= kTicketSize) ||
        (list->GetStringPtr(1, text) && text && std::strlen(text) >= kHostSize)) {
        Disconnect();
        JoinWaitModuleResult(CurMessageIds::kFail, list);
        return;
    }
    JoinWaitModuleResult(kind, list);
    // The old connection has to go before the same element connects to the wait module. If an item
    // of [ticket, host, port] is missing, it stays closed and the next Pump answers false.
    Disconnect();
    if (!ReadText(*list, 0, ticket, sizeof ticket) || !ReadText(*list, 1, host, sizeof host) ||
        !list->GetLong(2, port))
        return;
    if (!Connect(host, static_cast<uint16_t>(port), 0)) {
        Trace("Connection to proxy wait @ %s:%d failed", host, static_cast<int>(port));
        m_state = kNotLoggedIn;
        return;
    }
    // Disconnect has reset the state; without raising it again Pump would stop before reading the
    // answer to the ticket.
    m_state = kLoggingIn;
    Trace("Connected to wait module... Logging in...");
    clDataList body;
    body.AddString(ticket);
    SendServiceMessage(kLoginWaitModule, kSource, kDestination, &body);
}

void clProxyConnection::OnLoginWaitModule(uint8_t kind, clDataList* list) {
    if (kind == CurMessageIds::kFail) {
        Disconnect();
        LoginWaitModuleResult(kind, list);
        return;
    }
    LoginWaitModuleResult(kind, list);
    // Set after the receiver's call, so a request it queues there waits with the earlier ones for
    // the next Pump.
    m_state = kLoggedIn;
}

void clProxyConnection::Trace(const char* format, ...) {
    if (!m_trace)
        return;
    // Longer text is cut to 255 characters, as vsnprintf keeps one byte for the NUL.
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    m_trace->TraceText(kTraceLevel, "", kModule, kReceived, text);
}
