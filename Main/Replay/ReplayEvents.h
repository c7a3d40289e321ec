#pragma once

#include "core/Event.h"

#include <cstdint>

namespace ECore {

// An event carrying one int32 "Value". With the id TurnMarkerId it is the turn
// marker of a replay stream, its Value the turn number; with SenderMarkerId it
// names the player who sent the event that follows it.
class CECoreEventInteger : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0xC35CA433;
    static constexpr uint32_t TurnMarkerId = 0x30001;
    static constexpr uint32_t SenderMarkerId = 0x30002;

    CECoreEventInteger() : QN::CEvent(0) {}
    CECoreEventInteger(uint32_t eventId, int32_t value) : QN::CEvent(eventId), m_value(value) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t GetValue() const { return m_value; }
    bool IsTurnMarker() const { return GetEventType() == TurnMarkerId; }
    bool IsSenderMarker() const { return GetEventType() == SenderMarkerId; }

private:
    int32_t m_value = 0;
};

// The turn marker in `event`, or null when it is none.
const CECoreEventInteger* AsTurnMarker(const QN::CEvent& event);

// The id of a replay's start record: what a game started with beyond its map
// (a multiplayer game's session), recorded before its first turn. The replay
// handler records it but never hands it to the game; it is read when the
// replay is loaded.
inline constexpr uint32_t StartRecordId = 0x30003;

inline bool IsStartRecord(const QN::CEvent& event) {
    return event.GetEventType() == StartRecordId;
}

}  // namespace ECore
