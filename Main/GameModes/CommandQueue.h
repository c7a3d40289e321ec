#pragma once

#include "core/BinarySerializer.h"
#include "core/Event.h"
#include "core/MemoryStream.h"

#include <memory>

namespace Framework {

// Player commands waiting for the next logic turn, kept in their serialised
// form: each posted event is written by the binary object stream (fixed
// layout) into a memory stream when it is queued, and read back as a fresh
// copy when it is delivered, exactly as a replay or a network peer would
// deliver it.
class CCommandQueue {
public:
    CCommandQueue();
    ~CCommandQueue();
    CCommandQueue(const CCommandQueue&) = delete;
    CCommandQueue& operator=(const CCommandQueue&) = delete;

    // Serialises the event with its sender (the player who gave it) at the end
    // of the queue; false (and logged) when its class has no field table.
    bool Append(const QN::CEvent& event, int32_t sender = 0);
    // Hands every queued command, in order, as a fresh copy carrying its sender to `sink`, stopping
    // at the first that cannot be read, then empties the queue. Commands
    // posted meanwhile wait for the next delivery.
    void Deliver(QN::IPostEvent& sink);
    bool IsEmpty() const { return m_stream->GetSize() == 0; }
    uint32_t GetSize() const { return m_stream->GetSize(); }

private:
    struct CReleaseSerializer {
        void operator()(QN::IBinarySerializer* serializer) const { serializer->Release(); }
    };

    std::unique_ptr<QN::IBinarySerializer, CReleaseSerializer> m_serializer;
    std::unique_ptr<QN::CMemoryStream> m_stream;
};

}  // namespace Framework
