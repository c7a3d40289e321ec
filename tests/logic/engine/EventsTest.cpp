/*
 * Pins down the class ids, names and stored fields of the event classes and checks that their data
 * survives a trip through a binary stream. Table-driven tests compare each class with fixed
 * values, once on objects made directly and once on objects made by the class factory. The round
 * trips write to a memory stream, rewind it and read into a fresh object, so every value checked
 * there must come from the stream. The last test holds the quick event cast against dynamic_cast.
 */
#include "EngineTestSupport.h"

#include "core/BinarySerializer.h"
#include "core/ClassFactory.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/NetEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ClassIdCase {
    const char* name;
    // A function instead of an object, so that the event is made only when its test runs and not
    // while the table is being built.
    std::function<QN::CEvent*()> make;
    uint32_t classId;
};

// googletest finds this by the argument's type and uses it to show a failing case by its class
// name.
void PrintTo(const ClassIdCase& c, std::ostream* out) {
    *out << c.name;
}

class EventClassId : public testing::TestWithParam<ClassIdCase> {};

TEST_P(EventClassId, NamesThePayloadLayout) {
    std::unique_ptr<QN::CEvent> event(GetParam().make());
    EXPECT_EQ(event->GetClassIdentifier(), GetParam().classId);
}

// Needs a class with a default constructor. The lambda captures nothing, as the class is fixed by
// the template argument.
template <class T>
ClassIdCase Row(const char* name, uint32_t classId) {
    return {name, [] { return new T(); }, classId};
}

// An id need not belong to one class alone: CEvent2Entities answers with the id of the base class
// CEvent, and CEventPosition and CEventSubAnim share 0x0175247D. The id by itself therefore cannot
// tell those classes apart.
INSTANTIATE_TEST_SUITE_P(
    Engine, EventClassId,
    testing::Values(Row<EGL::CEvent1Entity>("CEvent1Entity", 0x3B55826D),
                    Row<EGL::CEvent2Entities>("CEvent2Entities", QN::CEvent::ClassId),
                    Row<EGL::CEventPlayerID>("CEventPlayerID", 0xE2540573),
                    Row<EGL::CEventPosition>("CEventPosition", 0x0175247D),
                    Row<EGL::CEventPositionAndEntity>("CEventPositionAndEntity", 0x3A6455CD),
                    Row<EGL::CEventPositionAndTaskState>("CEventPositionAndTaskState", 0x5ADDA397),
                    Row<EGL::CEventGetPosition>("CEventGetPosition", 0x89C73967),
                    Row<EGL::CEventThousandthsGetInteger>("CEventThousandthsGetInteger", 0x202DA887),
                    Row<EGL::CEventValueInt>("CEventValueInt", 0xFE5B4097),
                    Row<EGL::CEventValueFloat>("CEventValueFloat", 0x4C324467),
                    Row<EGL::CEventValueBool>("CEventValueBool", 0x29EC0467),
                    Row<EGL::CEventGetValueInt>("CEventGetValueInt", 0x483040E7),
                    Row<EGL::CEventGetValueFloat>("CEventGetValueFloat", 0x578EE8F7),
                    Row<EGL::CEventGetValueBool>("CEventGetValueBool", 0x65DE8317),
                    Row<EGL::CEventGetValueMovementBehavior>("CEventGetValueMovementBehavior", 0x0CAADAB7),
                    Row<EGL::CEventEntityGetBool>("CEventEntityGetBool", 0xB5641427),
                    Row<EGL::CEventPlayerGetBool>("CEventPlayerGetBool", 0xF0B177D3),
                    Row<EGL::CEventAnimation>("CEventAnimation", 0x3369F3D7),
                    Row<EGL::CEventSubAnim>("CEventSubAnim", 0x0175247D),
                    Row<EGL::CEventUVAnim>("CEventUVAnim", 0x396E174D),
                    Row<EGL::CEventIndexAndEffectType>("CEventIndexAndEffectType", 0x929AD507),
                    Row<EGL::CEventRowColumn>("CEventRowColumn", 0x14F60517),
                    Row<EGL::CEventSoundPositionAndID>("CEventSoundPositionAndID", 0x956FCE37),
                    Row<EGL::CEvent1Effect>("CEvent1Effect", 0x38FA92DD),
                    Row<EGL::CEventEntityInRangeOfEntity>("CEventEntityInRangeOfEntity", 0xEDDB5003)));

