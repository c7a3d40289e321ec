#pragma once

#include "core/Event.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Framework {

// Player commands waiting for the next logic turn, kept in their serialised
// form: each posted event is written when it is queued and read back as a
// fresh copy when it is delivered, exactly as a replay or a network peer
// would deliver it. The serialised form is the fixed layout of the event's
// field table behind its class id (CommandQueueFormat.h).
class CCommandQueue {
public:
    // Serialises the event at the end of the queue; false (and logged) when it cannot be.
    bool Append(const QN::CEvent& event);
    // Hands every queued command, in order, as a fresh copy to `sink`, stopping
    // at the first that cannot be read, then empties the queue.
    void Deliver(QN::IPostEvent& sink);
    bool IsEmpty() const { return m_bytes.empty(); }
    size_t GetSize() const { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace Framework
