/*
 * Describes the fields of the network and feedback events in static tables and registers each
 * event class with the class factory. An event's table starts with an entry for its base class,
 * goes on with one entry per field and closes with an end marker. Each entry pairs the field's
 * place in the C++ object with its offset and size in the stored 32-bit layout, so the two may
 * differ. The stored offsets are written by hand and run on without gaps, so adding, resizing or
 * moving a field means recounting those after it, and changes the stored format.
 */
#include "logic/interfaces/NetEvents.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"

namespace EGL {

using QN::CFieldInfo;

namespace {

// Stored layout of the 32-bit formats: the event's 8 bytes, then 4 bytes a
// value, 8 a position and 16 a vector.
constexpr uint32_t StoredEventSize = 8;
// Stands in for sizeof(std::vector), which depends on the standard library and the pointer size
// and so cannot serve as a stored size.
constexpr uint32_t StoredVectorSize = 16;

}  // namespace

// The part table that the creator and position array events embed for a C2DVector. Its entries
// give no stored place of their own; the embedding entry states where the position or the vector
// lies. Like the other tables it is a function-local static, built on the first call and shared by
// later ones, so the returned pointer stays valid.
const CFieldInfo* GetPositionFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("X", QN_FIELD_OFFSET(C2DVector, x), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("Y", QN_FIELD_OFFSET(C2DVector, y), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// The smallest event shape: the base part fills stored bytes 0 to 7 and the single value 8 to 11.
// The base entry takes sizeof(QN::CEvent) for the object in memory but the fixed 8 bytes for the
// stored form.
const CFieldInfo* CNetEventPlayerID::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, StoredEventSize),
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(CNetEventPlayerID, playerId), 4, &QN::IntFieldHandler).Stored(8, 4),
        CFieldInfo::End(),
    };
    return table;
}

// The position is one embedded entry of 8 stored bytes, so the orientation follows at 16 + 8 = 24
// and the stored event ends at 28.
const CFieldInfo* CNetEventEntityCreator::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, StoredEventSize),
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(CNetEventEntityCreator, playerId), 4, &QN::IntFieldHandler).Stored(8, 4),
        CFieldInfo::Member("EntityType", QN_FIELD_OFFSET(CNetEventEntityCreator, entityType), 4, &QN::UIntFieldHandler).Stored(12, 4),
        CFieldInfo::Embedded("Position", QN_FIELD_OFFSET(CNetEventEntityCreator, position), sizeof(C2DVector), GetPositionFieldTable())
            .Stored(16, 8),
        CFieldInfo::Member("Orientation", QN_FIELD_OFFSET(CNetEventEntityCreator, orientation), 4, &QN::FloatFieldHandler).Stored(24, 4),
        CFieldInfo::End(),
    };
    return table;
}

// Same stored shape as the player event, but the id goes through the unsigned handler, as entity
// ids do throughout these tables, while player ids are signed.
const CFieldInfo* CNetEventEntityID::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, StoredEventSize),
        CFieldInfo::Member("EntityID", QN_FIELD_OFFSET(CNetEventEntityID, entityId), 4, &QN::UIntFieldHandler).Stored(8, 4),
        CFieldInfo::End(),
    };
    return table;
}

// The coordinates are two plain fields of the event, not an embedded position, so their names "X"
// and "Y" stand directly beside "EntityID". They take stored bytes 12 to 19.
const CFieldInfo* CNetEventEntityAndPos::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, StoredEventSize),
        CFieldInfo::Member("EntityID", QN_FIELD_OFFSET(CNetEventEntityAndPos, entityId), 4, &QN::UIntFieldHandler).Stored(8, 4),
        CFieldInfo::Member("X", QN_FIELD_OFFSET(CNetEventEntityAndPos, x), 4, &QN::FloatFieldHandler).Stored(12, 4),
        CFieldInfo::Member("Y", QN_FIELD_OFFSET(CNetEventEntityAndPos, y), 4, &QN::FloatFieldHandler).Stored(16, 4),
        CFieldInfo::End(),
    };
    return table;
}

