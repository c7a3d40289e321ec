#pragma once

#include "online/PointerList.h"

#include <cstdint>

class clMessage;

// One queued outgoing message: its encoded bytes (owned, from the hooks).
class clSendElement : public virtual ExtAlloc::OverrideAllocOperators {
public:
    ~clSendElement();

    uint8_t m_class = 0;
    uint8_t m_flags = 0;  // bits 0-4 priority, 0x20 supersede
    uint16_t m_key = 0;
    uint8_t* m_bytes = nullptr;
    uint32_t m_byteCount = 0;
};

// One queued incoming message (owned until popped).
class clRcvElement : public virtual ExtAlloc::OverrideAllocOperators {
public:
    ~clRcvElement();

    uint8_t m_class = 0;
    uint8_t m_flags = 0;
    uint16_t m_key = 0;
    clMessage* m_message = nullptr;
};

// The message's class and flag bytes, as the queues order by them.
bool clMessageClassAndFlags(const clMessage& message, uint8_t& messageClass, uint8_t& flags);

// Both queues keep their elements ordered by (priority, supersede bit, key):
// a queued element with the supersede bit is replaced by the next element of
// its class, priority and key; a new element goes behind the run of elements
// it follows, or to the end when it does not follow the front element.
// The element count is full width.

// Outgoing messages, kept encoded.
class clSendMsgQueue : public clPointerList<clSendElement*> {
public:
    // Encodes the message (the caller keeps it) and places its bytes. False
    // when it cannot be encoded or stored.
    bool Add(uint16_t key, clMessage& message);
    // Whole elements from the front while their total stays below `limit`; a
    // first element that alone reaches it comes by itself. A new block of the
    // hooks (the caller frees it) and its length; null and 0 when empty.
    uint8_t* PeekChunk(uint32_t limit, uint32_t& length) const;
    // Removes front elements while the sum of their sizes stays within `count`.
    bool PopBytes(uint32_t count);
    void Clear() override;

    uint32_t m_count = 0;
};

// Incoming messages, owned.
class clRcvMsgQueue : public clPointerList<clRcvElement*> {
public:
    // Takes the message over (destroyed with the queue unless popped).
    bool Add(uint16_t key, clMessage* message);
    // The front message, handed to the caller; null when empty.
    clMessage* PopMessage();
    void Clear() override;

    uint32_t m_count = 0;
};
