/*
 * Writes and reads events as separate segments, each one serialized through a one-row table. The
 * writer puts turn and sender markers in front of events as they are needed. The reader goes
 * forward object by object, keeps the current turn and the next marker's turn, and seeks back when
 * it meets a marker that is not due yet. A segment that cannot be read moves the position to the
 * end, so the reading loops stop at AtEnd.
 */
#include "Main/Replay/ReplayStream.h"

#include "Main/Replay/ReplayEvents.h"
#include "core/BinarySerializer.h"
#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/Log.h"
#include "core/Stream.h"

namespace ECore {

namespace {

// The root object of one segment. The pointer does not own: after a read the caller must take the
// event over, and for a write it is only borrowed.
struct CReplayObject {
    QN::CEvent* event = nullptr;
};

const QN::CFieldInfo* ReplayObjectTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Pointer("Event", QN_FIELD_OFFSET(CReplayObject, event)),
        QN::CFieldInfo::End(),
    };
    return table;
}

// Whether the class's table describes QN::CEvent or a class derived from it:
// the stream names classes by id, and only events may be posted.
bool IsEventClass(uint32_t classId) {
    // Follows the chain of base classes through the tables and compares table addresses. A class
    // without a table gives null and is refused.
    const QN::CFieldInfo* table = QN::GetClassFactory()->GetMemberDescription(classId);
    while (table) {
        if (table == QN::CEvent::GetFieldTable())
            return true;
        // A base class shows as an unnamed embedded first row; any other first row means the chain
        // ends without reaching QN::CEvent.
        if (table->IsEnd() || table->Kind() != QN::FieldKindEmbedded || table->name)
            return false;
        table = table->subTable;
    }
    return false;
}

}  // namespace

// Markers are held back until an event needs them: after markers 3 and 4 and then one event, only
// marker 4 is written, followed by the event.
void CReplayWriter::Write(const QN::CEvent& event) {
    if (const CECoreEventInteger* marker = AsTurnMarker(event)) {
        m_currentTurn = marker->GetValue();
        return;
    }
    if (!m_stream || !m_serializer)
        return;
    if (m_lastMarker != m_currentTurn) {
        WriteObject(CECoreEventInteger(CECoreEventInteger::TurnMarkerId, m_currentTurn));
        m_lastMarker = m_currentTurn;
    }
    // This must stand directly before the event, after any turn marker, because the reader gives
    // the sender to the very next object.
    if (event.GetSender() != 0)
        WriteObject(CECoreEventInteger(CECoreEventInteger::SenderMarkerId, event.GetSender()));
    WriteObject(event);
}

void CReplayWriter::WriteObject(const QN::CEvent& event) {
    // The serializer only reads the event.
    CReplayObject object{const_cast<QN::CEvent*>(&event)};
    // Appends wherever the position was left, so a header or earlier segments are not overwritten.
    m_stream->SetPosition(m_stream->GetSize());
    m_serializer->SerializeStruct(m_stream, &object, ReplayObjectTable(), 0);
}

bool CReplayReader::AtEnd() const {
    return !m_stream || m_stream->GetPosition() >= m_stream->GetSize();
}

// A sender marker is consumed here and not returned to callers. A position taken before this call
// lies in front of the sender marker, so seeking back to it restores the pair.
std::unique_ptr<QN::CEvent> CReplayReader::ReadObject() {
    std::unique_ptr<QN::CEvent> event = ReadOneObject();
    const auto* marker = event ? dynamic_cast<const CECoreEventInteger*>(event.get()) : nullptr;
    if (!marker || !marker->IsSenderMarker())
        return event;
    const int32_t sender = marker->GetValue();
    // A sender marker belongs to the one event after it; a second marker in a row is malformed.
    event = ReadOneObject();
    marker = event ? dynamic_cast<const CECoreEventInteger*>(event.get()) : nullptr;
    if (marker && marker->IsSenderMarker()) {
        QN::Log("Replay \"%s\": two sender markers in a row at %u; playback ends there.\n",
                m_stream->GetName() ? m_stream->GetName() : "", m_stream->GetPosition());
        m_stream->SetPosition(m_stream->GetSize());
        return nullptr;
    }
    if (event)
        event->SetSender(sender);
    return event;
}

