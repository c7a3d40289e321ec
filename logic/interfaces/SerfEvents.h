#pragma once

#include "core/Event.h"
#include "logic/interfaces/NetEvents.h"

#include <cstdint>

namespace GGL {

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
