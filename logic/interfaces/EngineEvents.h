/*
 * Carries the arguments and answers of engine events as small objects. A sender fixes the
 * arguments in the constructor and the receiver reads them through getters; query classes add a
 * value that the handler writes and the sender reads once the call returns. Some payloads also
 * expose their ids through interfaces, so a receiver can read them without knowing the concrete
 * class. The event id has to decide which class a receiver casts to, because some layouts share a
 * class id.
 */
#pragma once

#include "core/Event.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/EventValue.h"

#include <cstdint>

// The payload classes of the engine's events. The class id names the payload
// layout, not the meaning (that is the event id, EventIds.h). Events answered
// at once live on the sender's stack; queued ones are allocated and freed by
// the receiver.
namespace EGL {

// Reached through CastToIdentifier(InterfaceId).
class IEventEntityID {
public:
    // The id to pass to CastToIdentifier. Its result is a void pointer, so cast it to
    // IEventEntityID and nothing else: the interface is a second base of the event, and its
    // address can differ from the event's own.
    static constexpr uint32_t InterfaceId = 0x4E0C8853;
    virtual uint32_t GetEntityID() const = 0;

protected:
    // Protected and not virtual, so deleting through an interface pointer does not compile; an
    // event is freed only through its event type.
    ~IEventEntityID() = default;
};

class IEvent2Entities {
public:
    // A two-entity event does not derive from IEventEntityID, so a receiver that accepts both
    // kinds has to ask for both interface ids.
    static constexpr uint32_t InterfaceId = 0x84682AC3;
    virtual uint32_t GetEntityID1() const = 0;
    virtual uint32_t GetEntityID2() const = 0;

protected:
    ~IEvent2Entities() = default;
};

class IEventPlayerID {
public:
    static constexpr uint32_t InterfaceId = 0x7B28CFC3;
    virtual uint32_t GetPlayerID() const = 0;

protected:
    ~IEventPlayerID() = default;
};

// The players of an event between two players (the game logic's diplomacy and trade events).
class IEventSourcePlayerID {
public:
    static constexpr uint32_t InterfaceId = 0x0CA98953;
    virtual uint32_t GetSourcePlayerID() const = 0;

protected:
    ~IEventSourcePlayerID() = default;
};

class IEventTargetPlayerID {
public:
    // Source and target are separate interfaces with separate ids, so a receiver that needs both
    // players makes two casts and checks each result.
    static constexpr uint32_t InterfaceId = 0x9CCC2873;
    virtual uint32_t GetTargetPlayerID() const = 0;

protected:
    ~IEventTargetPlayerID() = default;
};

class CEvent1Entity : public QN::CEvent, public IEventEntityID {
public:
    static constexpr uint32_t ClassId = 0x3B55826D;
    // Both arguments are plain 32-bit numbers with the event id first, so swapping them still
    // compiles. CEvent1Entity(42) is event 42 about entity 0, not an event about entity 42.
    CEvent1Entity(uint32_t eventId = 0, uint32_t entityId = 0) : QN::CEvent(eventId), m_entityId(entityId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    uint32_t GetEntityID() const override { return m_entityId; }

private:
    uint32_t m_entityId;
};

// Shares the class id of QN::CEvent.
class CEvent2Entities : public QN::CEvent, public IEvent2Entities {
public:
    // GetClassIdentifier is not overridden, so the object reports the id of a plain QN::CEvent. A
    // test of the class id cannot tell the two apart; go by the event id or ask for
    // IEvent2Entities.
    CEvent2Entities(uint32_t eventId = 0, uint32_t entityId1 = 0, uint32_t entityId2 = 0)
        : QN::CEvent(eventId), m_entityId1(entityId1), m_entityId2(entityId2) {}
    // CEventEntityInRangeOfEntity inherits this override, so a receiver reads its two entities
    // through the same interface.
    void* CastToIdentifier(uint32_t interfaceId) override;
    uint32_t GetEntityID1() const override { return m_entityId1; }
    uint32_t GetEntityID2() const override { return m_entityId2; }

private:
    uint32_t m_entityId1;
    uint32_t m_entityId2;
};

class CEventPlayerID : public QN::CEvent, public IEventPlayerID {
public:
    static constexpr uint32_t ClassId = 0xE2540573;
    CEventPlayerID(uint32_t eventId = 0, uint32_t playerId = 0) : QN::CEvent(eventId), m_playerId(playerId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    uint32_t GetPlayerID() const override { return m_playerId; }

private:
    uint32_t m_playerId;
};

// A position in world units.
class CEventPosition : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x0175247D;
    CEventPosition(uint32_t eventId = 0, C2DVector position = {}) : QN::CEvent(eventId), m_position(position) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    const C2DVector& GetPosition() const { return m_position; }

private:
    C2DVector m_position;
};

class CEventPositionAndEntity : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x3A6455CD;
    CEventPositionAndEntity(uint32_t eventId = 0, C2DVector position = {}, uint32_t entityId = 0)
        : QN::CEvent(eventId), m_position(position), m_entityId(entityId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    const C2DVector& GetPosition() const { return m_position; }
    // Not virtual and not part of IEventEntityID, which this class does not implement, so a
    // receiver needs the concrete type to read the entity.
    uint32_t GetEntityID() const { return m_entityId; }

private:
    C2DVector m_position;
    uint32_t m_entityId;
};

// Usable wherever a CEventPosition is read, yet it reports its own class id: comparing that with
// CEventPosition::ClassId does not match this class.
class CEventPositionAndTaskState : public CEventPosition {
public:
    static constexpr uint32_t ClassId = 0x5ADDA397;
    CEventPositionAndTaskState(uint32_t eventId = 0, C2DVector position = {}, int32_t taskState = 0)
        : CEventPosition(eventId, position), m_taskState(taskState) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t GetTaskState() const { return m_taskState; }

private:
    int32_t m_taskState;
};

// Query: a position, written by the handler.
class CEventGetPosition : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x89C73967;
    explicit CEventGetPosition(uint32_t eventId = 0) : QN::CEvent(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    const C2DVector& GetPosition() const { return m_position; }
    // Each call replaces the position, so the last handler to write wins. If none writes, the
    // sender reads the default vector and cannot see that the query went unanswered.
    void SetPosition(C2DVector position) { m_position = position; }

private:
    C2DVector m_position;
};

// A time budget in thousandths of a turn (1000 = one turn) and the handler's answer.
class CEventThousandthsGetInteger : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x202DA887;
    // For example 500 is half a turn and 2500 two and a half.
    CEventThousandthsGetInteger(uint32_t eventId = 0, int32_t thousandths = 0)
        : QN::CEvent(eventId), m_thousandths(thousandths) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t GetThousandths() const { return m_thousandths; }
    // Stays 0 until a handler calls SetValue, so no answer and an answer of 0 look the same to the
    // sender.
    int32_t GetValue() const { return m_value; }
    void SetValue(int32_t value) { m_value = value; }

private:
    int32_t m_thousandths;
    int32_t m_value = 0;
};

// A query about an entity or a player: the id, then the answer (false at first).
class CEventEntityGetBool : public CEventGetValueBool {
public:
    static constexpr uint32_t ClassId = 0xB5641427;
    // The answer sits in the base class. Code that holds only a CEventGetValueBool can reach it,
    // but must cast to this class to learn which entity is asked about.
    CEventEntityGetBool(uint32_t eventId = 0, uint32_t entityId = 0) : CEventGetValueBool(eventId), m_entityId(entityId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    uint32_t GetEntityID() const { return m_entityId; }

private:
    uint32_t m_entityId;
};

class CEventPlayerGetBool : public CEventGetValueBool {
public:
    static constexpr uint32_t ClassId = 0xF0B177D3;
    CEventPlayerGetBool(uint32_t eventId = 0, uint32_t playerId = 0) : CEventGetValueBool(eventId), m_playerId(playerId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    uint32_t GetPlayerID() const { return m_playerId; }

private:
    uint32_t m_playerId;
};

// Plays an animation; the further settings travel as zeros from the engine.
class CEventAnimation : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x3369F3D7;
    CEventAnimation(uint32_t eventId = 0, uint32_t animationId = 0, uint32_t category = 0, bool backwards = false)
        : QN::CEvent(eventId), m_animationId(animationId), m_category(category), m_backwards(backwards) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    uint32_t GetAnimationID() const { return m_animationId; }
    // The animation category; 0 for none.
    uint32_t GetCategory() const { return m_category; }
    bool IsBackwards() const { return m_backwards; }
    // Points at the five bytes inside the event, so it is valid only while the event lives. No
    // member of this class changes them from zero.
    const uint8_t* GetSettings() const { return m_settings; }

private:
    uint32_t m_animationId;
    uint32_t m_category;
    bool m_backwards;
    uint8_t m_settings[5] = {};
};

// A sub-animation: animation id, slot and two flags. Shares the class id of CEventPosition.
class CEventSubAnim : public QN::CEvent {
public:
    // The same number as CEventPosition::ClassId although the layouts differ. A receiver that
    // casts on the class id alone could read an animation id and a slot as coordinates, so the
    // event id must be checked first.
    static constexpr uint32_t ClassId = CEventPosition::ClassId;
    CEventSubAnim(uint32_t eventId = 0, uint32_t animationId = 0, uint32_t slot = 0, bool flag1 = false,
                  bool flag2 = false)
        : QN::CEvent(eventId), m_animationId(animationId), m_slot(slot), m_flag1(flag1), m_flag2(flag2) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    uint32_t GetAnimationID() const { return m_animationId; }
    uint32_t GetSlot() const { return m_slot; }
    bool GetFlag1() const { return m_flag1; }
    bool GetFlag2() const { return m_flag2; }

private:
    uint32_t m_animationId;
    uint32_t m_slot;
    bool m_flag1;
    bool m_flag2;
};

// Switches the UV animation of a slot.
class CEventUVAnim : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x396E174D;
    // Left at its defaults the event names slot 0 with activate false, so a request to start must
    // pass true.
    CEventUVAnim(uint32_t eventId = 0, int32_t slotIndex = 0, bool activate = false)
        : QN::CEvent(eventId), m_slotIndex(slotIndex), m_activate(activate) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t GetSlotIndex() const { return m_slotIndex; }
    bool GetActivate() const { return m_activate; }

private:
    int32_t m_slotIndex;
    bool m_activate;
};

class CEventIndexAndEffectType : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x929AD507;
    CEventIndexAndEffectType(uint32_t eventId = 0, int32_t index = 0, uint32_t effectType = 0)
        : QN::CEvent(eventId), m_index(index), m_effectType(effectType) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t GetIndex() const { return m_index; }
    uint32_t GetEffectType() const { return m_effectType; }

private:
    int32_t m_index;
    uint32_t m_effectType;
};