// The positions are a whole vector in one entry: the list handler deals with the container and the
// position table describes one element. The stored size covers only the 16 bytes of the vector
// itself, whatever the number of elements, which puts the orientation at 12 + 16 = 28.
const CFieldInfo* CNetEventEntityAndPosArray::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, StoredEventSize),
        CFieldInfo::Member("EntityID", QN_FIELD_OFFSET(CNetEventEntityAndPosArray, entityId), 4, &QN::UIntFieldHandler).Stored(8, 4),
        CFieldInfo::Embedded("Position", QN_FIELD_OFFSET(CNetEventEntityAndPosArray, positions), sizeof(std::vector<C2DVector>),
                             GetPositionFieldTable(), QN::GetVectorListHandler<C2DVector>())
            .Stored(12, StoredVectorSize),
        CFieldInfo::Member("Orientation", QN_FIELD_OFFSET(CNetEventEntityAndPosArray, orientation), 4, &QN::FloatFieldHandler).Stored(28, 4),
        CFieldInfo::End(),
    };
    return table;
}

// Both ids have the same type and handler, so only the names and offsets tell them apart; swapping
// either would exchange the two entities without any type error.
const CFieldInfo* CNetEvent2Entities::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, StoredEventSize),
        CFieldInfo::Member("EntityID1", QN_FIELD_OFFSET(CNetEvent2Entities, entityId1), 4, &QN::UIntFieldHandler).Stored(8, 4),
        CFieldInfo::Member("EntityID2", QN_FIELD_OFFSET(CNetEvent2Entities, entityId2), 4, &QN::UIntFieldHandler).Stored(12, 4),
        CFieldInfo::End(),
    };
    return table;
}

// The player comes before the entity in the stored layout, the reverse of the order in the class
// name. This table is also the base part of the simple feedback event, so a change here moves that
// event's fields too.
const CFieldInfo* CNetEventEntityIDAndPlayerID::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, StoredEventSize),
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(CNetEventEntityIDAndPlayerID, playerId), 4, &QN::IntFieldHandler).Stored(8, 4),
        CFieldInfo::Member("EntityID", QN_FIELD_OFFSET(CNetEventEntityIDAndPlayerID, entityId), 4, &QN::UIntFieldHandler).Stored(12, 4),
        CFieldInfo::End(),
    };
    return table;
}

// Repeats the player and entity entries at 8 and 12 and adds the type at 16. It names QN::CEvent
// as its base, not the two-id event, so a change to that table does not carry over to this one.
const CFieldInfo* CNetEventEntityIDAndPlayerIDAndEntityType::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, StoredEventSize),
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(CNetEventEntityIDAndPlayerIDAndEntityType, playerId), 4, &QN::IntFieldHandler).Stored(8, 4),
        CFieldInfo::Member("EntityID", QN_FIELD_OFFSET(CNetEventEntityIDAndPlayerIDAndEntityType, entityId), 4, &QN::UIntFieldHandler).Stored(12, 4),
        CFieldInfo::Member("EntityType", QN_FIELD_OFFSET(CNetEventEntityIDAndPlayerIDAndEntityType, entityType), 4, &QN::UIntFieldHandler).Stored(16, 4),
        CFieldInfo::End(),
    };
    return table;
}

// The value is signed, unlike the id before it, so negative numbers can be carried.
const CFieldInfo* CNetEventEntityIDAndInteger::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, StoredEventSize),
        CFieldInfo::Member("EntityID", QN_FIELD_OFFSET(CNetEventEntityIDAndInteger, entityId), 4, &QN::UIntFieldHandler).Stored(8, 4),
        CFieldInfo::Member("Value", QN_FIELD_OFFSET(CNetEventEntityIDAndInteger, value), 4, &QN::IntFieldHandler).Stored(12, 4),
        CFieldInfo::End(),
    };
    return table;
}

