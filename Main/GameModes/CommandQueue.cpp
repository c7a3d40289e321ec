#include "Main/GameModes/CommandQueue.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/Log.h"
#include "core/TypeHandler.h"

namespace Framework {

namespace {

// One queued command: its sender and a pointer to a polymorphic event, written with its class id.
struct CQueuedCommand {
    int32_t sender = 0;
    QN::CEvent* event = nullptr;
};

const QN::CFieldInfo* QueuedCommandTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Member("Sender", QN_FIELD_OFFSET(CQueuedCommand, sender), 4, &QN::IntFieldHandler),
        QN::CFieldInfo::Pointer("Event", QN_FIELD_OFFSET(CQueuedCommand, event)),
        QN::CFieldInfo::End(),
    };
    return table;
}

// Whether the table describes QN::CEvent or a class derived from it.
bool IsEventTable(const QN::CFieldInfo* table) {
    while (table) {
        if (table == QN::CEvent::GetFieldTable())
            return true;
        if (table->IsEnd() || table->Kind() != QN::FieldKindEmbedded || table->name)
            return false;
        table = table->subTable;
    }
    return false;
}

}  // namespace

CCommandQueue::CCommandQueue()
    : m_serializer(QN::CBinarySerializer::Create(QN::IBinarySerializer::FixedLayout,
                                                 QN::IBinarySerializer::ReferenceCopies)),
      m_stream(std::make_unique<QN::CMemoryStream>()) {}

CCommandQueue::~CCommandQueue() = default;

bool CCommandQueue::Append(const QN::CEvent& event, int32_t sender) {
    const uint32_t classId = event.GetClassIdentifier();
    if (!IsEventTable(QN::GetClassFactory()->GetMemberDescription(classId))) {
        QN::Log("Command of class 0x%08X cannot be queued.\n", classId);
        return false;
    }
    // The serializer only reads the event.
    CQueuedCommand command{sender, const_cast<QN::CEvent*>(&event)};
    m_stream->SetPosition(m_stream->GetSize());
    m_serializer->SerializeStruct(m_stream.get(), &command, QueuedCommandTable(), 0);
    return true;
}

void CCommandQueue::Deliver(QN::IPostEvent& sink) {
    // A sink may post new commands while it runs: they go into a fresh stream.
    std::unique_ptr<QN::CMemoryStream> queued = std::move(m_stream);
    m_stream = std::make_unique<QN::CMemoryStream>();
    queued->SetPosition(0);
    while (queued->GetPosition() < queued->GetSize()) {
        CQueuedCommand command;
        const bool read = m_serializer->DeserializeStruct(queued.get(), &command, QueuedCommandTable());
        std::unique_ptr<QN::IObject> object(command.event);
        if (!read || !object)
            break;
        if (!IsEventTable(QN::GetClassFactory()->GetMemberDescription(object->GetClassIdentifier()))) {
            QN::Log("Queued command of class 0x%08X is no event.\n", object->GetClassIdentifier());
            break;
        }
        auto& delivered = static_cast<QN::CEvent&>(*object);
        delivered.SetSender(command.sender);
        sink.PostEvent(delivered);
    }
}

}  // namespace Framework