class CEventRowColumn : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x14F60517;
    // Row comes first here, while IEntitiesDisplay::CreateRegionIterator takes the column first.
    // Both are int32_t, so a mix-up compiles and addresses the mirrored cell: row 3, column 8
    // becomes row 8, column 3.
    CEventRowColumn(uint32_t eventId = 0, int32_t row = 0, int32_t column = 0)
        : QN::CEvent(eventId), m_row(row), m_column(column) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t GetRow() const { return m_row; }
    int32_t GetColumn() const { return m_column; }

private:
    int32_t m_row;
    int32_t m_column;
};

// Plays (0x22001) or stops (0x22002) a sound at a place of the world.
struct CSoundAtPosition {
    uint32_t soundId = 0;
    uint32_t flag = 1;
    C2DVector position;
    float height = 0.0f;
    // Starts at 0, so a sender that fills in only the sound and its place asks for volume 0.
    float volume = 0.0f;
    bool looped = false;
};

class CEventSoundPositionAndID : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x956FCE37;
    CEventSoundPositionAndID(uint32_t eventId = 0, const CSoundAtPosition& sound = {})
        : QN::CEvent(eventId), m_sound(sound) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Refers to the copy inside the event; a receiver that needs the sound after the event is
    // freed must copy the struct.
    const CSoundAtPosition& GetSound() const { return m_sound; }