TEST(EngineEvents, InterfacesAreReachedByTheirIds) {
    EGL::CEvent1Entity one(0x20016, 42);
    // The cast is right only for the interface whose id was asked for, so the two always have to
    // name the same one.
    auto* entity = static_cast<EGL::IEventEntityID*>(one.CastToIdentifier(EGL::IEventEntityID::InterfaceId));
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetEntityID(), 42u);
    // An interface that the event does not carry gives null, so callers have to test the result
    // before using it.
    EXPECT_EQ(one.CastToIdentifier(EGL::IEventPlayerID::InterfaceId), nullptr);

    // Carries two entities and a distance. The entities are read through the interface and the
    // distance from the class itself; 2.5 is exact in binary, so plain equality works.
    EGL::CEventEntityInRangeOfEntity range(0x20019, 7, 9, 2.5f);
    auto* two = static_cast<EGL::IEvent2Entities*>(range.CastToIdentifier(EGL::IEvent2Entities::InterfaceId));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->GetEntityID1(), 7u);
    EXPECT_EQ(two->GetEntityID2(), 9u);
    EXPECT_EQ(range.GetDistance(), 2.5f);

    EGL::CEventPlayerID player(0x11000, 3);
    auto* id = static_cast<EGL::IEventPlayerID*>(player.CastToIdentifier(EGL::IEventPlayerID::InterfaceId));
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->GetPlayerID(), 3u);
    EXPECT_EQ(player.CastToIdentifier(EGL::IEventEntityID::InterfaceId), nullptr);
}

// The classes registered with the class factory, with their serialised keys.
struct RegisteredCase {
    uint32_t classId;
    const char* name;
    // Leaves out EventType, which the test puts in front for every class.
    std::vector<std::string> fields;
};

void PrintTo(const RegisteredCase& c, std::ostream* out) {
    *out << c.name;
}

// Lists the names in table order and replaces each unnamed row by the names of its nested table.
// For CNetEvent2Entities this gives EventType, EntityID1, EntityID2.
std::vector<std::string> FlatNames(const QN::CFieldInfo* table) {
    std::vector<std::string> names;
    for (const QN::CFieldInfo* row = table; !row->IsEnd(); ++row) {
        // Has to be tested first, since making a string from a null name is undefined. The
        // recursion handles tables nested to any depth.
        if (!row->name) {
            const std::vector<std::string> base = FlatNames(row->subTable);
            names.insert(names.end(), base.begin(), base.end());
        } else {
            names.push_back(row->name);
        }
    }
    return names;
}

class RegisteredEvent : public testing::TestWithParam<RegisteredCase> {};

TEST_P(RegisteredEvent, IsMadeByClassIdWithItsFieldTable) {
    const RegisteredCase& c = GetParam();
    QN::IClassFactory* factory = QN::GetClassFactory();
    // The factory must know the exact registered name, including the template arguments where
    // there are some.
    EXPECT_STREQ(factory->GetClassName(c.classId), c.name);
    std::unique_ptr<QN::IObject> object(factory->CreateObject(c.classId));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassIdentifier(), c.classId);
    // The inherited field comes first, so the comparison checks the order of the fields as well as
    // their names.
    std::vector<std::string> expected{"EventType"};
    expected.insert(expected.end(), c.fields.begin(), c.fields.end());
    EXPECT_EQ(FlatNames(factory->GetMemberDescription(c.classId)), expected);
}

