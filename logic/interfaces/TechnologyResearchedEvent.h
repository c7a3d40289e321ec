#pragma once

#include "logic/interfaces/NetEvents.h"

#include <cstdint>

namespace GGL {

// The notification that a player researched a technology: posted with id 0
// on the player's researched signal and with 0x13007
// ("FEEDBACK_EVENT_TECHNOLOGY_RESEARCHED") to the global event poster.
class CNetEventEventTechnologyPlayerIDAndEntityID : public EGL::CNetEventEntityIDAndPlayerID {
public:
    static constexpr uint32_t ClassId = 0x003F0173;

    CNetEventEventTechnologyPlayerIDAndEntityID() : EGL::CNetEventEntityIDAndPlayerID(0) {}
    CNetEventEventTechnologyPlayerIDAndEntityID(uint32_t eventId, int32_t player, uint32_t entity, uint32_t technology)
        : EGL::CNetEventEntityIDAndPlayerID(eventId), technologyType(technology) {
        playerId = player;
        entityId = entity;
    }
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t technologyType = 0;
};

}  // namespace GGL
