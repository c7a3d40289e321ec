#pragma once

#include "core/Event.h"

#include <cstdint>

// The events of evasion inside a unit, and the query of its evasion state.
namespace GGL {

namespace EvasionEvent {
inline constexpr uint32_t StartRequest = 0x1100F;      // QN::CEvent: the unit's way is blocked
inline constexpr uint32_t MadeWayFor = 0x11010;        // QN::CEvent: priority + 1
inline constexpr uint32_t Resume = 0x11011;            // QN::CEvent: the last wait ended
inline constexpr uint32_t StepAsideFor = 0x11012;      // EGL::CEvent1Entity: step aside for W
inline constexpr uint32_t AddWait = 0x11013;           // EGL::CEvent1Entity: wait for W
inline constexpr uint32_t RemoveWait = 0x11014;        // EGL::CEvent1Entity: W let go
inline constexpr uint32_t ReplaceWaitID = 0x11015;     // EGL::CEvent2Entities: W (old) is now new
inline constexpr uint32_t WaiterGone = 0x11016;        // EGL::CEvent1Entity: a waiter let go
inline constexpr uint32_t MakeWay = 0x11017;           // QN::CEvent to the movement
inline constexpr uint32_t IsWithinReach = 0x11018;     // EGL::CEventEntityGetBool: W within 150
inline constexpr uint32_t GetStateAndPriority = 0x11019;  // CEventGetEvadeStateAndPriority
inline constexpr uint32_t CanEvade = 0x1101D;          // EGL::CEventGetValue<bool>
inline constexpr uint32_t MovementQuery = 0x20009;     // EGL::CEventGetValue<bool> to the movement
inline constexpr uint32_t MovementStepAside = 0x2001F;  // QN::CEvent to the movement
inline constexpr uint32_t MovementResume = 0x20020;    // QN::CEvent to the movement
inline constexpr uint32_t IsWorker = 0x13022;          // EGL::CEventGetValue<bool>
}  // namespace EvasionEvent

// Asks a unit for its evasion state (0 free, 1 stepping aside) and priority;
// both start at 0 and stay so when the unit takes no part in evasion.
class CEventGetEvadeStateAndPriority : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0xF448F463;

    CEventGetEvadeStateAndPriority() : QN::CEvent(EvasionEvent::GetStateAndPriority) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }

    int32_t state = 0;
    int32_t priority = 0;
};

}  // namespace GGL