std::unique_ptr<QN::CEvent> CReplayReader::ReadOneObject() {
    CReplayObject object;
    const bool read = m_serializer->DeserializeStruct(m_stream, &object, ReplayObjectTable());
    // Ownership is taken as the base type before the class is checked, so an object that is not an
    // event is deleted on the failure path. The cast to QN::CEvent is valid only after
    // IsEventClass has agreed.
    std::unique_ptr<QN::IObject> owned(object.event);
    if (read && owned && IsEventClass(owned->GetClassIdentifier()))
        return std::unique_ptr<QN::CEvent>(static_cast<QN::CEvent*>(owned.release()));
    QN::Log("Replay \"%s\": the object at %u cannot be read; playback ends there.\n",
            m_stream->GetName() ? m_stream->GetName() : "", m_stream->GetPosition());
    m_stream->SetPosition(m_stream->GetSize());
    return nullptr;
}

void CReplayReader::SeekBack(uint32_t position) {
    m_stream->SetPosition(position);
}

std::unique_ptr<QN::CEvent> CReplayReader::NextEventOfTurn() {
    if (!m_stream || !m_serializer)
        return nullptr;
    // While the next known marker lies after the current turn, nothing is read and the turn simply
    // has no events.
    while (m_currentTurn >= m_nextMarker && !AtEnd()) {
        const uint32_t position = m_stream->GetPosition();
        std::unique_ptr<QN::CEvent> event = ReadObject();
        if (!event)
            return nullptr;
        const CECoreEventInteger* marker = AsTurnMarker(*event);
        if (!marker)
            return event;
        // A marker of another turn ends this one. It is put back so that Advance can decide
        // whether to skip it, wait for it or take it.
        if (marker->GetValue() != m_currentTurn) {
            SeekBack(position);
            return nullptr;
        }
        // The current turn's own marker, not yet consumed: its events follow.
    }
    return nullptr;
}

// Suppose markers 3 and 7, with turn 3 played. Advance(4) meets marker 7, notes it and seeks back;
// Advance(5) and Advance(6) return true without reading; Advance(7) consumes the marker, and its
// events come next.
bool CReplayReader::Advance(int32_t turn) {
    if (!m_stream || !m_serializer)
        return false;
    m_currentTurn = turn;
    if (turn < m_nextMarker)
        return true;
    while (!AtEnd()) {
        const uint32_t position = m_stream->GetPosition();
        std::unique_ptr<QN::CEvent> event = ReadObject();
        if (!event)
            break;
        const CECoreEventInteger* marker = AsTurnMarker(*event);
        if (!marker)
            continue;  // an event of a turn already passed
        // m_nextMarker keeps its older, smaller value, which still lets NextEventOfTurn read. A
        // marker with nothing behind it answers false.
        if (marker->GetValue() == turn)
            return !AtEnd();
        if (marker->GetValue() > turn) {
            m_nextMarker = marker->GetValue();
            SeekBack(position);
            return !AtEnd();
        }
    }
    return false;
}

std::unique_ptr<QN::CEvent> CReplayReader::ReadUpTo(int32_t turn) {
    if (!m_stream || !m_serializer || AtEnd())
        return nullptr;
    const uint32_t position = m_stream->GetPosition();
    std::unique_ptr<QN::CEvent> event = ReadObject();
    if (!event)
        return nullptr;
    const CECoreEventInteger* marker = AsTurnMarker(*event);
    // Markers of earlier turns are returned like events, so a caller that records them moves its
    // writer's turn along. The marker of `turn` or a later one stays in the stream.
    if (marker && marker->GetValue() >= turn) {
        SeekBack(position);
        return nullptr;
    }
    return event;
}

std::unique_ptr<QN::CEvent> CReplayReader::FindStartRecord() {
    if (!m_stream || !m_serializer)
        return nullptr;
    const uint32_t position = m_stream->GetPosition();
    std::unique_ptr<QN::CEvent> found;
    while (!found && !AtEnd()) {
        std::unique_ptr<QN::CEvent> event = ReadObject();
        if (!event)
            break;
        // Events in front of the first marker and those of turn 0 are searched; the first later
        // turn ends the search.
        if (const CECoreEventInteger* marker = AsTurnMarker(*event); marker && marker->GetValue() > 0)
            break;
        if (IsStartRecord(*event))
            found = std::move(event);
    }
    // This also undoes the jump to the end after an unreadable object, so playback can still reach
    // what lies before it. The turn fields were not touched.
    SeekBack(position);
    return found;
}

}  // namespace ECore
