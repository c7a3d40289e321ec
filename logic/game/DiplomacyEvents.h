/*
 * Events that name a source and a target player, readable through small interfaces without knowing
 * the event's class. A receiver passes an InterfaceId to CastToIdentifier and reads the value
 * through the pointer it gets. The derived events fix their event id and add one value behind an
 * interface of their own. The values are set at construction and have no setters.
 */
#pragma once

#include "core/Event.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/GameEventIds.h"

#include <cstdint>

namespace GGL {

class IEventDiplomacyState {
public:
    static constexpr uint32_t InterfaceId = 0x5AEF0063;
    virtual int32_t GetDiplomacyState() const = 0;

protected:
    // Protected and not virtual, so an event cannot be deleted through a pointer to this
    // interface.
    ~IEventDiplomacyState() = default;
};

class IEventTributeUniqueID {
public:
    static constexpr uint32_t InterfaceId = 0x2B171D53;
    virtual int32_t GetTributeUniqueID() const = 0;

protected:
    ~IEventTributeUniqueID() = default;
};

// An event between two players.
class CEventSourceTargetPlayerID : public QN::CEvent,
                                   public EGL::IEventSourcePlayerID,
                                   public EGL::IEventTargetPlayerID {
public:
    static constexpr uint32_t ClassId = 0x7EC9E7E3;
    CEventSourceTargetPlayerID(uint32_t eventId, int32_t source, int32_t target)
        : QN::CEvent(eventId), m_source(source), m_target(target) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    // Stored signed but given out unsigned, as the interface asks: a source of -1 would read as
    // 4294967295.
    uint32_t GetSourcePlayerID() const override { return static_cast<uint32_t>(m_source); }
    uint32_t GetTargetPlayerID() const override { return static_cast<uint32_t>(m_target); }

private:
    int32_t m_source;
    int32_t m_target;
};

// 0x1C002: the source player's state towards the target changed.
class CEventDiplomacyChanged : public CEventSourceTargetPlayerID, public IEventDiplomacyState {
public:
    static constexpr uint32_t ClassId = 0x8CAF40C3;
    CEventDiplomacyChanged(int32_t source, int32_t target, int32_t state)
        : CEventSourceTargetPlayerID(GameEvents::DiplomacyChanged, source, target), m_state(state) {}
    // Without this override the event would report its base's ClassId, 0x7EC9E7E3.
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    int32_t GetDiplomacyState() const override { return m_state; }

private:
    int32_t m_state;
};

// 0x1C003: the source player paid the tribute offered by the target.
class CEventTributePaid : public CEventSourceTargetPlayerID, public IEventTributeUniqueID {
public:
    static constexpr uint32_t ClassId = 0x6116B233;
    CEventTributePaid(int32_t source, int32_t target, int32_t tribute)
        : CEventSourceTargetPlayerID(GameEvents::TributePaid, source, target), m_tribute(tribute) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Without this override a query for 0x2B171D53 would end in the base classes, which do not
    // test for it.
    void* CastToIdentifier(uint32_t interfaceId) override;
    int32_t GetTributeUniqueID() const override { return m_tribute; }

private:
    int32_t m_tribute;
};

}  // namespace GGL
