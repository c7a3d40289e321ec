#pragma once

#include "core/BinarySerializer.h"
#include "core/Event.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "net/EventClassFilter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ENetworkX {

// Events in their network form: one record per event, {"Sender" i32, "Event"
// pointer}, written by the binary object stream in fixed layout with one copy
// per pointer, records back to back. A tick packet's and a batch's events
// travel this way.
class CEventWriter {
public:
    CEventWriter();
    ~CEventWriter();
    CEventWriter(const CEventWriter&) = delete;
    CEventWriter& operator=(const CEventWriter&) = delete;

    // Appends the event's record, with its sender (the player who gave a
    // command, from CEvent::GetSender) at the end of the stream; false, and
    // nothing written, when its class has no event field table.
    bool Append(QN::CMemoryStream& stream, const QN::CEvent& event);

private:
    QN::TReleasePtr<QN::CBinarySerializer> m_serializer;
};

// Reads events in that form from untrusted bytes. Only classes the filter
// admits are made, and texts are bounded by their fields: a record naming
// another class, a text longer than its bound, or bytes that do not read as
// a record end the reading; the events read before it are kept.
class CEventReader {
public:
    explicit CEventReader(const CEventClassFilter& filter);
    ~CEventReader();
    CEventReader(const CEventReader&) = delete;
    CEventReader& operator=(const CEventReader&) = delete;

    // Appends the events of the bytes, each carrying its record's sender, to
    // `events`; false when a record could not be read. The reader logs
    // nothing: GetLastError tells why, for the caller's log of its sender.
    bool ReadAll(const uint8_t* bytes, uint32_t size, std::vector<std::unique_ptr<QN::CEvent>>& events);
    // Why the last ReadAll answered false; empty after one that read all.
    const std::string& GetLastError() const { return m_lastError; }

private:
    CEventClassFilter m_filter;
    QN::TReleasePtr<QN::CBinarySerializer> m_serializer;
    std::string m_lastError;
};

}  // namespace ENetworkX
