#include "Main/CommandQueue.h"

#include "Main/CommandQueueFormat.h"

namespace Framework {

bool CCommandQueue::Append(const QN::CEvent& event) {
    return WriteCommand(m_bytes, event);
}

void CCommandQueue::Deliver(QN::IPostEvent& sink) {
    // The sink may post new commands while it runs: they wait for the next turn.
    std::vector<uint8_t> bytes;
    bytes.swap(m_bytes);
    size_t position = 0;
    while (position < bytes.size()) {
        std::unique_ptr<QN::CEvent> command = ReadCommand(bytes, position);
        if (!command)
            break;
        sink.PostEvent(*command);
    }
}

}  // namespace Framework
