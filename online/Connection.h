#pragma once

#include "online/ConnectElem.h"
#include "online/PointerList.h"

#include <cstdint>

class CCurMessage;
class clDataList;
class clSecondsClock;

// The client's record of one connection to a server of the service (the
// router or a lobby server): the connection element, and where and under
// which id it is connected. Messages received on it carry the id as origin.
class CConnection : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr uint32_t kFlags = 0x22;  // TCP without the datagram channel
    static constexpr uint8_t kSourceNibble = 4;
    static constexpr uint32_t kReceiveTimeout = 105;
    static constexpr uint32_t kHostSize = 132;

    CConnection() = default;
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;
    virtual ~CConnection();

    // Replaces any element by a new one connected to host and port; on
    // success keeps host, port, id and value.
    bool Connect(const char* host, uint16_t port, uint8_t kind, uint32_t keepAliveSeconds, int32_t id,
                 uint32_t value);
    // One pass of the element's network work, decoding for about
    // `receiveBudget` milliseconds; false when broken or none.
    bool Pump(int32_t receiveBudget = clConnectElem::kPollBudget);
    bool Send(uint8_t messageId, uint8_t destination, const clDataList* list);
    // False while the secure transmission is not established.
    bool SendEncrypted(uint8_t messageId, uint8_t destination, const clDataList* list);
    // The next received service message as a new CCurMessage; null when none.
    CCurMessage* Receive();

    // The seconds clock of the elements made from now on (the system's when null).
    void SetClock(clSecondsClock* clock) { m_clock = clock; }

    clConnectElem* Element() const { return m_element; }
    int32_t Id() const { return m_id; }
    uint32_t Value() const { return m_value; }
    const char* Host() const { return m_host; }
    uint16_t Port() const { return m_port; }

private:
    clConnectElem* m_element = nullptr;
    int32_t m_id = 0;
    uint32_t m_value = 0;
    char m_host[kHostSize] = {};
    uint16_t m_port = 0;
    clSecondsClock* m_clock = nullptr;
};

// Connection records ordered by ascending id, one per id, merging what they
// receive into one stream of messages.
class CConnectionList : public clPointerList<CConnection*> {
public:
    bool AddConnection(const char* host, uint16_t port, uint8_t kind, uint32_t keepAliveSeconds, int32_t id,
                       uint32_t value);
    bool RemoveConnection(int32_t id);
    CConnection* Find(int32_t id);
    // Pumps records in id order up to the first that fails; its id, or 0.
    int32_t FirstFailedId();
    bool SendTo(int32_t id, uint8_t messageId, uint8_t destination, const clDataList* list);
    // Stops at the first failure; true for an empty list.
    bool SendToAll(uint8_t messageId, uint8_t destination, const clDataList* list);
    // Collects at most one message per record, hands out the oldest pending one.
    CCurMessage* Receive();

    void SetClock(clSecondsClock* clock) { m_clock = clock; }
    size_t PendingCount() const { return m_pending.size(); }

private:
    iterator FindPosition(int32_t id);

    clPointerList<CCurMessage*> m_pending;
    clSecondsClock* m_clock = nullptr;
};
