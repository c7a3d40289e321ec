#pragma once

#include "online/MsgQueuesOrder.h"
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
    // Where the receive queue keeps it: its list position and its node in the order index.
    ExtAlloc::list<clRcvElement*>::iterator m_position;
    clPlacementIndex::Node* m_node = nullptr;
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

// Incoming messages, owned. A hostile server fills it as fast as it can
// send, so placing a message takes logarithmic time: an order index finds the
// rule's position and a table finds the element a new one supersedes. Remove
// elements through the queue's own operations, which keep both up to date.
class clRcvMsgQueue : public clPointerList<clRcvElement*> {
public:
    ~clRcvMsgQueue() override;
    // Takes the message over (destroyed with the queue unless popped). False
    // (the message destroyed) when there is no memory for it.
    bool Add(uint16_t key, clMessage* message);
    // The front message, handed to the caller; null when empty.
    clMessage* PopMessage();
    void Clear() override;
    void PopFront() override;
    void PopBack() override;
    iterator EraseRange(iterator first, iterator last) override;
    iterator Erase(iterator position) override;

    uint32_t m_count = 0;

private:
    // Takes the element out of the index and the supersede table.
    void Forget(clRcvElement* element);

    clPlacementIndex m_order;
    // The queued element with the supersede bit of each (class, priority, key): at most one.
    ExtAlloc::map<uint32_t, clRcvElement*> m_superseding;
};