private:
    CSoundAtPosition m_sound;
};

class CEvent1Effect : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x38FA92DD;
    // Takes the id of one effect, not an effect type as CEventIndexAndEffectType does; both are
    // uint32_t, so the compiler does not catch the wrong one.
    CEvent1Effect(uint32_t eventId = 0, uint32_t effectId = 0) : QN::CEvent(eventId), m_effectId(effectId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    uint32_t GetEffectID() const { return m_effectId; }

private:
    uint32_t m_effectId;
};

// Entity 1 is the watched entity, entity 2 the one that came within range.
class CEventEntityInRangeOfEntity : public CEvent2Entities {
public:
    static constexpr uint32_t ClassId = 0xEDDB5003;
    // The order of the entities matters: with entityId1 7, entityId2 12 and distance 350, entity
    // 12 has come within range of entity 7, and GetDistance returns 350.
    CEventEntityInRangeOfEntity(uint32_t eventId = 0, uint32_t entityId1 = 0, uint32_t entityId2 = 0,
                                float distance = 0.0f)
        : CEvent2Entities(eventId, entityId1, entityId2), m_distance(distance) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    float GetDistance() const { return m_distance; }

private:
    float m_distance;
};

// Allocates an event for QueueEvent, which frees it after delivery.
CEvent1Entity* NewEvent1Entity(uint32_t eventId, uint32_t entityId);
// The result is a raw pointer that the caller owns until QueueEvent takes it. Queue it once and do
// not use it after delivery; one that is never queued has to be freed by the caller.
CEvent1Effect* NewEvent1Effect(uint32_t eventId, uint32_t effectId);

}  // namespace EGL
