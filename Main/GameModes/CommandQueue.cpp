/*
 * Turns events into bytes and back, so a sink receives a rebuilt object and not the poster's own.
 * Append writes a record of sender and event; Deliver takes the whole stream away, reads record
 * after record until the position reaches the size, and posts each event. Both sides must use the
 * same record table and serializer, or the bytes could not be read back.
 */
#include "Main/GameModes/CommandQueue.h"

#include "core/EventRecord.h"
#include "core/Log.h"

namespace Framework {

CCommandQueue::CCommandQueue()
    : m_serializer(QN::CBinarySerializer::Create(QN::IBinarySerializer::FixedLayout,
                                                 QN::IBinarySerializer::ReferenceCopies)),
      m_stream(std::make_unique<QN::CMemoryStream>()) {}

CCommandQueue::~CCommandQueue() = default;

bool CCommandQueue::Append(const QN::CEvent& event, int32_t sender) {
    const uint32_t classId = event.GetClassIdentifier();
    if (!QN::IsEventClass(classId)) {
        QN::Log("Command of class 0x%08X cannot be queued.\n", classId);
        return false;
    }
    // The serializer only reads the event.
    QN::CSenderEventRecord command{sender, const_cast<QN::CEvent*>(&event)};
    // Records lie end to end without an index, so each write has to start at the current size.
    m_stream->SetPosition(m_stream->GetSize());
    m_serializer->SerializeStruct(m_stream.get(), &command, QN::SenderEventRecordTable(), 0);
    return true;
}

void CCommandQueue::Deliver(QN::IPostEvent& sink) {
    // A sink may post new commands while it runs: they go into a fresh stream.
    std::unique_ptr<QN::CMemoryStream> queued = std::move(m_stream);
    m_stream = std::make_unique<QN::CMemoryStream>();
    queued->SetPosition(0);
    while (queued->GetPosition() < queued->GetSize()) {
        QN::CSenderEventRecord command;
        const bool read = m_serializer->DeserializeStruct(queued.get(), &command, QN::SenderEventRecordTable());
        // The loop owns the copy and deletes it after the post; a sink that needs the event later
        // must not keep its address.
        std::unique_ptr<QN::IObject> object(command.event);
        if (!read || !object)
            break;
        // Has to come before the cast below, which does no check of its own.
        if (!QN::IsEventClass(object->GetClassIdentifier())) {
            QN::Log("Queued command of class 0x%08X is no event.\n", object->GetClassIdentifier());
            break;
        }
        auto& delivered = static_cast<QN::CEvent&>(*object);
        delivered.SetSender(command.sender);
        sink.PostEvent(delivered);
    }
}

}  // namespace Framework
