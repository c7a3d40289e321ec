/*
 * Turns events into records appended to a memory stream, and such bytes back into event objects.
 * Writer and reader get their serializer from the same helper and pass it the same record table,
 * so that the two sides agree on the layout. Reading goes record by record, puts each object
 * through the class filter and an event check, then hands it to the caller's list; the first
 * record that fails ends the loop and leaves its reason in m_lastError.
 */
#include "net/EventReader.h"

#include "core/EventRecord.h"
#include "core/Log.h"

#include <cstdio>

namespace ENetworkX {

namespace {

QN::CBinarySerializer* NewSerializer() {
    return QN::CBinarySerializer::Create(QN::IBinarySerializer::FixedLayout, QN::IBinarySerializer::ReferenceCopies);
}

}  // namespace

CEventWriter::CEventWriter() : m_serializer(NewSerializer()) {}

CEventWriter::~CEventWriter() = default;

bool CEventWriter::Append(QN::CMemoryStream& stream, const QN::CEvent& event) {
    const uint32_t classId = event.GetClassIdentifier();
    if (!QN::IsEventClass(classId)) {
        QN::Log("Network event of class 0x%08X cannot be written.\n", classId);
        return false;
    }
    // The serializer only reads the event.
    QN::CSenderEventRecord record{event.GetSender(), const_cast<QN::CEvent*>(&event)};
    // The stream's position may stand anywhere after earlier use; moving it to the end keeps
    // existing records from being overwritten.
    stream.SetPosition(stream.GetSize());
    m_serializer->SerializeStruct(&stream, &record, QN::SenderEventRecordTable(), 0);
    return true;
}

CEventReader::CEventReader(const CEventClassFilter& filter) : m_filter(filter), m_serializer(NewSerializer()) {
    // The callback reads the reader's own copy of the filter through this, so the reader must stay
    // at its address.
    m_serializer->SetClassFilter([this](uint32_t classId) { return m_filter.Admits(classId); });
    m_serializer->SetLogFailures(false);
}

CEventReader::~CEventReader() = default;

bool CEventReader::ReadAll(const uint8_t* bytes, uint32_t size, std::vector<std::unique_ptr<QN::CEvent>>& events) {
    QN::CMemoryStream stream;
    if (size)
        stream.Write(bytes, size);
    stream.SetPosition(0);
    m_lastError.clear();
    // No record count is stored, so the end of the bytes ends the loop; empty input gives true and
    // no events.
    while (stream.GetPosition() < stream.GetSize()) {
        QN::CSenderEventRecord record;
        const bool read = m_serializer->DeserializeStruct(&stream, &record, QN::SenderEventRecordTable());
        // Owned before the result is checked, so that an object left by a failed read is freed on
        // return.
        std::unique_ptr<QN::IObject> object(record.event);
        if (!read || !object) {
            m_lastError = read ? "a record without its event" : m_serializer->GetLastError();
            return false;
        }
        // The static_cast below checks nothing at run time, so the class has to be proven here
        // first.
        if (!QN::IsEventClass(object->GetClassIdentifier())) {
            char text[64];
            std::snprintf(text, sizeof(text), "class 0x%08X is no event", object->GetClassIdentifier());
            m_lastError = text;
            return false;
        }
        auto* event = static_cast<QN::CEvent*>(object.release());
        event->SetSender(record.sender);
        events.emplace_back(event);
    }
    return true;
}

}  // namespace ENetworkX
