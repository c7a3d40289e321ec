#pragma once

#include "core/Event.h"

#include <cstdint>

namespace EGUIX {

// Event ids of the GUI engine; they mean something only on the GUI path.
enum EGuiEventId : uint32_t {
    EventBecameCurrent = 0x50001,  // the widget became the current widget
    EventLeftCurrent = 0x50002,    // the widget stopped being the current widget
    EventUpdateTime = 0x50003,     // CEventUpdateTime: the per-frame update
    EventManualUpdate = 0x50004,   // update of the widgets whose update is manual
    EventGroup = 0x50005,          // clear the highlight of a group's buttons
    EventShown = 0x50006,          // the widget was shown
    EventHidden = 0x50007,         // the widget was hidden
};

// The per-frame update with the frame's time.
class CEventUpdateTime : public QN::CEvent {
public:
    explicit CEventUpdateTime(float time) : QN::CEvent(EventUpdateTime), m_time(time) {}
    float GetTime() const { return m_time; }

private:
    float m_time;
};

// Clears the highlight of every shown button of the group.
class CGroupEvent : public QN::CEvent {
public:
    // Ours: the event never leaves the GUI and is not registered.
    static constexpr uint32_t ClassId = 0x6A7E5005;

    explicit CGroupEvent(uint32_t group) : QN::CEvent(EventGroup), m_group(group) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    uint32_t GetGroup() const { return m_group; }

private:
    uint32_t m_group;
};

}  // namespace EGUIX
