#pragma once

#include "core/Event.h"
#include "logic/interfaces/events/CommandIds.h"

#include <cstdint>

// The events of evasion inside a unit, and the query of its evasion state.
namespace GGL {

// Asks a unit for its evasion state (0 free, 1 stepping aside) and priority;
// both start at 0 and stay so when the unit takes no part in evasion.
class CEventGetEvadeStateAndPriority : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0xF448F463;

    CEventGetEvadeStateAndPriority() : QN::CEvent(MovementEvents::GetEvadeStateAndPriority) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }

    int32_t state = 0;
    int32_t priority = 0;
};

}  // namespace GGL
