/*
 * Tests how the class factory maps ids and names to creators and field tables. Classes get in by
 * three ways: the registration macro fills the global factory before the tests run, AddClass takes
 * a function that makes the object, and AddCreator takes a creator object that the test owns. Most
 * tests use a factory of their own, so small ids such as 10 cannot clash; only the static
 * registration and enumerator tests work on the global one. Creators are reached as plain objects
 * and asked for their interface with CastToIdentifier.
 */
#include "core/ClassFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace QNTest {

struct CRegisteredThing : QN::IObject {
    static constexpr uint32_t ClassId = 0x51A7E001;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The registration macro picks this table up, and the factory must later answer with the same
    // address. The table holds only its end mark, since just the pointer is compared.
    static const QN::CFieldInfo* GetFieldTable() {
        static const QN::CFieldInfo table[] = {QN::CFieldInfo::End()};
        return table;
    }
    int value = 7;
};

// Has no GetFieldTable, yet can be registered like the others; the factory then answers null for
// its member description.
struct CTableFreeThing : QN::IObject {
    static constexpr uint32_t ClassId = 0x51A7E002;
    uint32_t GetClassIdentifier() const override { return ClassId; }
};

// An interface only CInterfaceThing offers.
struct IExtra {
    static constexpr uint32_t InterfaceId = 0x51A7E0FF;
    virtual ~IExtra() = default;
    virtual int Extra() = 0;
};

struct CInterfaceThing : QN::IObject, IExtra {
    static constexpr uint32_t ClassId = 0x51A7E003;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t id) override {
        // IExtra is the second base, so its part lies at another address than the object. The
        // static_cast shifts the pointer before it turns into void*; returning plain `this` would
        // give callers a wrong IExtra.
        return id == IExtra::InterfaceId ? static_cast<IExtra*>(this) : nullptr;
    }
    int Extra() override { return 42; }
};

}  // namespace QNTest

// The type is spelled with its namespace because this text becomes the class name that the first
// test looks up.
QN_REGISTER_CLASS(QNTest::CRegisteredThing);
QN_REGISTER_CLASS(QNTest::CTableFreeThing);

namespace QNTest {
namespace {

// The id is part of the type, so a created object tells which MakeThing function produced it. The
// duplicate tests rely on this.
template <uint32_t Id>
struct TThing : QN::IObject {
    uint32_t GetClassIdentifier() const override { return Id; }
};

template <uint32_t Id>
QN::IObject* MakeThing() {
    return new TThing<Id>();
}

struct FactoryDeleter {
    void operator()(QN::CClassFactory* factory) const { delete factory; }
};
using FactoryPtr = std::unique_ptr<QN::CClassFactory, FactoryDeleter>;

FactoryPtr NewFactory() {
    return FactoryPtr(QN::CClassFactory::CreateInstance());
}

// Both tables have the same content but different addresses, which is enough to see which
// registration the factory kept.
const QN::CFieldInfo kTableA[] = {QN::CFieldInfo::End()};
const QN::CFieldInfo kTableB[] = {QN::CFieldInfo::End()};

// A creator owned by the test, as the tools register theirs.
class CToolCreator final : public QN::CObjectCreatorBase, public QN::CCreatorObjectPart {
public:
    CToolCreator(uint32_t classId, const char* name)
        : CObjectCreatorBase(classId, name), CCreatorObjectPart(0x70000001, this) {}
    // The product reports 0x1234 and not the id of the creator, so tests of this creator can only
    // check that something was made.
    QN::IObject* CreateObject() override { return new TThing<0x1234>(); }
};

// Registration by macro has already happened when this runs. The value 7 shows that the object was
// really constructed, not just allocated.
TEST(ClassFactory, StaticRegistrationCreatesByIdAndByName) {
    QN::IClassFactory* factory = QN::GetClassFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->GetIdentifierByName("QNTest::CRegisteredThing"), CRegisteredThing::ClassId);
    EXPECT_STREQ(factory->GetClassName(CRegisteredThing::ClassId), "QNTest::CRegisteredThing");
    std::unique_ptr<QN::IObject> object(factory->CreateObject(CRegisteredThing::ClassId));
    auto* thing = QN::CastByClassId<CRegisteredThing>(object.get());
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->value, 7);
    EXPECT_EQ(factory->GetMemberDescription(CRegisteredThing::ClassId), CRegisteredThing::GetFieldTable());
    EXPECT_EQ(factory->GetMemberDescription(CTableFreeThing::ClassId), nullptr);
}

// An id of 0 stands for "no such name", also for an empty or null name.
TEST(ClassFactory, UnknownIdsAndNamesAnswerNothing) {
    auto factory = NewFactory();
    EXPECT_EQ(factory->CreateObject(0xDEAD), nullptr);
    EXPECT_EQ(factory->GetClassName(0xDEAD), nullptr);
    EXPECT_EQ(factory->GetCreatorObject(0xDEAD), nullptr);
    EXPECT_EQ(factory->GetMemberDescription(0xDEAD), nullptr);
    EXPECT_EQ(factory->GetIdentifierByName("Nope"), 0u);
    EXPECT_EQ(factory->GetIdentifierByName(""), 0u);
    EXPECT_EQ(factory->GetIdentifierByName(nullptr), 0u);
}

