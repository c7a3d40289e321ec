#include "net/EventReader.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/Log.h"
#include "core/TypeHandler.h"

namespace ENetworkX {

namespace {

// One record: the sender and a pointer to a polymorphic event, written with its class id.
struct CEventRecord {
    int32_t sender = 0;
    QN::CEvent* event = nullptr;
};

const QN::CFieldInfo* RecordTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Member("Sender", QN_FIELD_OFFSET(CEventRecord, sender), 4, &QN::IntFieldHandler),
        QN::CFieldInfo::Pointer("Event", QN_FIELD_OFFSET(CEventRecord, event)),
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

QN::CBinarySerializer* NewSerializer() {
    return QN::CBinarySerializer::Create(QN::IBinarySerializer::FixedLayout, QN::IBinarySerializer::ReferenceCopies);
}

}  // namespace

CEventWriter::CEventWriter() : m_serializer(NewSerializer()) {}

CEventWriter::~CEventWriter() = default;

bool CEventWriter::Append(QN::CMemoryStream& stream, const QN::CEvent& event) {
    const uint32_t classId = event.GetClassIdentifier();
    if (!IsEventTable(QN::GetClassFactory()->GetMemberDescription(classId))) {
        QN::Log("Network event of class 0x%08X cannot be written.\n", classId);
        return false;
    }
    // The serializer only reads the event.
    CEventRecord record{event.GetSender(), const_cast<QN::CEvent*>(&event)};
    stream.SetPosition(stream.GetSize());
    m_serializer->SerializeStruct(&stream, &record, RecordTable(), 0);
    return true;
}

CEventReader::CEventReader(const CEventClassFilter& filter) : m_filter(filter), m_serializer(NewSerializer()) {
    m_serializer->SetClassFilter([this](uint32_t classId) { return m_filter.Admits(classId); });
}

CEventReader::~CEventReader() = default;

bool CEventReader::ReadAll(const uint8_t* bytes, uint32_t size, std::vector<std::unique_ptr<QN::CEvent>>& events) {
    QN::CMemoryStream stream;
    if (size)
        stream.Write(bytes, size);
    stream.SetPosition(0);
    while (stream.GetPosition() < stream.GetSize()) {
        CEventRecord record;
        const bool read = m_serializer->DeserializeStruct(&stream, &record, RecordTable());
        std::unique_ptr<QN::IObject> object(record.event);
        if (!read || !object)
            return false;
        if (!IsEventTable(QN::GetClassFactory()->GetMemberDescription(object->GetClassIdentifier()))) {
            QN::Log("Network event of class 0x%08X is no event.\n", object->GetClassIdentifier());
            return false;
        }
        auto* event = static_cast<QN::CEvent*>(object.release());
        event->SetSender(record.sender);
        events.emplace_back(event);
    }
    return true;
}

}  // namespace ENetworkX
