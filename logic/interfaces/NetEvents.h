/*
 * Defines the payload classes that carry a command's arguments, one class per combination of
 * players, entities, positions and integers. The event id given to the constructor varies per
 * object, while the class's constant ClassId identifies the payload layout. A sender constructs
 * the event with its id and then assigns the public members, since these constructors accept
 * nothing else. A receiver holding a plain QN::CEvent can compare GetClassIdentifier() with a
 * ClassId before casting to the concrete type. GetFieldTable() is static, so the class it is named
 * through selects the table, not the object's dynamic type.
 */
#pragma once

#include "core/Event.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>
#include <vector>

// Player commands as they travel from the GUI through the game mode into the
// logic, and the simple feedback event. Plain data with field tables (the
// field names are the keys the replay and the network serialise), registered
// with the class factory. Their handling belongs to the game logic. Entity and
// good types travel as their numbers; the named XML form arrives with the type
// tables' field handlers.
namespace EGL {

// The field table of a position: "X", "Y".
const QN::CFieldInfo* GetPositionFieldTable();

// Also serves as a base: CFeedbackEventResourceRunningOut adds a good and a position, so a member
// added here appears in that event too.
class CNetEventPlayerID : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x59FA0FB7;
    // The default id lets the event be built without arguments and filled afterwards; explicit
    // keeps a bare number from turning into an event unnoticed.
    explicit CNetEventPlayerID(uint32_t eventId = 0) : QN::CEvent(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t playerId = 0;
};

class CNetEventEntityCreator : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x3ADF4F90;
    explicit CNetEventEntityCreator(uint32_t eventId = 0) : QN::CEvent(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t playerId = 0;
    uint32_t entityType = 0;
    C2DVector position;
    // Zero here is an ordinary orientation, unlike in CNetEventEntityAndPosArray, where the
    // default stands for none.
    float orientation = 0.0f;
};

class CNetEventEntityID : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x5D413628;
    explicit CNetEventEntityID(uint32_t eventId = 0) : QN::CEvent(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t entityId = 0;
};

// Holds the point as two separate floats, not as a C2DVector like the creator event, so code
// handling both must convert.
class CNetEventEntityAndPos : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x0573B9A0;
    explicit CNetEventEntityAndPos(uint32_t eventId = 0) : QN::CEvent(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t entityId = 0;
    float x = 0.0f;
    float y = 0.0f;
};

class CNetEventEntityAndPosArray : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x4CD042B7;
    explicit CNetEventEntityAndPosArray(uint32_t eventId = 0) : QN::CEvent(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t entityId = 0;
    // Starts empty and is owned by the event: copying the event copies every point, and a reader
    // must check for an empty list before taking the first or last one.
    std::vector<C2DVector> positions;
    float orientation = -1.0f;  // negative: no final orientation
};

// Both ids have the same type, so only the numbering tells them apart; sender and handler must
// agree on which entity comes first.
class CNetEvent2Entities : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x84A88A7D;
    explicit CNetEvent2Entities(uint32_t eventId = 0) : QN::CEvent(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t entityId1 = 0;
    uint32_t entityId2 = 0;
};

// Base of CFeedbackEventSimple and of the resource and technology notifications, which inherit
// both ids. Each of them overrides GetClassIdentifier(), so comparing with this ClassId matches
// only the plain event, not the derived ones.
class CNetEventEntityIDAndPlayerID : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0xDD5C5BD7;
    explicit CNetEventEntityIDAndPlayerID(uint32_t eventId = 0) : QN::CEvent(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t playerId = 0;
    uint32_t entityId = 0;
};

// Repeats the two ids instead of deriving from CNetEventEntityIDAndPlayerID, so it can't be cast
// to that class.
class CNetEventEntityIDAndPlayerIDAndEntityType : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0xF1B577F8;
    explicit CNetEventEntityIDAndPlayerIDAndEntityType(uint32_t eventId = 0) : QN::CEvent(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t playerId = 0;
    uint32_t entityId = 0;
    uint32_t entityType = 0;
};

class CNetEventEntityIDAndInteger : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x8D682418;
    explicit CNetEventEntityIDAndInteger(uint32_t eventId = 0) : QN::CEvent(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t entityId = 0;
    int32_t value = 0;
};

class CNetEventEntityIDAnd2Integer : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x977A44D6;
    explicit CNetEventEntityIDAnd2Integer(uint32_t eventId = 0) : QN::CEvent(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t entityId = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;
};

// Unrelated by inheritance to the one- and two-integer forms; a handler for those can't read this
// event through their types.
class CNetEventEntityIDAnd3Integer : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x17184CF6;
    explicit CNetEventEntityIDAnd3Integer(uint32_t eventId = 0) : QN::CEvent(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t entityId = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;
    int32_t value3 = 0;
};

class CNetEventPlayerIDAndInteger : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0xAA030F86;
    explicit CNetEventPlayerIDAndInteger(uint32_t eventId = 0) : QN::CEvent(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t playerId = 0;
    int32_t value = 0;
};

// Has the same members in the same order as CNetEventPlayerIDAndInteger, yet is a distinct type:
// 0x0B365483 against 0xAA030F86. Swapping one for the other compiles at the sender but fails a
// receiver's class check.
class CNetEventIntegerAndPlayerID : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x0B365483;
    explicit CNetEventIntegerAndPlayerID(uint32_t eventId = 0) : QN::CEvent(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t playerId = 0;
    int32_t value = 0;
};

class CNetEventPlayerIDGoodTypeAndInteger : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x3EEBADF6;
    explicit CNetEventPlayerIDGoodTypeAndInteger(uint32_t eventId = 0) : QN::CEvent(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t playerId = 0;
    uint32_t goodType = 0;
    int32_t value = 0;
};

// The compiler can't catch swapped players here, as both are int32_t.
class CNetEvent2PlayerIDs : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0xD39DDE58;
    explicit CNetEvent2PlayerIDs(uint32_t eventId = 0) : QN::CEvent(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t playerId1 = 0;
    int32_t playerId2 = 0;
};

class CNetEvent2PlayerIDsAndInteger : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x82DAE6F6;
    explicit CNetEvent2PlayerIDsAndInteger(uint32_t eventId = 0) : QN::CEvent(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t playerId1 = 0;
    int32_t playerId2 = 0;
    int32_t value = 0;
};

// Feedback 0x23003 about an entity of a player, with two words of detail.
class CFeedbackEventSimple : public CNetEventEntityIDAndPlayerID {
public:
    static constexpr uint32_t ClassId = 0xBFA50746;
    explicit CFeedbackEventSimple(uint32_t eventId = 0) : CNetEventEntityIDAndPlayerID(eventId) {}
    // Needed although the base has one: the inherited version would return the base's 0xDD5C5BD7,
    // and the two detail words would go unnoticed.
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Hides the base's function of the same name; a call through the base class name yields the
    // base's table.
    static const QN::CFieldInfo* GetFieldTable();

    // Unsigned, unlike the integers of the command events: a stored -1 reads back as 4294967295
    // unless cast to int32_t.
    uint32_t value1 = 0;
    uint32_t value2 = 0;
};

}  // namespace EGL