TEST(ClassFactory, DuplicateIdKeepsFirstRegistration) {
    auto factory = NewFactory();
    factory->AddClass(10, "First", &MakeThing<10>, kTableA);
    // The id decides: the whole second call is dropped. "Second" does not become a name, and the
    // created object still reports 10 and not 11.
    factory->AddClass(10, "Second", &MakeThing<11>, kTableB);
    EXPECT_STREQ(factory->GetClassName(10), "First");
    EXPECT_EQ(factory->GetMemberDescription(10), kTableA);
    EXPECT_EQ(factory->GetIdentifierByName("First"), 10u);
    EXPECT_EQ(factory->GetIdentifierByName("Second"), 0u);
    std::unique_ptr<QN::IObject> object(factory->CreateObject(10));
    EXPECT_EQ(object->GetClassIdentifier(), 10u);
}

// A name leads to one id, the latest, while both ids stay registered with their own creators.
TEST(ClassFactory, SameNameWithNewIdTakesTheNameOver) {
    auto factory = NewFactory();
    factory->AddClass(20, "Name", &MakeThing<20>, nullptr);
    factory->AddClass(21, "Name", &MakeThing<21>, nullptr);
    EXPECT_EQ(factory->GetIdentifierByName("Name"), 21u);
    std::unique_ptr<QN::IObject> a(factory->CreateObject(20));
    std::unique_ptr<QN::IObject> b(factory->CreateObject(21));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetClassIdentifier(), 20u);
    EXPECT_EQ(b->GetClassIdentifier(), 21u);
}

// The prefix goes only when a name follows it: "class X" becomes "X", but "class " would leave
// nothing and stays whole. "struct " is kept. Lookup works with the shortened text, so both
// directions are checked.
TEST(ClassFactory, ClassPrefixIsCutOnlyBeforeAName) {
    struct Case {
        uint32_t id;
        const char* typeName;
        const char* stored;
    };
    const Case cases[] = {
        {1, "class Framework::CEventGameSpeed", "Framework::CEventGameSpeed"},
        {2, "class ", "class "},
        {3, "struct Foo", "struct Foo"},
        {4, "NS::CBare", "NS::CBare"},
        {5, "class X", "X"},
    };
    auto factory = NewFactory();
    for (const Case& c : cases) {
        // The creator is the same for all cases because no object is made here.
        factory->AddClass(c.id, c.typeName, &MakeThing<1>, nullptr);
        EXPECT_STREQ(factory->GetClassName(c.id), c.stored) << c.typeName;
        EXPECT_EQ(factory->GetIdentifierByName(c.stored), c.id) << c.typeName;
    }
}

TEST(ClassFactory, NamesAreCaseSensitive) {
    auto factory = NewFactory();
    factory->AddClass(30, "QN::CThing", &MakeThing<30>, nullptr);
    EXPECT_EQ(factory->GetIdentifierByName("qn::cthing"), 0u);
}

// The object that stands for the creator has a fixed class id of its own. The id 40 of the class
// it creates comes only from the IObjectCreator interface.
TEST(ClassFactory, DefaultRuntimeClassAnswersOnlyTheCreatorInterface) {
    auto factory = NewFactory();
    factory->AddClass(40, "Forty", &MakeThing<40>, nullptr);
    QN::IObject* creatorObject = factory->GetCreatorObject(40);
    ASSERT_NE(creatorObject, nullptr);
    EXPECT_EQ(creatorObject->GetClassIdentifier(), QN::DefaultRuntimeClassId);
    EXPECT_EQ(creatorObject->CastToIdentifier(0x12345678), nullptr);
    auto* creator = static_cast<QN::IObjectCreator*>(creatorObject->CastToIdentifier(QN::ObjectCreatorInterfaceId));
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(creator->GetClassIdentifier(), 40u);
    EXPECT_STREQ(creator->GetClassName(), "Forty");
}

// CastToIdentifier asks for an interface and answers null for others, while CastByClassId asks for
// the class itself: a CInterfaceThing is no CRegisteredThing, although both derive from IObject.
TEST(ClassFactory, CastToIdentifierAnswersOnlyDeclaredInterfaces) {
    CInterfaceThing thing;
    QN::IObject* object = &thing;
    auto* extra = static_cast<IExtra*>(object->CastToIdentifier(IExtra::InterfaceId));
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->Extra(), 42);
    EXPECT_EQ(object->CastToIdentifier(QN::ObjectCreatorInterfaceId), nullptr);
    CRegisteredThing plain;
    EXPECT_EQ(static_cast<QN::IObject&>(plain).CastToIdentifier(IExtra::InterfaceId), nullptr);
    EXPECT_EQ(QN::CastByClassId<CRegisteredThing>(object), nullptr);
}