// The values are numbered from 1, and their names differ from the single "Value" of the
// one-integer event.
const CFieldInfo* CNetEventEntityIDAnd2Integer::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, StoredEventSize),
        CFieldInfo::Member("EntityID", QN_FIELD_OFFSET(CNetEventEntityIDAnd2Integer, entityId), 4, &QN::UIntFieldHandler).Stored(8, 4),
        CFieldInfo::Member("Value1", QN_FIELD_OFFSET(CNetEventEntityIDAnd2Integer, value1), 4, &QN::IntFieldHandler).Stored(12, 4),
        CFieldInfo::Member("Value2", QN_FIELD_OFFSET(CNetEventEntityIDAnd2Integer, value2), 4, &QN::IntFieldHandler).Stored(16, 4),
        CFieldInfo::End(),
    };
    return table;
}

// The longest of the entity and integer events: four values of 4 bytes after the 8 of the base,
// ending at stored byte 24. The first three entries have the same names and stored places as in
// the two-integer event.
const CFieldInfo* CNetEventEntityIDAnd3Integer::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, StoredEventSize),
        CFieldInfo::Member("EntityID", QN_FIELD_OFFSET(CNetEventEntityIDAnd3Integer, entityId), 4, &QN::UIntFieldHandler).Stored(8, 4),
        CFieldInfo::Member("Value1", QN_FIELD_OFFSET(CNetEventEntityIDAnd3Integer, value1), 4, &QN::IntFieldHandler).Stored(12, 4),
        CFieldInfo::Member("Value2", QN_FIELD_OFFSET(CNetEventEntityIDAnd3Integer, value2), 4, &QN::IntFieldHandler).Stored(16, 4),
        CFieldInfo::Member("Value3", QN_FIELD_OFFSET(CNetEventEntityIDAnd3Integer, value3), 4, &QN::IntFieldHandler).Stored(20, 4),
        CFieldInfo::End(),
    };
    return table;
}

// Player at 8 and value at 12, both signed.
const CFieldInfo* CNetEventPlayerIDAndInteger::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, StoredEventSize),
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(CNetEventPlayerIDAndInteger, playerId), 4, &QN::IntFieldHandler).Stored(8, 4),
        CFieldInfo::Member("Value", QN_FIELD_OFFSET(CNetEventPlayerIDAndInteger, value), 4, &QN::IntFieldHandler).Stored(12, 4),
        CFieldInfo::End(),
    };
    return table;
}

// Despite the class name, the player is stored first and the integer second. Names, handlers and
// stored offsets equal those of the player and integer event; the member offsets are taken from
// this class, so the two tables cannot be shared.
const CFieldInfo* CNetEventIntegerAndPlayerID::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, StoredEventSize),
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(CNetEventIntegerAndPlayerID, playerId), 4, &QN::IntFieldHandler).Stored(8, 4),
        CFieldInfo::Member("Value", QN_FIELD_OFFSET(CNetEventIntegerAndPlayerID, value), 4, &QN::IntFieldHandler).Stored(12, 4),
        CFieldInfo::End(),
    };
    return table;
}

// The good type sits between the player and the value and is unsigned like the entity types, while
// its two neighbours are signed.
const CFieldInfo* CNetEventPlayerIDGoodTypeAndInteger::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, StoredEventSize),
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(CNetEventPlayerIDGoodTypeAndInteger, playerId), 4, &QN::IntFieldHandler).Stored(8, 4),
        CFieldInfo::Member("GoodType", QN_FIELD_OFFSET(CNetEventPlayerIDGoodTypeAndInteger, goodType), 4, &QN::UIntFieldHandler).Stored(12, 4),
        CFieldInfo::Member("Value", QN_FIELD_OFFSET(CNetEventPlayerIDGoodTypeAndInteger, value), 4, &QN::IntFieldHandler).Stored(16, 4),
        CFieldInfo::End(),
    };
    return table;
}