// The number in the first name is the class id read as a signed 32-bit value: 0xFE5B4097 is
// 4267393175, and minus 4294967296 that is -27574121. CNetEventPlayerIDAndInteger and
// CNetEventIntegerAndPlayerID have the same fields in the same order and differ only in name and
// id.
INSTANTIATE_TEST_SUITE_P(
    Engine, RegisteredEvent,
    testing::Values(
        RegisteredCase{0xFE5B4097, "EGL::CEventValue<int,-27574121>", {"Value"}},
        RegisteredCase{0x59FA0FB7, "EGL::CNetEventPlayerID", {"PlayerID"}},
        RegisteredCase{0x3ADF4F90, "EGL::CNetEventEntityCreator", {"PlayerID", "EntityType", "Position", "Orientation"}},
        RegisteredCase{0x5D413628, "EGL::CNetEventEntityID", {"EntityID"}},
        RegisteredCase{0x0573B9A0, "EGL::CNetEventEntityAndPos", {"EntityID", "X", "Y"}},
        RegisteredCase{0x4CD042B7, "EGL::CNetEventEntityAndPosArray", {"EntityID", "Position", "Orientation"}},
        RegisteredCase{0x84A88A7D, "EGL::CNetEvent2Entities", {"EntityID1", "EntityID2"}},
        RegisteredCase{0xDD5C5BD7, "EGL::CNetEventEntityIDAndPlayerID", {"PlayerID", "EntityID"}},
        RegisteredCase{0xF1B577F8, "EGL::CNetEventEntityIDAndPlayerIDAndEntityType", {"PlayerID", "EntityID", "EntityType"}},
        RegisteredCase{0x8D682418, "EGL::CNetEventEntityIDAndInteger", {"EntityID", "Value"}},
        RegisteredCase{0x977A44D6, "EGL::CNetEventEntityIDAnd2Integer", {"EntityID", "Value1", "Value2"}},
        RegisteredCase{0x17184CF6, "EGL::CNetEventEntityIDAnd3Integer", {"EntityID", "Value1", "Value2", "Value3"}},
        RegisteredCase{0xAA030F86, "EGL::CNetEventPlayerIDAndInteger", {"PlayerID", "Value"}},
        RegisteredCase{0x0B365483, "EGL::CNetEventIntegerAndPlayerID", {"PlayerID", "Value"}},
        RegisteredCase{0x3EEBADF6, "EGL::CNetEventPlayerIDGoodTypeAndInteger", {"PlayerID", "GoodType", "Value"}},
        RegisteredCase{0xD39DDE58, "EGL::CNetEvent2PlayerIDs", {"PlayerID1", "PlayerID2"}},
        RegisteredCase{0x82DAE6F6, "EGL::CNetEvent2PlayerIDsAndInteger", {"PlayerID1", "PlayerID2", "Value"}},
        RegisteredCase{0xBFA50746, "EGL::CFeedbackEventSimple", {"PlayerID", "EntityID", "Value1", "Value2"}}));

// Writes the object with a self-describing binary stream and reads it into `to`.
void RoundTrip(QN::IObject& from, QN::IObject& to) {
    // One serializer does both directions, so reading uses the same settings as writing. The
    // target must be an object of the class that was written.
    QN::TReleasePtr<QN::CBinarySerializer> serializer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    QN::CMemoryStream stream;
    serializer->Serialize(&stream, &from);
    // Writing leaves the position behind the data, so the stream has to be rewound before it is
    // read.
    stream.SetPosition(0);
    // A failure here leaves only this helper. The calling test goes on and then fails on the
    // values that were not read.
    ASSERT_TRUE(serializer->Deserialize(&stream, &to));
}

TEST(NetEvents, PositionListTravelsThroughTheBinaryStream) {
    EGL::CNetEventEntityAndPosArray sent(0x11003);
    sent.entityId = 0x00020005;
    // Two entries with different signs show that the list keeps its length and order. All the
    // numbers are exact in binary, so they are compared with plain equality.
    sent.positions = {{100.0f, 200.0f}, {-5.5f, 7.25f}};
    sent.orientation = 1.5f;
    // Made without an event type, so the 0x11003 checked below can only have been read from the
    // stream.
    EGL::CNetEventEntityAndPosArray received;
    RoundTrip(sent, received);
    EXPECT_EQ(received.GetEventType(), 0x11003u);
    EXPECT_EQ(received.entityId, 0x00020005u);
    ASSERT_EQ(received.positions.size(), 2u);
    EXPECT_EQ(received.positions[1].x, -5.5f);
    EXPECT_EQ(received.positions[1].y, 7.25f);
    EXPECT_EQ(received.orientation, 1.5f);

    EGL::CFeedbackEventSimple feedback(0x23003);
    feedback.playerId = 2;
    feedback.entityId = 77;
    feedback.value1 = 5;
    feedback.value2 = 6;
    EGL::CFeedbackEventSimple read;
    RoundTrip(feedback, read);
    EXPECT_EQ(read.playerId, 2);
    EXPECT_EQ(read.entityId, 77u);
    EXPECT_EQ(read.value1, 5u);
    EXPECT_EQ(read.value2, 6u);
}

