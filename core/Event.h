#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"

#include <cstdint>

namespace QN {

// A message travelling through the system: input, GUI and game-logic
// notifications, player commands, network messages. The event id says what
// happened; the class id says what payload the event carries. Events are
// copied into command queues, replays and packets through their field tables.
class CEvent : public IObject {
public:
    static constexpr uint32_t ClassId = 0x472E2780;
    // Size of a CEvent in stored formats: the interface word and the event id.
    static constexpr uint32_t StoredSize = 8;

    explicit CEvent(uint32_t eventId = 0) : m_eventType(eventId) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    uint32_t GetEventType() const { return m_eventType; }
    // The player who sent a player command (1-8), 0 when unknown. Not a saved
    // member: command queues and replays carry it beside the event.
    int32_t GetSender() const { return m_sender; }
    void SetSender(int32_t player) { m_sender = player; }

    // "EventType", stored at offset 4.
    static const CFieldInfo* GetFieldTable();

private:
    uint32_t m_eventType;
    int32_t m_sender = 0;
};

// A sink for events. The caller keeps ownership of the event.
class IPostEvent {
public:
    virtual ~IPostEvent() = default;
    virtual void PostEvent(const CEvent& event) = 0;
};

}  // namespace QN
