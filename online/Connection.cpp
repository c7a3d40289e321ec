/*
 * Ties connection elements to ids and merges what they receive into one stream. A record owns at
 * most one element and passes pumping, sending and receiving on to it, answering false or null
 * while it has none. The list keeps its records in ascending id order, which its lookup relies on
 * to stop early. Received service messages are wrapped with the record's id as origin and then
 * wait in the list's pending queue until a caller takes them one by one.
 */
#include "online/Connection.h"

#include "online/ConnectElem.h"
#include "online/CurMessage.h"
#include "online/GSMessage.h"

#include <cstring>

CConnection::~CConnection() {
    delete m_element;
}

bool CConnection::Connect(const char* host, uint16_t port, uint8_t kind, uint32_t keepAliveSeconds, int32_t id,
                          uint32_t value) {
    // The old element goes before anything is checked, so even a call that fails discards it.
    // Host, port, id and value are written only after success and otherwise keep their former
    // values.
    delete m_element;
    m_element = nullptr;
    if (!host)
        return false;
    m_element = new clConnectElem(kFlags, keepAliveSeconds, kSourceNibble, kind, kReceiveTimeout, 0, 0);
    if (!m_element)
        return false;
    m_element->SetClock(m_clock);
    if (!m_element->Connect(host, port, 0))
        return false;
    std::strncpy(m_host, host, kHostSize - 1);
    // strncpy writes no NUL when the host has 131 or more characters; such a name is cut to its
    // first 131.
    m_host[kHostSize - 1] = '\0';
    m_port = port;
    m_id = id;
    m_value = value;
    return true;
}

bool CConnection::Pump(int32_t receiveBudget) {
    return m_element && m_element->Poll(receiveBudget);
}

bool CConnection::Send(uint8_t messageId, uint8_t destination, const clDataList* list) {
    if (!m_element || !list)
        return false;
    return m_element->SendServiceMessage(messageId, kSourceNibble, destination, list);
}

bool CConnection::SendEncrypted(uint8_t messageId, uint8_t destination, const clDataList* list) {
    if (!m_element || !list)
        return false;
    return m_element->SendEncryptedMessage(messageId, kSourceNibble, destination, list);
}

CCurMessage* CConnection::Receive() {
    if (!m_element)
        return nullptr;
    uint32_t channel = 0;
    // Anything but a service message has no place in the queues: skipped.
    while (clMessage* message = m_element->GetMessage(channel)) {
        auto* service = dynamic_cast<clGSMessage*>(message);
        CCurMessage* current = nullptr;
        if (service)
            current = new CCurMessage(service->GetId(), service->GetBody(), static_cast<uint32_t>(m_id));
        // The wrapper has copied the body by now, so the received message can go whether or not it
        // was a service message.
        delete message;
        if (current)
            return current;
    }
    return nullptr;
}

// Answers end() for an absent id, not the place where it would belong: with ids 3 and 7, a search
// for 5 stops at 7 and returns end().
CConnectionList::iterator CConnectionList::FindPosition(int32_t id) {
    for (auto it = begin(); it != end(); ++it) {
        if (!*it)
            continue;
        if ((*it)->Id() == id)
            return it;
        if ((*it)->Id() > id)
            break;
    }
    return end();
}

bool CConnectionList::AddConnection(const char* host, uint16_t port, uint8_t kind, uint32_t keepAliveSeconds,
                                    int32_t id, uint32_t value) {
    if (FindPosition(id) != end())
        return false;
    CConnection* connection = new CConnection();
    if (!connection)
        return false;
    connection->SetClock(m_clock);
    if (!connection->Connect(host, port, kind, keepAliveSeconds, id, value)) {
        delete connection;
        return false;
    }
    // Walks past null entries and smaller ids to keep the order FindPosition needs: 5 added to 3
    // and 7 lands before 7.
    auto position = begin();
    while (position != end() && (!*position || (*position)->Id() <= id))
        ++position;
    insert(position, connection);
    return true;
}

bool CConnectionList::RemoveConnection(int32_t id) {
    auto it = FindPosition(id);
    if (it == end())
        return false;
    Erase(it);
    return true;
}

CConnection* CConnectionList::Find(int32_t id) {
    auto it = FindPosition(id);
    return it == end() ? nullptr : *it;
}

int32_t CConnectionList::FirstFailedId() {
    // Records behind the failing one get no pump in this call.
    for (CConnection* connection : *this)
        if (connection && !connection->Pump())
            return connection->Id();
    return 0;
}

bool CConnectionList::SendTo(int32_t id, uint8_t messageId, uint8_t destination, const clDataList* list) {
    CConnection* connection = Find(id);
    return connection && connection->Send(messageId, destination, list);
}

bool CConnectionList::SendToAll(uint8_t messageId, uint8_t destination, const clDataList* list) {
    // Records ahead of a failing one have already accepted the message; nothing is taken back.
    for (CConnection* connection : *this)
        if (connection && !connection->Send(messageId, destination, list))
            return false;
    return true;
}

CCurMessage* CConnectionList::Receive() {
    // New arrivals join behind those still waiting. If records 3 and 7 each hold one message, this
    // call returns that of 3 and the next call that of 7.
    for (CConnection* connection : *this)
        if (connection)
            if (CCurMessage* message = connection->Receive())
                m_pending.push_back(message);
    if (m_pending.empty())
        return nullptr;
    // The oldest pending message itself is handed out (no copy is needed).
    CCurMessage* first = m_pending.front();
    m_pending.pop_front();
    return first;
}