TEST(EntityStoreStream, ScriptNamesAndCountersTravelThroughTheBinaryStream) {
    auto written = std::make_unique<EGL::CGLEEntityManager>();
    written->SetScriptName("Hero", 0x00010003);
    written->SetScriptName("Gate", 0x00050001);
    QN::TReleasePtr<QN::CBinarySerializer> serializer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    QN::CMemoryStream stream;
    // The manager is written as a plain struct, so its field table is passed along here and again
    // when reading.
    serializer->SerializeStruct(&stream, written.get(), EGL::CGLEEntityManager::GetFieldTable(), 0);
    // The written manager is gone before the second one is made, so the names found later cannot
    // come from it.
    written.reset();
    auto read = std::make_unique<EGL::CGLEEntityManager>();
    stream.SetPosition(0);
    // Reading has to stand between BeginLoading and FinishLoading.
    read->BeginLoading();
    ASSERT_TRUE(serializer->DeserializeStruct(&stream, read.get(), EGL::CGLEEntityManager::GetFieldTable()));
    read->FinishLoading();
    // The name gives back its stored id although no entity occupies that slot, so the lookup does
    // not depend on a live entity.
    EXPECT_EQ(read->GetEntityIDByName("Hero"), 0x00010003u);
    EXPECT_EQ(read->GetEntityIDByName("Gate"), 0x00050001u);
    // No entity was ever added, so the loaded store looks empty: the highest slot is 0 and slot 1
    // is the next to be taken.
    EXPECT_EQ(read->GetHighestUsedSlot(), 0);
    EXPECT_EQ(read->GetFreeSlot(), 1);
}

}  // namespace

// The quick cast gives what the full cast gives: by id for the exact class,
// through the full cast for a derived class, null for others and for null.
TEST(EventCast, AnswersLikeTheFullCast) {
    EGL::CEventGetValueBool exact(1);
    EGL::CEventEntityGetBool derived(2, 7);
    EGL::CEventGetValueInt unrelated(3);
    // Holds a bool like the target class but is a different class, so sharing the value type must
    // not be enough for the cast.
    EGL::CEventValueBool sameValueType(4, true);
    struct Case {
        const char* name;
        QN::CEvent* event;
        bool found;
    };
    const Case cases[] = {
        {"exact", &exact, true},
        {"derived", &derived, true},
        {"unrelated", &unrelated, false},
        {"same value type", &sameValueType, false},
        {"null", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EGL::CEventGetValueBool* cast = EGL::EventCast<EGL::CEventGetValueBool>(c.event);
        // dynamic_cast serves as the measure. The pointers themselves are compared, so a result
        // that is merely non-null would not do.
        EXPECT_EQ(cast, dynamic_cast<EGL::CEventGetValueBool*>(c.event));
        EXPECT_EQ(cast != nullptr, c.found);
        const QN::CEvent* constEvent = c.event;
        // The const form has to find the same object as the plain one.
        EXPECT_EQ(EGL::EventCast<const EGL::CEventGetValueBool>(constEvent), cast);
    }
    // A derived class found by its own id.
    EXPECT_EQ(EGL::EventCast<EGL::CEventEntityGetBool>(static_cast<QN::CEvent*>(&derived)), &derived);
    // The object is of the base class only, so asking for the derived class must give null.
    EXPECT_EQ(EGL::EventCast<EGL::CEventEntityGetBool>(static_cast<QN::CEvent*>(&exact)), nullptr);
}
