#pragma once

#include "core/Event.h"

#include <cstdint>
#include <memory>

namespace QN {
class IStream;
class IBinarySerializer;
}

namespace ECore {

// The objects of a replay stream: after the header, each event is one segment
// of the binary object stream through the one-row table {"Event": pointer to a
// polymorphic QN::CEvent}, the event written inline where the pointer is
// (older files hold it keyed; see ReplayForm.h: the serializer given decides).
// Events of a turn follow that turn's marker (CECoreEventInteger, id 0x30001);
// turns without events have no marker. An event with a sender is preceded by a
// sender marker (id 0x30002) naming it; replays written before senders were
// recorded have none, and their events carry sender 0.
//
// One event segment, inline, self-describing (numbers little-endian):
//   FF FF, u16 0, u32 0, the root's member table: "Event\0", kind 6, u32 0,
//     u32 4, u8 0, u8 0, u16 0, then FF FF;
//   u16 0 (the root), then the event: FF FF, u16 1, u32 class id, the
//     class's member table; u16 1, its member values; FD FF;
//   FD FF (the segment's end).

// Writes events into a stream (not owned), putting a turn marker in front of
// the first event of each turn. A turn marker given to Write only moves the
// current turn. Stream write failures throw QN::CFileException.
class CReplayWriter {
public:
    CReplayWriter(QN::IStream* stream, QN::IBinarySerializer* serializer) : m_stream(stream), m_serializer(serializer) {}

    void Write(const QN::CEvent& event);
    int32_t GetCurrentTurn() const { return m_currentTurn; }

private:
    void WriteObject(const QN::CEvent& event);

    QN::IStream* m_stream;
    QN::IBinarySerializer* m_serializer;
    int32_t m_currentTurn = -1;
    int32_t m_lastMarker = -1;
};

// Reads a replay stream (not owned) turn by turn. A segment that cannot be
// read, or holds no event, ends the stream there (logged once): nothing after
// it is played. Work is bounded by the bytes present.
class CReplayReader {
public:
    CReplayReader(QN::IStream* stream, QN::IBinarySerializer* serializer) : m_stream(stream), m_serializer(serializer) {}

    // Sets the current turn and the turn of the next marker ahead.
    void SetTurns(int32_t turn) { m_currentTurn = m_nextMarker = turn; }
    int32_t GetCurrentTurn() const { return m_currentTurn; }
    // The turn whose events come next (no later than it).
    int32_t GetPendingTurn() const { return m_currentTurn > m_nextMarker ? m_currentTurn : m_nextMarker; }
    bool AtEnd() const;
    // The next event of the current turn, or null. A marker of the current
    // turn met first is consumed (so the events recorded before the first
    // turn are played too).
    std::unique_ptr<QN::CEvent> NextEventOfTurn();
    // Moves to `turn`: skips what lies before its marker; false when nothing is left to play.
    bool Advance(int32_t turn);
    // The next object before the marker of `turn` (markers included), or null.
    std::unique_ptr<QN::CEvent> ReadUpTo(int32_t turn);
    // The first start record among the objects ahead up to the first marker of
    // a turn after 0, or null; the position is kept.
    std::unique_ptr<QN::CEvent> FindStartRecord();

private:
    // The next event, with the sender of a sender marker in front of it.
    std::unique_ptr<QN::CEvent> ReadObject();
    std::unique_ptr<QN::CEvent> ReadOneObject();
    void SeekBack(uint32_t position);

    QN::IStream* m_stream;
    QN::IBinarySerializer* m_serializer;
    int32_t m_currentTurn = 0;
    int32_t m_nextMarker = 0;
};

}  // namespace ECore
