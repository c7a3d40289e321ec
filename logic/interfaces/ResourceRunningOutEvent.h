#pragma once

#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/NetEvents.h"

#include <cstdint>

namespace GGL {

// A mine's pile running low (0x13002) or gone (0x13003): player, good, the mine's position.
class CFeedbackEventResourceRunningOut : public EGL::CNetEventPlayerID {
public:
    static constexpr uint32_t ClassId = 0x785F8C26;
    CFeedbackEventResourceRunningOut(uint32_t eventId, int32_t player, int32_t good, const EGL::C2DVector& where)
        : EGL::CNetEventPlayerID(eventId), resourceType(good), position(where) {
        playerId = player;
    }
    uint32_t GetClassIdentifier() const override { return ClassId; }

    int32_t resourceType = 0;
    EGL::C2DVector position;
};

}  // namespace GGL