// Classes added with AddClass belong to the factory, and RemoveCreator leaves them in place. A
// null creator is accepted and changes nothing.
TEST(ClassFactory, RemoveCreatorLeavesOwnedClassesCreatable) {
    auto factory = NewFactory();
    factory->AddClass(50, "Fifty", &MakeThing<50>, nullptr);
    factory->RemoveCreator(factory->GetCreatorObject(50));
    factory->RemoveCreator(nullptr);
    std::unique_ptr<QN::IObject> object(factory->CreateObject(50));
    EXPECT_NE(object, nullptr);
}

TEST(ClassFactory, AddCreatorRegistersUnderTheCreatorsIdAndCanBeRemoved) {
    auto factory = NewFactory();
    CToolCreator tool(0x84FCE32A, "Tools::CPlacer");
    // The id passed is 0; the class still ends up under the id that the creator itself reports.
    factory->AddCreator(0, &tool, kTableA);
    EXPECT_EQ(factory->GetCreatorObject(0x84FCE32A), &tool);
    EXPECT_EQ(factory->GetIdentifierByName("Tools::CPlacer"), 0x84FCE32Au);
    EXPECT_EQ(factory->GetMemberDescription(0x84FCE32A), kTableA);
    std::unique_ptr<QN::IObject> made(factory->CreateObject(0x84FCE32A));
    ASSERT_NE(made, nullptr);

    CToolCreator other(0x84FCE32A, "Tools::COther");
    factory->AddCreator(0, &other, nullptr);  // known id: nothing changes, not even the name
    EXPECT_EQ(factory->GetCreatorObject(0x84FCE32A), &tool);
    EXPECT_EQ(factory->GetIdentifierByName("Tools::COther"), 0u);

    TThing<60> notACreator;
    // This object does not offer the creator interface, so the call registers nothing and id 60
    // stays unknown.
    factory->AddCreator(60, &notACreator, nullptr);
    EXPECT_EQ(factory->GetCreatorObject(60), nullptr);

    // The tool was declared after the factory and is destroyed before it, so it is taken out while
    // both still exist.
    factory->RemoveCreator(&tool);
    EXPECT_EQ(factory->GetCreatorObject(0x84FCE32A), nullptr);
    EXPECT_EQ(factory->GetIdentifierByName("Tools::CPlacer"), 0x84FCE32Au);  // the name stays
}

// Ids are compared as int32_t: 0xFE57FFFD is negative there (-27787267) and comes before
// 0x7E570002 and 0x7E570005. The global factory keeps these classes until the program ends, so
// their ids must not be used by another test.
TEST(ClassFactory, EnumeratorWalksIdsInSignedOrder) {
    QN::IClassFactory* factory = QN::GetClassFactory();
    const uint32_t ids[] = {0x7E570005, 0xFE57FFFD, 0x7E570002};
    factory->AddClass(ids[0], "QNTest::CEnumFive", &MakeThing<0x7E570005>, nullptr);
    factory->AddClass(ids[1], "QNTest::CEnumMinus", &MakeThing<0xFE57FFFD>, nullptr);
    factory->AddClass(ids[2], "QNTest::CEnumTwo", &MakeThing<0x7E570002>, nullptr);

    QN::IObjectEnumerator* enumerator = factory->CreateEnumerator();
    ASSERT_NE(enumerator, nullptr);
    // Current is null before the first MoveNext and again after the last, so it may be read only
    // after MoveNext returned true.
    EXPECT_EQ(enumerator->Current, nullptr);
    std::vector<uint32_t> seen;
    int32_t previous = INT32_MIN;
    bool ascending = true;
    while (enumerator->MoveNext()) {
        auto* creator = static_cast<QN::IObjectCreator*>(
            enumerator->Current->CastToIdentifier(QN::ObjectCreatorInterfaceId));
        ASSERT_NE(creator, nullptr);
        const uint32_t id = creator->GetClassIdentifier();
        ascending = ascending && static_cast<int32_t>(id) >= previous;
        previous = static_cast<int32_t>(id);
        // The global factory also holds classes registered elsewhere in the program. Only the
        // three added here are collected, while the order is checked over all.
        if (id == ids[0] || id == ids[1] || id == ids[2]) {
            seen.push_back(id);
        }
    }
    EXPECT_TRUE(ascending);
    EXPECT_EQ(seen, (std::vector<uint32_t>{ids[1], ids[2], ids[0]}));
    EXPECT_EQ(enumerator->Current, nullptr);
    EXPECT_FALSE(enumerator->MoveNext());
    QN::IObjectEnumerator::Release(enumerator);
    QN::IObjectEnumerator::Release(nullptr);
}

}  // namespace
}  // namespace QNTest
