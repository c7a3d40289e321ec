/*
 * Holds received replies under one mutex, owning them from a successful Push until Take hands them
 * out or Clear destroys them. PeekId and Take lock separately, so with several consumers the
 * peeked reply may be gone by the time Take runs, which then answers null or a later match.
 */
#include "online/MsgQueue.h"

#include "online/CurMessage.h"
#include "online/DebugTrace.h"

CMsgQueue::~CMsgQueue() {
    Clear();
}

bool CMsgQueue::Push(CCurMessage* message) {
    if (!message)
        return false;
    // Needs no lock yet: the message is not in the list.
    if (CurMessageIds::ReplyId(*message) == 0) {
        DebugTrace("CMsgQueue: message %u without a reply id dropped\n", message->GetId());
        delete message;
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.push_back(message);
    return true;
}

uint16_t CMsgQueue::PeekId() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages.empty() ? 0 : CurMessageIds::ReplyId(*m_messages.front());
}

CCurMessage* CMsgQueue::Take(uint16_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_messages.begin(); it != m_messages.end(); ++it) {
        if (CurMessageIds::Matches(**it, id)) {
            CCurMessage* message = *it;
            m_messages.erase(it);
            return message;
        }
    }
    return nullptr;
}

void CMsgQueue::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (CCurMessage* message : m_messages)
        delete message;
    m_messages.clear();
}

size_t CMsgQueue::Count() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages.size();
}
