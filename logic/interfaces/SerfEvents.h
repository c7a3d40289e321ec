#pragma once

#include "core/Event.h"
#include "logic/interfaces/NetEvents.h"

#include <cstdint>

namespace GGL {

// Events of serfs and the buildings and piles they work at.
namespace SerfEvent {
inline constexpr uint32_t ResourceMined = 0x13001;
inline constexpr uint32_t BuildingLinkBroke = 0x13002;
inline constexpr uint32_t SerfLeftBuilding = 0x14002;
inline constexpr uint32_t BuildOrder = 0x14003;
inline constexpr uint32_t CallToArms = 0x14005;
inline constexpr uint32_t CallToArmsEnded = 0x14006;
inline constexpr uint32_t QueryResourceSlot = 0x14007;
inline constexpr uint32_t Attack = 0x15004;
inline constexpr uint32_t BattleSerfStart = 0x1503C;
inline constexpr uint32_t IsSerf = 0x18002;
inline constexpr uint32_t GoIdle = 0x12002;
inline constexpr uint32_t Wait = 0x12004;
inline constexpr uint32_t WalkOrder = 0x11002;
inline constexpr uint32_t MoveTo = 0x20003;
inline constexpr uint32_t StopMoving = 0x2000D;
inline constexpr uint32_t QuerySector = 0x20024;
}  // namespace SerfEvent

// An entity and a slot index (the build and repair orders of serfs).
class CEventEntityIndex : public QN::CEvent {
public:
    CEventEntityIndex(uint32_t eventId = 0, uint32_t entityId = 0, int32_t index = 0)
        : QN::CEvent(eventId), m_entityId(entityId), m_index(index) {}
    uint32_t GetEntityID() const { return m_entityId; }
    int32_t GetIndex() const { return m_index; }

private:
    uint32_t m_entityId;
    int32_t m_index;
};

// What a worker gained at a pile (0x13001): the pile, the good and the amount.
class CFeedbackEventResource : public EGL::CNetEventEntityIDAndPlayerID {
public:
    static constexpr uint32_t ClassId = 0x4AFA2726;
    explicit CFeedbackEventResource(uint32_t eventId = 0) : EGL::CNetEventEntityIDAndPlayerID(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }

    int32_t resourceType = 0;
    float amount = 0.0f;
};

}  // namespace GGL
