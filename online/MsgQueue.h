#pragma once

#include "online/ExtAlloc.h"

#include <cstdint>
#include <mutex>

class CCurMessage;

// A queue of received replies in arrival order, owning them. Replies are
// known by the request they answer (online/CurMessage.h, ReplyId): a pump
// peeks the next reply id and its handler takes the first reply of that id.
// Each queue has its own mutex, held only for one list operation and the
// reading of the id items.
class CMsgQueue : public virtual ExtAlloc::OverrideAllocOperators {
public:
    CMsgQueue() = default;
    CMsgQueue(const CMsgQueue&) = delete;
    CMsgQueue& operator=(const CMsgQueue&) = delete;
    virtual ~CMsgQueue();

    // Takes the message over and appends it. A message whose reply id reads
    // as 0 would stall every pump at the head: it is destroyed instead, and
    // the answer is false.
    bool Push(CCurMessage* message);
    // The reply id of the first message; 0 when the queue is empty.
    uint16_t PeekId();
    // The first message that matches `id`, handed to the caller; null when none.
    CCurMessage* Take(uint16_t id);
    void Clear();
    size_t Count();

private:
    std::mutex m_mutex;
    ExtAlloc::list<CCurMessage*> m_messages;
};