// Two signed player ids, told apart only by the 1 and 2 in their names and by their offsets 8 and
// 12.
const CFieldInfo* CNetEvent2PlayerIDs::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, StoredEventSize),
        CFieldInfo::Member("PlayerID1", QN_FIELD_OFFSET(CNetEvent2PlayerIDs, playerId1), 4, &QN::IntFieldHandler).Stored(8, 4),
        CFieldInfo::Member("PlayerID2", QN_FIELD_OFFSET(CNetEvent2PlayerIDs, playerId2), 4, &QN::IntFieldHandler).Stored(12, 4),
        CFieldInfo::End(),
    };
    return table;
}

// The two player ids keep the places they have in the event without a value, and the integer
// follows at 16.
const CFieldInfo* CNetEvent2PlayerIDsAndInteger::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, StoredEventSize),
        CFieldInfo::Member("PlayerID1", QN_FIELD_OFFSET(CNetEvent2PlayerIDsAndInteger, playerId1), 4, &QN::IntFieldHandler).Stored(8, 4),
        CFieldInfo::Member("PlayerID2", QN_FIELD_OFFSET(CNetEvent2PlayerIDsAndInteger, playerId2), 4, &QN::IntFieldHandler).Stored(12, 4),
        CFieldInfo::Member("Value", QN_FIELD_OFFSET(CNetEvent2PlayerIDsAndInteger, value), 4, &QN::IntFieldHandler).Stored(16, 4),
        CFieldInfo::End(),
    };
    return table;
}

// The one table here whose base is another event of this group. That base takes 8 bytes for the
// event plus two ids of 4, so 16 stored bytes, and the first own value starts there. Both values
// use the unsigned handler, unlike the signed "Value1" and "Value2" of the integer events.
const CFieldInfo* CFeedbackEventSimple::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CNetEventEntityIDAndPlayerID), CNetEventEntityIDAndPlayerID::GetFieldTable())
            .Stored(0, 16),
        CFieldInfo::Member("Value1", QN_FIELD_OFFSET(CFeedbackEventSimple, value1), 4, &QN::UIntFieldHandler).Stored(16, 4),
        CFieldInfo::Member("Value2", QN_FIELD_OFFSET(CFeedbackEventSimple, value2), 4, &QN::UIntFieldHandler).Stored(20, 4),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGL

// The registrations stand outside the namespace and so use qualified names. A new event class
// needs a line here as well as its table.
QN_REGISTER_CLASS(EGL::CNetEventPlayerID);
QN_REGISTER_CLASS(EGL::CNetEventEntityCreator);
QN_REGISTER_CLASS(EGL::CNetEventEntityID);
QN_REGISTER_CLASS(EGL::CNetEventEntityAndPos);
QN_REGISTER_CLASS(EGL::CNetEventEntityAndPosArray);
QN_REGISTER_CLASS(EGL::CNetEvent2Entities);
QN_REGISTER_CLASS(EGL::CNetEventEntityIDAndPlayerID);
QN_REGISTER_CLASS(EGL::CNetEventEntityIDAndPlayerIDAndEntityType);
QN_REGISTER_CLASS(EGL::CNetEventEntityIDAndInteger);
QN_REGISTER_CLASS(EGL::CNetEventEntityIDAnd2Integer);
QN_REGISTER_CLASS(EGL::CNetEventEntityIDAnd3Integer);
QN_REGISTER_CLASS(EGL::CNetEventPlayerIDAndInteger);
QN_REGISTER_CLASS(EGL::CNetEventIntegerAndPlayerID);
QN_REGISTER_CLASS(EGL::CNetEventPlayerIDGoodTypeAndInteger);
QN_REGISTER_CLASS(EGL::CNetEvent2PlayerIDs);
QN_REGISTER_CLASS(EGL::CNetEvent2PlayerIDsAndInteger);
// The base event of this class is registered separately above, as it is also an event in its own
// right.
QN_REGISTER_CLASS(EGL::CFeedbackEventSimple);
